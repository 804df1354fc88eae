// The exhaustive search under prove and rate: it finds ways that only
// waiting opens, says where the frog gets stuck, stops at its limits, and
// rates tiny scenes with the figures worked out by hand, whole stages
// included.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/engine.h"
#include "tools/scene/attempt_graph.h"
#include "tools/scene/host_fixed.h"
#include "tools/scene/prove.h"
#include "tools/scene/rate.h"
#include "tools/scene/stage_exact.h"
#include "tools/scene/stage_play.h"

using namespace marshdash;
using namespace marshdash::scenetool;

namespace {

// Home 5 stands on still ground; home 10 over a diver in a lane too slow to
// move, under water for 40 s of every 60 s. With 20 s per attempt the
// diver surfaces in time for the second attempt only if the first one waits.
const std::string WAIT =
    "Wait for it\n#####^####^#########\n     0    8         \n"
    "00000000000000000000\n00000000000000000000\n00000000000000000000\n"
    "HOMES: 2\nTIME: 20\nLINE: 1\nSPEED: 100000000\nCROC-ABOVE: 60000\nCROC-DIVE: 40000\n";

// The frog starts under the only home, on one of two safe cells of row 1;
// everything else is water. TIME 1 leaves four ticks with a choice.
const std::string TWO_CELLS =
    "Two cells\n##########^#########\n          00        \n \n \n \n"
    "HOMES: 1\nTIME: 1\nFROG-X: 10\nFROG-Y: 1\n";
// The first attempt's chance of a home there, for each player (see below).
constexpr double TWO_CELLS_RANDOM = 199.0 / 324.0;
constexpr double TWO_CELLS_EAGER = 101.0 / 128.0;

// The standard error of a share p of n games.
double spread(double p, long n) { return std::sqrt(p * (1 - p) / static_cast<double>(n)); }

LivesShare onlyLives(int lives) {
    LivesShare share{};
    share[lives] = 1;
    return share;
}

}   // namespace

TEST(Search, FindsTheWayThatOnlyWaitingOpens) {
    ProveOptions options;
    options.phases = 3;
    const Proof proof = proveScene(WAIT, options);
    ASSERT_TRUE(proof.readable);
    EXPECT_TRUE(proof.proven());
    for (const PhaseRun& run : proof.phases) {
        ASSERT_TRUE(run.complete) << run.failure;
        ASSERT_EQ(run.homes.size(), 2u);
        EXPECT_EQ(run.homes[1].column, 10);
    }
    // At the first phase the first home must wait for the diver's cycle.
    const HomeRun& first = proof.phases[0].homes[0];
    EXPECT_EQ(first.column, 5);
    EXPECT_GE(first.keys.find_first_not_of('.'), 20u) << first.keys;

    // Taking home 5 at once leaves no way to home 10 in the next attempt.
    SceneFolder folder;
    std::string error;
    ASSERT_TRUE(folder.create(WAIT, error)) << error;
    const PhaseStart phase = proof.phases[0].start;
    FixedHost host;
    auto g = std::make_unique<GameState>();
    startGame(*g, host, folder.dir(), phase);
    for (char letter : std::string("UULLLLLLLLLLLLLLUU")) {
        host.now += DEFAULT_TICK_PERIOD;
        g->lastKey = keyOf(letter);
        tick(*g, host);
    }
    ASSERT_EQ(g->gameMode, HOME_REACHED);
    for (int i = 0; i < 100 && g->gameMode == HOME_REACHED; ++i) {
        host.now += DEFAULT_TICK_PERIOD;
        tick(*g, host);
    }
    ASSERT_EQ(g->gameMode, PLAYING);
    size_t budget = SearchLimits{}.maxStates;
    AttemptGraph second(*g, host, host.now + DEFAULT_TICK_PERIOD, DEFAULT_TICK_PERIOD, SearchLimits{}, budget);
    second.growAll();
    EXPECT_TRUE(second.homes().empty());
    EXPECT_GT(second.outOfTimeTick(), 0);
}

