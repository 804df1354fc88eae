// Whole games played through tick alone, and a randomized run over hostile scenes.

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "engine_helpers.h"
#include "game/engine.h"

namespace marshdash::test {
namespace {

using Sounds = std::vector<std::string>;

constexpr int8_t UP = 0x26, RIGHT = 0x27;
constexpr uint32_t PERIOD = 300;
const std::string DIGITS = "0123456789";

class Game : public ::testing::Test {
protected:
    SceneDir dir_;
    GameState g_{};
    FakeHost host_;

    void SetUp() override {
        dir_.useFor(g_);
        g_.gameMode = ATTRACT;
        host_.clock = 0xFFFFF000u;   // the clock wraps during the game
        clearDisplay(g_);
    }
    // One timer period: the tick, then the clock moves on.
    void play(int8_t key = 0) {
        g_.lastKey = key;
        tick(g_, host_);
        ASSERT_GE(g_.frogX, 0);
        ASSERT_LE(g_.frogX, 19);
        ASSERT_GE(g_.frogY, 0);
        ASSERT_LE(g_.frogY, 4);
        host_.clock += PERIOD;
    }
    void hops(int8_t key, int count) {
        for (int i = 0; i < count; ++i) play(key);
    }
    // Plays until the screen is `mode`; returns the ticks it took.
    int playUntil(GameMode mode, int limit = 100) {
        for (int n = 0; n < limit; ++n) {
            if (g_.gameMode == mode) return n;
            play();
        }
        ADD_FAILURE() << "never reached mode " << mode << ", still in " << g_.gameMode;
        return limit;
    }
};

TEST_F(Game, PlayedThroughEveryHomeToTheAllDoneScreen) {
    dir_.writeScene(
        1, sceneText("0000^00000^000000000", {DIGITS, DIGITS, DIGITS, DIGITS}, {"TIME: 50", "HOMES: 2", "FROG-X: 4"}));
    dir_.writeScene(2, sceneText("^0000000000000000000", {DIGITS, DIGITS, DIGITS, DIGITS},
                                 {"time: 20", "homes: 1", "frog-x: 0", "line: 2", "speed: 0"}));
    g_.highScore = 100;

    play();
    EXPECT_EQ(g_.gameMode, ATTRACT);
    play(0x20);
    EXPECT_EQ(rowText(g_, 1), "     PRESS  ANY     ");
    EXPECT_EQ(g_.gameMode, PLAYING);

    // Stage 1, first home: four hops up, 1.2 s after the load, so 49 seconds left.
    play();
    EXPECT_EQ(g_.frogX, 4);
    EXPECT_EQ(g_.frogY, 4);
    hops(UP, 4);
    EXPECT_EQ(g_.gameMode, HOME_REACHED);
    EXPECT_EQ(g_.pendingPoints, 149);
    EXPECT_EQ(playUntil(PLAYING), 2 + 11);   // two count-up steps, then the first tick past 3 s
    EXPECT_EQ(g_.score, 149);
    EXPECT_EQ(g_.stage, 1);
    EXPECT_EQ(g_.highScore, 100);   // only the closing screens raise it

    // The same scene again, the first home marked; the second home is the last.
    play();
    EXPECT_EQ(cellAt(g_, 0, 4), 0x94);
    hops(RIGHT, 6);
    hops(UP, 4);
    EXPECT_EQ(g_.gameMode, HOME_REACHED);
    EXPECT_EQ(g_.pendingPoints, 47 + 100 + 100);
    play();
    EXPECT_EQ(rowText(g_, 3), " NEXT STAGE: 2      ");
    playUntil(PLAYING);
    EXPECT_EQ(g_.score, 149 + 247);
    EXPECT_EQ(g_.stage, 2);
    EXPECT_EQ(g_.homesFilled, 0);

    // Stage 2: one home.
    play();
    hops(UP, 4);
    EXPECT_EQ(g_.pendingPoints, 19 + 200);
    playUntil(PLAYING);
    EXPECT_EQ(g_.stage, 3);

    // No third scene: the game is over.
    play();
    EXPECT_EQ(g_.gameMode, ALL_DONE);
    EXPECT_EQ(rowText(g_, 0), std::string(20, ' '));
    play();
    EXPECT_EQ(rowText(g_, 0), " ALL DONE !!        ");
    EXPECT_EQ(rowText(g_, 2), " YOUR SCORE: 615    ");
    EXPECT_EQ(rowText(g_, 3), " HIGHSCORE: 615     ");
    playUntil(ATTRACT);
    EXPECT_EQ(g_.highScore, 615);
    play();
    EXPECT_EQ(rowText(g_, 2), "    KEY TO BEGIN    ");

    Sounds expected(4, cue::HOP);
    expected.push_back(cue::HOME);
    expected.insert(expected.end(), 10, cue::HOP);
    expected.push_back(cue::HOME);
    expected.insert(expected.end(), 4, cue::HOP);
    expected.push_back(cue::HOME);
    expected.push_back(cue::START);
    EXPECT_EQ(host_.sounds, expected);
}

TEST_F(Game, FlyEatenAndALaneRiddenOnTheWayHome) {
    // Row 3 always has a fly in column 0; row 2 carries the frog to the right.
    dir_.writeScene(1, sceneText("^^^^^^^^^^^^^^^^^^^^", {DIGITS, DIGITS, "\xB2", DIGITS},
                                 {"TIME: 30", "HOMES: 1", "FROG-X: 0", "FLY-BONUS: 50", "LINE: 3", "FLY-APPEAR: 8000",
                                  "LINE: 2", "SPEED: -300"}));
    play(0x5A);
    play();   // loads the scene
    play(UP);
    EXPECT_EQ(g_.pendingPoints, 50);
    EXPECT_EQ(g_.bonusTicks, 6);
    play(UP);
    EXPECT_EQ(g_.frogX, 0);
    play(UP);   // rides one column right before the hop
    EXPECT_EQ(g_.frogX, 1);
    EXPECT_EQ(g_.frogY, 1);
    play(UP);
    EXPECT_EQ(g_.gameMode, HOME_REACHED);
    EXPECT_EQ(g_.pendingPoints, 50 + 29 + 200);
    EXPECT_EQ(g_.homeColumns[0], 1);
    playUntil(ALL_DONE);
    EXPECT_EQ(g_.score, 279);
    playUntil(ATTRACT);
    EXPECT_EQ(g_.highScore, 279);
    EXPECT_EQ(host_.sounds, (Sounds{cue::HOP, cue::GRIBIT, cue::HOP, cue::HOP, cue::HOP, cue::HOME, cue::START}));
}

TEST_F(Game, LivesLostDownToTheGameOverScreen) {
    dir_.writeScene(1, sceneText("^^^^^^^^^^^^^^^^^^^^", {DIGITS, DIGITS, " ", DIGITS}, {"TIME: 50", "FROG-X: 4"}));
    g_.highScore = 100;
    play(0x41);
    const std::string frog = "\x94";
    const std::string livesLines[] = {"  LIVES LEFT: " + frog + frog + "    ", "  LIVES LEFT: " + frog + "     "};
    for (int life = 0; life < 3; ++life) {
        SCOPED_TRACE(testing::Message() << "life " << life);
        play();   // loads the scene
        EXPECT_EQ(g_.frogState, FROG_ALIVE);
        play(UP);   // into the water
        EXPECT_EQ(g_.frogState, FROG_DROWNED);
        const uint32_t died = host_.clock - PERIOD;
        // Four frames of 800 ms: the first tick past 3200 ms leaves for the died screen.
        const int animation = playUntil(DIED);
        EXPECT_EQ(animation, 11);
        EXPECT_GT(host_.clock - PERIOD - died, 3200u);
        if (life < 2) {
            play();
            EXPECT_EQ(rowText(g_, 1), "  YOU DIED          ");
            EXPECT_EQ(rowText(g_, 3), livesLines[life]);
            play(0x20);   // ignored here
            EXPECT_EQ(g_.gameMode, DIED);
            playUntil(PLAYING);
            EXPECT_EQ(g_.lives, 2 - life);
        }
    }
    // The last life: a blank died tick, then the game-over screen until a key.
    play();
    EXPECT_EQ(g_.gameMode, GAME_OVER);
    EXPECT_EQ(rowText(g_, 1), std::string(20, ' '));
    EXPECT_EQ(g_.lives, 1);
    play();
    EXPECT_EQ(rowText(g_, 0), "     GAME OVER      ");
    EXPECT_EQ(rowText(g_, 2), " YOUR SCORE: 0      ");
    EXPECT_EQ(rowText(g_, 3), " HIGHSCORE: 100     ");
    play(0x41);
    EXPECT_EQ(g_.gameMode, ATTRACT);
    play();
    EXPECT_EQ(g_.gameMode, ATTRACT);   // the key that left the game-over screen starts nothing

    Sounds expected;
    for (int i = 0; i < 3; ++i) expected.insert(expected.end(), {cue::HOP, cue::DIE});
    expected.insert(expected.end(), {cue::GAMEOVER, cue::START});
    EXPECT_EQ(host_.sounds, expected);
}

TEST_F(Game, GameOverScreenLeavesByItselfAfterFiveSeconds) {
    dir_.writeScene(1, sceneText("^^^^^^^^^^^^^^^^^^^^", {DIGITS, DIGITS, DIGITS, "X"}, {"TIME: 50", "FROG-X: 4"}));
    g_.lives = 1;
    play(0x0D);
    g_.lives = 1;   // a new game has three; this one is on its last
    play();   // the frog starts on a deadly cell
    EXPECT_EQ(g_.frogState, FROG_SQUASHED);
    playUntil(DIED);
    const uint32_t animationEnd = g_.stateTick;
    playUntil(GAME_OVER);
    playUntil(ATTRACT);
    // The wait counts from the end of the animation, across the died screen's tick.
    EXPECT_GT(host_.clock - PERIOD - animationEnd, 5000u);
    EXPECT_LE(host_.clock - 2 * PERIOD - animationEnd, 5000u);
}

// Random bytes with a bias towards the ones that mean something on the playfield.
std::string randomBytes(std::mt19937& rng, size_t maxLength) {
    static const std::string meaningful =
        std::string("  ^^0123456789<=>\x38\xAE\xAF\xB0\xB1\xB2\xB2\xA9\xB8\x94\r\n\x1A") + std::string(1, '\0');
    std::string s(rng() % (maxLength + 1), ' ');
    for (char& c : s) c = rng() % 4 == 0 ? static_cast<char>(rng()) : meaningful[rng() % meaningful.size()];
    return s;
}

std::string randomScene(std::mt19937& rng) {
    static const char* keys[] = {"LINE",      "HOMES",    "TIME",      "FROG-X",     "FROG-Y",
                                 "SPEED",     "CROC-EAT", "CROC-DIVE", "CROC-ABOVE", "FLY-APPEAR",
                                 "FLY-BONUS", "speed",    " TIME",     "LINE ",      "x"};
    static const char* values[] = {"0",
                                   "1",
                                   "-1",
                                   "4",
                                   "9",
                                   "300",
                                   "-300",
                                   "3000",
                                   "20000",
                                   "2147483647",
                                   "-2147483648",
                                   "2147483648",
                                   "-2147483649",
                                   "99999999999999999999",
                                   "-99999999999999999999",
                                   "",
                                   "abc",
                                   " 7 up",
                                   "+12"};
    std::string s = randomBytes(rng, 120) + "\n" + randomBytes(rng, 130) + "\n";
    for (int lane = 0; lane < LANE_COUNT; ++lane) s += randomBytes(rng, rng() % 8 == 0 ? 1100 : 40) + "\n";
    const int settings = static_cast<int>(rng() % 25);
    for (int i = 0; i < settings; ++i) {
        s += keys[rng() % std::size(keys)];
        s += ":";
        s += rng() % 5 == 0 ? std::to_string(static_cast<int32_t>(rng())) : values[rng() % std::size(values)];
        s += rng() % 6 == 0 ? "\r\n" : "\n";
    }
    if (rng() % 4 == 0) s += randomBytes(rng, 300);
    return s;
}

TEST(Robustness, RandomScenesKeysAndClockSteps) {
    std::mt19937 rng(20261222);
    SceneDir dir;
    FakeHost host;
    int playingTicks = 0;
    for (int round = 0; round < 100; ++round) {
        for (int stage = 1; stage <= 3; ++stage) dir.writeScene(stage, randomScene(rng));
        GameState g{};
        dir.useFor(g);
        host.clock = rng();
        host.calendar = rng();
        host.cursor = rng();
        host.local = LocalTime{static_cast<int32_t>(rng()), static_cast<int32_t>(rng()), static_cast<int32_t>(rng())};
        if (round % 5 == 0) {
            g.score = INT32_MAX - static_cast<int32_t>(rng() % 100);
            g.highScore = static_cast<int32_t>(rng());
        }
        for (int n = 0; n < 500; ++n) {
            const uint32_t pick = rng() % 10;
            if (pick < 6)
                g.lastKey = static_cast<int8_t>(0x25 + rng() % 4);
            else if (pick < 7)
                g.lastKey = 0x20;
            else if (pick < 8)
                g.lastKey = static_cast<int8_t>(rng());
            else
                g.lastKey = 0;
            const uint32_t jump = rng() % 50;
            host.clock += jump == 0 ? rng() : jump == 1 ? 0 : rng() % 1200;
            if (n % 150 == 149) dir.writeScene(1 + static_cast<int>(rng() % 3), randomScene(rng));
            if (g.gameMode == PLAYING) ++playingTicks;
            tick(g, host);
            ASSERT_TRUE(g.frogX >= 0 && g.frogX <= 19 && g.frogY >= 0 && g.frogY <= 4)
                << "frog at " << g.frogX << "," << g.frogY << " in round " << round << " tick " << n;
            ASSERT_GE(g.gameMode, ATTRACT);
            ASSERT_LE(g.gameMode, ALL_DONE);
        }
    }
    EXPECT_GT(playingTicks, 1000) << "the run should spend much of its time on the playfield";
}

}   // namespace
}   // namespace marshdash::test
