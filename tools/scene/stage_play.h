#pragma once
// Whole stages as the game plays them: a random player plays game after
// game through the real tick, every attempt the stage needs, from the lives
// it arrives with, the clock and calendar running on through the died and
// well-done screens. A seeded Monte Carlo: the same seed gives the same figures.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/scene/attempt_graph.h"
#include "tools/scene/players.h"

namespace marshdash::scenetool {

// The most lives a game gives; a new game starts with this many.
constexpr int MOST_LIVES = 3;

// A share of each number of lives 1..MOST_LIVES (index 0 unused).
using LivesShare = std::array<double, MOST_LIVES + 1>;

// A fresh game's lives.
LivesShare freshLives();

struct StageOptions {
    uint32_t tickPeriod = DEFAULT_TICK_PERIOD;
    long games = 2000;
    uint64_t seed = 1;
    long maxTicks = 200'000;   // ticks of one game; a longer one counts as not completed
};

struct StageOdds {
    long games = 0;
    long completed = 0;
    long cut = 0;   // games stopped at the tick limit
    double share = 0;   // completed / games
    double low = 0, high = 0;   // its 95 % interval (Wilson)
    // The lives left by the games that completed the stage.
    std::array<long, MOST_LIVES + 1> livesLeft{};
    // livesLeft as shares; all zero when no game completed.
    LivesShare livesLeftShare() const;
};

// Plays `options.games` games of the stage whose bytes are given, each with
// lives drawn from `arrival` and its own start clock and calendar.
StageOdds playStage(const std::string& sceneBytes, Player player, const LivesShare& arrival,
                    const StageOptions& options, std::string& error);

// The stages played one after the other: the first from a fresh game, each
// later one with lives drawn from those left by the games that completed the
// one before (having arrived there so). Entry k is stage k + 1; `arrivals`,
// when given, receives the lives each stage was started with. A stage after
// one that no game completed is not played (its odds have no games).
std::vector<StageOdds> playInOrder(const std::vector<std::string>& stages, Player player, const StageOptions& options,
                                   std::vector<LivesShare>* arrivals, std::string& error);

}   // namespace marshdash::scenetool
