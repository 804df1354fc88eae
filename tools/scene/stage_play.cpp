#include "tools/scene/stage_play.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "game/engine.h"
#include "tools/scene/host_fixed.h"

namespace marshdash::scenetool {
namespace {

constexpr double Z95 = 1.959964;   // the normal quantile of a two-sided 95 % interval

enum class Result { COMPLETED, LOST, CUT };

// A uniform draw from [0, 1).
double unit(std::mt19937_64& rng) { return static_cast<double>(rng() >> 11) * 0x1.0p-53; }

// Any clock reading (wraps included), any calendar time of about twelve years.
PhaseStart drawStart(std::mt19937_64& rng) {
    PhaseStart p;
    p.clock = static_cast<uint32_t>(rng());
    p.wallSeconds = 1'600'000'000u + static_cast<uint32_t>(rng() % 400'000'000u);
    p.wallMillis = static_cast<uint32_t>(rng() % 1000u);
    p.dayOfMonth = 1 + static_cast<int32_t>(rng() % 28u);
    return p;
}

int drawLives(std::mt19937_64& rng, const LivesShare& arrival) {
    double total = 0;
    for (int l = 1; l <= MOST_LIVES; ++l) total += arrival[l];
    double u = unit(rng) * total;
    for (int l = 1; l < MOST_LIVES; ++l) {
        if (u < arrival[l]) return l;
        u -= arrival[l];
    }
    return MOST_LIVES;
}

bool survived(const GameState& s) {
    return s.gameMode == HOME_REACHED || (s.gameMode == PLAYING && s.frogState == FROG_ALIVE);
}

// One game of the stage, from the attract screen on.
class Game {
public:
    Game(Player player, uint32_t period) : player_(player), period_(period), g_(std::make_unique<GameState>()) {
        for (auto& s : scratch_) s = std::make_unique<GameState>();
    }

    Result play(const std::string& dir, int lives, std::mt19937_64& rng, long maxTicks, int& livesLeft) {
        FixedHost host;
        startGame(*g_, host, dir, drawStart(rng));
        g_->lives = lives;
        for (long t = 0; t < maxTicks; ++t) {
            const uint32_t now = host.now + period_;
            if (g_->gameMode == PLAYING && (g_->sceneLoaded == 0 || g_->frogState == FROG_ALIVE))
                choose(host, now, rng);
            else
                tickWith(*g_, host, now, KEY_NONE);
            if (g_->stage != 1) {
                livesLeft = g_->lives;
                return Result::COMPLETED;
            }
            if (!gameInProgress(*g_)) return Result::LOST;
        }
        return Result::CUT;
    }

private:
    // A tick on which the keys count: every key is played, and the player
    // picks among the distinct outcomes that survive (see players.h).
    void choose(FixedHost& host, uint32_t now, std::mt19937_64& rng) {
        const bool loading = g_->sceneLoaded == 0;
        // Out of time: the frog leaves the hidden corner, if it sits there, and dies.
        if (!loading && timeUpAt(*g_, *scratch_[0], host, now)) {
            tickWith(*g_, host, now, KEY_UP);
            return;
        }
        for (int c = 0; c < KEY_CHOICES; ++c) {
            GameState& s = *scratch_[c];
            if (loading)
                s = *g_;
            else
                copyChangeable(*g_, s);
            tickWith(s, host, now, CHOICE_KEYS[c]);
            if (s.gameMode == PLAYING) dropUnread(s);
        }
        int outs[KEY_CHOICES];
        int n = 0;
        const bool up = survived(*scratch_[CHOICE_UP]);
        if (up) outs[n++] = CHOICE_UP;
        for (int c = 0; c < KEY_CHOICES; ++c) {
            if (c == CHOICE_UP || !survived(*scratch_[c])) continue;
            bool seen = false;
            for (int k = 0; k < n && !seen; ++k)
                seen = scratch_[c]->gameMode == PLAYING && scratch_[outs[k]]->gameMode == PLAYING &&
                       sameChangeable(*scratch_[c], *scratch_[outs[k]]);
            if (!seen) outs[n++] = c;
        }
        int pick = CHOICE_NONE;   // nothing survives: the frog dies whatever is pressed
        if (n > 0) {
            double u = unit(rng);
            pick = outs[n - 1];
            for (int k = 0; k + 1 < n; ++k) {
                u -= outcomeShare(player_, n, up, k);
                if (u < 0) {
                    pick = outs[k];
                    break;
                }
            }
        }
        if (loading)
            *g_ = *scratch_[pick];
        else
            copyChangeable(*scratch_[pick], *g_);
    }