TEST(Search, SaysWhereTheFrogGetsStuck) {
    struct Case {
        const char* name;
        std::string scene;
        std::vector<std::string> fragments;
    };
    const std::string homes = "Stuck\n##^####^####^####^##\n";
    const Case cases[] = {
        {"all water",
         homes + " \n \n \n0000000000\nHOMES: 1\nTIME: 20\n",
         {"no further than row 4", "every hop into row 3 meets water", "the time runs out at tick 68"}},
        {"a hedge across row 2",
         homes + "0000000000\n\xDB\xDB\xDB\xDB\n0000000000\n0000000000\nHOMES: 1\nTIME: 20\nLINE: 2\nSPEED: 300\n",
         {"no further than row 3", "every hop into row 2 meets deadly byte 0xDB"}},
        {"nothing but water", homes + " \n \n \n \nHOMES: 1\nTIME: 20\n", {"dies on the tick that loads the scene"}},
        {"a bank racing off the side",
         homes + " \n \n \n0\nHOMES: 1\nTIME: 20\nLINE: 4\nSPEED: -100\n",
         {"the side (carried off) (tick", "every way has died by tick"}},
    };
    ProveOptions options;
    options.phases = 2;
    for (const Case& c : cases) {
        const Proof proof = proveScene(c.scene, options);
        ASSERT_EQ(proof.phases.size(), 2u) << c.name;
        EXPECT_FALSE(proof.proven()) << c.name;
        EXPECT_FALSE(proof.limitReached()) << c.name;
        const std::string& failure = proof.phases[0].failure;
        EXPECT_EQ(failure.rfind("home 1 cannot be reached: ", 0), 0u) << c.name << ": " << failure;
        for (const std::string& f : c.fragments)
            EXPECT_NE(failure.find(f), std::string::npos) << c.name << ": " << failure;
    }
}

TEST(Search, StopsAtItsLimitsWithoutClaimingFailure) {
    ProveOptions few;
    few.phases = 1;
    few.limits.maxStates = 20;
    const Proof cut = proveScene(WAIT, few);
    EXPECT_FALSE(cut.proven());
    EXPECT_TRUE(cut.limitReached());
    EXPECT_EQ(cut.phases[0].failure.rfind("search limit reached", 0), 0u) << cut.phases[0].failure;

    // A time limit of years on a scene without a way up: the tick limit ends it.
    ProveOptions shortTicks;
    shortTicks.phases = 1;
    shortTicks.limits.maxTicks = 300;
    const Proof endless =
        proveScene("Endless\n##^#################\n \n \n \n0000000000\nTIME: 2147483647\n", shortTicks);
    EXPECT_TRUE(endless.limitReached());

    RateOptions rate;
    rate.phases = 1;
    rate.limits.maxStates = 20;
    EXPECT_TRUE(rateScene(WAIT, rate).limited);
}

TEST(Search, PhasesMoveTheFlyCyclesAgainstTheClock) {
    // The fly seed's distance from the load clock comes from the calendar:
    // every phase must put it somewhere else.
    SceneFolder folder;
    std::string error;
    ASSERT_TRUE(folder.create(WAIT, error)) << error;
    std::set<uint32_t> offsets;
    const std::vector<PhaseStart> phases = startPhases(8);
    for (const PhaseStart& phase : phases) {
        FixedHost host;
        auto g = std::make_unique<GameState>();
        startGame(*g, host, folder.dir(), phase);
        host.now += DEFAULT_TICK_PERIOD;
        tick(*g, host);
        ASSERT_EQ(g->sceneLoaded, 1);
        offsets.insert(static_cast<uint32_t>(g->flySeed) - g->sceneStartTick);
    }
    EXPECT_EQ(offsets.size(), phases.size());
}

TEST(Search, RatesTinyScenesExactly) {
    // The frog starts under the only home, on one of two safe cells of row 1;
    // everything else is water. TIME 1 leaves four ticks with a choice.
    RateOptions options;
    options.phases = 2;
    const Rating r = rateScene(TWO_CELLS, options);
    ASSERT_TRUE(r.readable);
    EXPECT_FALSE(r.limited);
    // Under the home: up, stay or right, a third each; beside it: stay or left.
    EXPECT_NEAR(r.randomHome, TWO_CELLS_RANDOM, 1e-12);
    // Up half the time, stay or right a quarter each; beside it as before.
    EXPECT_NEAR(r.eagerHome, TWO_CELLS_EAGER, 1e-12);
    // Eight live states over ticks 1 to 4; beside the home at tick 3 and
    // both at tick 4 are too late.
    EXPECT_NEAR(r.winnableShare, 5.0 / 8.0, 1e-12);
    EXPECT_EQ(r.idleTicks, 3);
}