    Player player_;
    uint32_t period_;
    std::unique_ptr<GameState> g_;
    std::unique_ptr<GameState> scratch_[KEY_CHOICES];
};

}   // namespace

LivesShare freshLives() {
    LivesShare share{};
    share[MOST_LIVES] = 1;
    return share;
}

LivesShare StageOdds::livesLeftShare() const {
    LivesShare share{};
    for (int l = 1; l <= MOST_LIVES; ++l)
        share[l] = completed == 0 ? 0.0 : static_cast<double>(livesLeft[l]) / static_cast<double>(completed);
    return share;
}

StageOdds playStage(const std::string& sceneBytes, Player player, const LivesShare& arrival,
                    const StageOptions& options, std::string& error) {
    StageOdds odds;
    SceneFolder folder;
    if (!folder.create(sceneBytes, error)) return odds;
    const uint32_t period = options.tickPeriod == 0 ? DEFAULT_TICK_PERIOD : options.tickPeriod;
    const long games = options.games < 1 ? 1 : options.games;
    std::vector<Result> results(static_cast<size_t>(games));
    std::vector<int> left(static_cast<size_t>(games), 0);
    forEachPhase(static_cast<int>(games), [&](int i) {
        std::seed_seq seeds{static_cast<uint32_t>(options.seed), static_cast<uint32_t>(options.seed >> 32),
                            static_cast<uint32_t>(i)};
        std::mt19937_64 rng(seeds);
        const int lives = drawLives(rng, arrival);
        Game game(player, period);
        results[i] = game.play(folder.dir(), lives, rng, options.maxTicks, left[i]);
    });
    odds.games = games;
    for (size_t i = 0; i < results.size(); ++i) {
        if (results[i] == Result::CUT) ++odds.cut;
        if (results[i] != Result::COMPLETED) continue;
        ++odds.completed;
        if (left[i] >= 1 && left[i] <= MOST_LIVES) ++odds.livesLeft[left[i]];
    }
    const double n = static_cast<double>(games);
    const double p = static_cast<double>(odds.completed) / n;
    const double z2 = Z95 * Z95;
    const double centre = (p + z2 / (2 * n)) / (1 + z2 / n);
    const double half = Z95 * std::sqrt(p * (1 - p) / n + z2 / (4 * n * n)) / (1 + z2 / n);
    odds.share = p;
    odds.low = std::max(0.0, centre - half);
    odds.high = std::min(1.0, centre + half);
    return odds;
}

std::vector<StageOdds> playInOrder(const std::vector<std::string>& stages, Player player, const StageOptions& options,
                                   std::vector<LivesShare>* arrivals, std::string& error) {
    std::vector<StageOdds> odds;
    LivesShare arrival = freshLives();
    for (const std::string& stage : stages) {
        if (arrivals != nullptr) arrivals->push_back(arrival);
        if (!odds.empty() && odds.back().completed == 0) {
            odds.emplace_back();
            arrival = LivesShare{};
            continue;
        }
        odds.push_back(playStage(stage, player, arrival, options, error));
        if (!error.empty()) break;
        arrival = odds.back().livesLeftShare();
    }
    return odds;
}

}   // namespace marshdash::scenetool