TEST(WholeStage, ItsIntervalHoldsTheExactChance) {
    // Nothing moves in the two-cell scene and one home ends it, so every
    // attempt is a first attempt again: with L lives the stage is completed
    // with chance 1 - (1 - q)^L.
    StageOptions options;
    options.games = 3000;
    for (const auto& [player, q] :
         {std::pair{Player::RANDOM, TWO_CELLS_RANDOM}, std::pair{Player::UP_EAGER, TWO_CELLS_EAGER}}) {
        for (int lives = 1; lives <= MOST_LIVES; ++lives) {
            std::string error;
            const StageOdds odds = playStage(TWO_CELLS, player, onlyLives(lives), options, error);
            ASSERT_TRUE(error.empty()) << error;
            const double exact = 1 - std::pow(1 - q, lives);
            EXPECT_EQ(odds.games, options.games);
            EXPECT_EQ(odds.cut, 0);
            EXPECT_NEAR(odds.share, exact, 4 * spread(exact, odds.games)) << lives << " lives";
            EXPECT_LT(odds.low, odds.share);
            EXPECT_GT(odds.high, odds.share);
            EXPECT_NEAR(odds.high - odds.low, 2 * 1.96 * spread(odds.share, odds.games), 0.002);
            // A game that completes it on its first attempt keeps every life.
            EXPECT_EQ(odds.livesLeft[1] + odds.livesLeft[2] + odds.livesLeft[3], odds.completed);
            EXPECT_EQ(odds.livesLeft[lives] > 0, true);
        }
    }
    // The same seed plays the same games.
    std::string error;
    const StageOdds once = playStage(TWO_CELLS, Player::RANDOM, freshLives(), options, error);
    const StageOdds again = playStage(TWO_CELLS, Player::RANDOM, freshLives(), options, error);
    EXPECT_EQ(once.completed, again.completed);
    EXPECT_EQ(once.livesLeft, again.livesLeft);
}

TEST(WholeStage, EachStageStartsWithTheLivesTheOneBeforeLeft) {
    StageOptions options;
    options.games = 1500;
    std::vector<LivesShare> arrivals;
    std::string error;
    const std::vector<StageOdds> odds =
        playInOrder({TWO_CELLS, TWO_CELLS}, Player::UP_EAGER, options, &arrivals, error);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_EQ(odds.size(), 2u);
    ASSERT_EQ(arrivals.size(), 2u);
    EXPECT_EQ(arrivals[0], freshLives());
    EXPECT_EQ(arrivals[1], odds[0].livesLeftShare());
    double exact = 0;
    for (int lives = 1; lives <= MOST_LIVES; ++lives)
        exact += arrivals[1][lives] * (1 - std::pow(1 - TWO_CELLS_EAGER, lives));
    EXPECT_NEAR(odds[1].share, exact, 4 * spread(exact, odds[1].games));
    EXPECT_LT(odds[1].share, odds[0].share);

    // Nobody gets past water; a frog that waits out its time in the hidden
    // corner dies too, so no game runs on. The stage after it is not played.
    const std::string water = "Water\n##^####^####^####^##\n \n \n \n0000000000\nHOMES: 1\nTIME: 3\n";
    options.games = 200;
    const std::vector<StageOdds> stuck = playInOrder({water, TWO_CELLS}, Player::RANDOM, options, nullptr, error);
    ASSERT_EQ(stuck.size(), 2u);
    EXPECT_EQ(stuck[0].games, options.games);
    EXPECT_EQ(stuck[0].completed, 0);
    EXPECT_EQ(stuck[0].cut, 0);
    EXPECT_EQ(stuck[1].games, 0);
}

TEST(WholeStage, ExactWhereAffordable) {
    SearchOptions options;
    options.phases = 2;
    constexpr size_t BUDGET = 50'000;
    for (const auto& [player, q] :
         {std::pair{Player::RANDOM, TWO_CELLS_RANDOM}, std::pair{Player::UP_EAGER, TWO_CELLS_EAGER}}) {
        const ExactStage exact = exactStage(TWO_CELLS, player, options, BUDGET);
        ASSERT_TRUE(exact.affordable);
        EXPECT_NEAR(exact.chance, 1 - std::pow(1 - q, MOST_LIVES), 1e-12);
    }

    // Two homes side by side: the second attempt finds one filled. The
    // games agree with the exact figure.
    const std::string twoHomes =
        "Two homes\n#########^^#########\n         00         \n \n \n \n"
        "HOMES: 2\nTIME: 2\nFROG-X: 9\nFROG-Y: 1\n";
    StageOptions games;
    games.games = 3000;
    for (Player player : {Player::RANDOM, Player::UP_EAGER}) {
        const ExactStage exact = exactStage(twoHomes, player, options, BUDGET);
        ASSERT_TRUE(exact.affordable);
        std::string error;
        const StageOdds odds = playStage(twoHomes, player, freshLives(), games, error);
        EXPECT_NEAR(odds.share, exact.chance, 4 * spread(exact.chance, odds.games) + 1e-9);
        EXPECT_LT(exact.chance, 1.0);
    }

    // A scene whose attempts need more states than the budget is not rated exactly.
    EXPECT_FALSE(exactStage(WAIT, Player::RANDOM, options, 10).affordable);
}
