#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine_helpers.h"
#include "game/engine.h"

namespace marshdash::test {
namespace {

const std::string FROG_GLYPH = "\x94";

class Flow : public ::testing::Test {
protected:
    GameState g_{};
    FakeHost host_;

    void enter(GameMode mode, uint32_t stateTick) {
        g_.gameMode = mode;
        g_.stateTick = stateTick;
    }
    void tickAt(uint32_t now) {
        host_.clock = now;
        tick(g_, host_);
    }
    void expectBlank(int row) { EXPECT_EQ(fullRow(g_, row), blankRow(row)) << "row " << row; }
};

TEST_F(Flow, UnknownModeDoesNothing) {
    for (int mode : {6, -1, 1000}) {
        g_.gameMode = static_cast<GameMode>(mode);
        g_.lastKey = 0x41;
        std::memset(g_.displayFrame.cells, 0x77, sizeof g_.displayFrame.cells);
        tickAt(500);
        EXPECT_EQ(g_.lastKey, 0x41);
        EXPECT_EQ(cellAt(g_, 2, 3), 0x77);
        EXPECT_TRUE(host_.sounds.empty());
    }
}

TEST_F(Flow, StartKeysAreReturnSpaceLettersKeypadAndF1ToF11) {
    // The start keys by their virtual-key names; every other code leaves the attract screen as it is.
    std::vector<bool> start(256, false);
    start[0x0D] = true;   // Return
    start[0x20] = true;   // space
    for (int k = 'A'; k <= 'Z'; ++k) start[k] = true;   // the letters
    for (int k = 0x61; k <= 0x69; ++k) start[k] = true;   // keypad 1..9 (keypad 0 is 0x60)
    for (int k = 0x6A; k <= 0x6F; ++k) start[k] = true;   // keypad * + separator - . /
    for (int k = 0x70; k <= 0x7A; ++k) start[k] = true;   // F1..F11 (F12 is 0x7B)
    for (int code = 0; code < 256; ++code) {
        g_ = GameState{};
        g_.lastKey = static_cast<int8_t>(code);
        tickAt(0);
        EXPECT_EQ(g_.gameMode, start[code] ? PLAYING : ATTRACT) << "code 0x" << std::hex << code;
        EXPECT_EQ(g_.lastKey, 0);
    }
}

// The fields a new game sets, beside the scene block it empties.
const std::vector<std::string_view> NEW_GAME_FIELDS = {"gameMode", "lastKey", "score",      "pendingPoints",
                                                       "stage",    "lives",   "homesFilled"};

void expectNewGame(const GameState& g) {
    EXPECT_EQ(g.gameMode, PLAYING);
    EXPECT_EQ(g.lastKey, 0);
    EXPECT_EQ(g.score, 0);
    EXPECT_EQ(g.pendingPoints, 0);
    EXPECT_EQ(g.stage, 1);
    EXPECT_EQ(g.lives, 3);
    EXPECT_EQ(g.homesFilled, 0);
}

TEST_F(Flow, AttractScreenStartsANewGameEveryTick) {
    GameState before = everyFieldSet();
    before.gameMode = ATTRACT;
    before.lastKey = 0x20;
    g_ = before;

    tickAt(1234);

    // The tick that sees the start key still shows the attract text.
    expectNewGame(g_);
    expectBlank(0);
    EXPECT_EQ(fullRow(g_, 1), messageRow("     PRESS  ANY      "));
    EXPECT_EQ(fullRow(g_, 2), messageRow("    KEY TO BEGIN     "));
    expectBlank(3);
    expectBlank(4);
    std::vector<std::string_view> changed = NEW_GAME_FIELDS;
    changed.push_back("displayFrame");
    expectSceneEmptiedAndTheRestKept(before, g_, changed);   // the high score and the homes' columns too
    EXPECT_TRUE(host_.sounds.empty());
}

TEST_F(Flow, ScoreScreensShowTheScoreAndTheHighScore) {
    struct Case {
        GameMode mode;
        int32_t score, highScore;
        int32_t pending;   // never counted in on the game-over screen
        std::string rows[3];   // rows 0, 2 and 3; rows 1 and 4 stay blank
        int32_t expectedHigh;
    };
    const Case cases[] = {
        {GAME_OVER, 120, 80, 30, {"     GAME OVER        ", " YOUR SCORE: 120      ", " HIGHSCORE: 120       "}, 120},
        {GAME_OVER, 50, 80, 30, {"     GAME OVER        ", " YOUR SCORE: 50      ", " HIGHSCORE: 80       "}, 80},
        {GAME_OVER, 0, 0, 30, {"     GAME OVER        ", " YOUR SCORE: 0      ", " HIGHSCORE: 0       "}, 0},
        {GAME_OVER, -7, 3, 30, {"     GAME OVER        ", " YOUR SCORE: -7      ", " HIGHSCORE: 3       "}, 3},
        // The longest numbers stay inside their rows.
        {GAME_OVER,
         INT32_MIN,
         INT32_MIN,
         0,
         {"     GAME OVER        ", " YOUR SCORE: -2147483648      ", " HIGHSCORE: -2147483648       "},
         INT32_MIN},
        {ALL_DONE, 5, 42, 0, {" ALL DONE !!      ", " YOUR SCORE: 5    ", " HIGHSCORE: 42     "}, 42},
        {ALL_DONE, 60, 42, 0, {" ALL DONE !!      ", " YOUR SCORE: 60    ", " HIGHSCORE: 60     "}, 60},
    };
    for (const Case& c : cases) {
        g_ = GameState{};
        enter(c.mode, 1000);
        g_.score = c.score;
        g_.highScore = c.highScore;
        g_.pendingPoints = c.pending;
        tickAt(2000);
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " score " << c.score << " high " << c.highScore);
        const int rows[] = {0, 2, 3};
        for (int i = 0; i < 3; ++i) EXPECT_EQ(fullRow(g_, rows[i]), messageRow(c.rows[i])) << "row " << rows[i];
        expectBlank(1);
        expectBlank(4);
        EXPECT_EQ(g_.highScore, c.expectedHigh);
        EXPECT_EQ(g_.score, c.score);
        EXPECT_EQ(g_.pendingPoints, c.pending);
        EXPECT_EQ(g_.gameMode, c.mode);
    }
}

TEST_F(Flow, WaitingScreensLeaveStrictlyAfterTheirWait) {
    struct Case {
        GameMode mode;
        uint32_t stateTick, now;
        bool leaves;
    };
    const Case cases[] = {
        {GAME_OVER, 1000, 6000, false},
        {GAME_OVER, 1000, 6001, true},
        {GAME_OVER, 0xFFFFF000u, 0xFFFFF000u + 5000, false},   // across the clock's wrap
        {GAME_OVER, 0xFFFFF000u, 0xFFFFF000u + 5001, true},
        {DIED, 500, 3500, false},
        {DIED, 500, 3501, true},
        {DIED, 0xFFFFFFFFu, 3000, true},
        {HOME_REACHED, 100, 3100, false},
        {HOME_REACHED, 100, 3101, true},
        {ALL_DONE, 100, 5100, false},
        {ALL_DONE, 100, 5101, true},
        {ALL_DONE, 0xFFFFFF00u, 5000, true},
    };
    for (const Case& c : cases) {
        g_ = GameState{};
        host_.sounds.clear();
        enter(c.mode, c.stateTick);
        g_.lives = 3;
        g_.stage = 1;
        g_.homesFilled = 0;
        g_.homesNeeded = 2;
        g_.sceneLoaded = 1;
        tickAt(c.now);
        const GameMode next = c.mode == GAME_OVER || c.mode == ALL_DONE ? ATTRACT : PLAYING;
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " waited " << (c.now - c.stateTick));
        EXPECT_EQ(g_.gameMode, c.leaves ? next : c.mode);
        EXPECT_EQ(g_.sceneLoaded, c.leaves ? 0 : 1);
        const std::vector<std::string> leaveSound =
            next == ATTRACT ? std::vector<std::string>{cue::START} : std::vector<std::string>{};
        EXPECT_EQ(host_.sounds, c.leaves ? leaveSound : std::vector<std::string>{});
        if (c.mode == DIED) {
            EXPECT_EQ(g_.lives, c.leaves ? 2 : 3);
        }
    }
}

TEST_F(Flow, OnlyTheGameOverScreenIsLeftByAKey) {
    for (GameMode mode : {GAME_OVER, DIED, HOME_REACHED, ALL_DONE}) {
        for (int8_t key : {int8_t{0x41}, int8_t{0x26}, int8_t{-1}}) {
            g_ = GameState{};
            host_.sounds.clear();
            enter(mode, 1000);
            g_.lives = 3;
            g_.homesNeeded = 1;
            g_.lastKey = key;
            tickAt(1001);
            EXPECT_EQ(g_.gameMode, mode == GAME_OVER ? ATTRACT : mode) << "mode " << mode << " key " << int(key);
            EXPECT_EQ(g_.lastKey, 0);
        }
    }
    // The key that ends the game-over screen is consumed and does not start a game.
    g_ = GameState{};
    enter(GAME_OVER, 1000);
    g_.lastKey = 0x20;
    tickAt(1001);
    EXPECT_EQ(host_.sounds, std::vector<std::string>{cue::START});
    tickAt(1300);
    EXPECT_EQ(g_.gameMode, ATTRACT);
}

TEST_F(Flow, DiedScreenShowsTheLivesLeft) {
    struct Case {
        int32_t lives;
        std::string livesLine;
    };
    const Case cases[] = {
        {2, "  LIVES LEFT: " + FROG_GLYPH + "     "},
        {3, "  LIVES LEFT: " + FROG_GLYPH + FROG_GLYPH + "     "},
        {4, "  LIVES LEFT: " + FROG_GLYPH + FROG_GLYPH + FROG_GLYPH + "     "},
        {9, "  LIVES LEFT: " + FROG_GLYPH + FROG_GLYPH + FROG_GLYPH + "     "},
    };
    for (const Case& c : cases) {
        g_ = GameState{};
        enter(DIED, 1000);
        g_.lives = c.lives;
        tickAt(1300);
        expectBlank(0);
        EXPECT_EQ(fullRow(g_, 1), messageRow("  YOU DIED         "));
        EXPECT_EQ(cellAt(g_, 1, 19), ' ');
        expectBlank(2);
        EXPECT_EQ(fullRow(g_, 3), messageRow(c.livesLine)) << "lives " << c.lives;
        expectBlank(4);
        EXPECT_EQ(g_.lives, c.lives);
        // What the window reports agrees with the frogs shown, up to the three the line holds.
        const std::string line = fullRow(g_, 3);
        size_t frogs = 0;
        for (size_t at = line.find(FROG_GLYPH); at != std::string::npos; at = line.find(FROG_GLYPH, at + 1)) ++frogs;
        EXPECT_EQ(static_cast<int32_t>(frogs), std::min(livesLeft(g_), 3)) << "lives " << c.lives;
    }
    EXPECT_TRUE(host_.sounds.empty());
}

TEST_F(Flow, LivesLeftOutsideTheDiedScreenAreTheLives) {
    for (GameMode mode : {ATTRACT, PLAYING, HOME_REACHED, GAME_OVER, ALL_DONE}) {
        g_.gameMode = mode;
        g_.lives = 2;
        EXPECT_EQ(livesLeft(g_), 2) << mode;
    }
}

TEST_F(Flow, SettlingCountsThePendingPointsInAndRaisesTheHighScore) {
    const struct {
        GameMode mode;
        int32_t score, pending, high;
        bool finalBefore;
        int32_t scoreAfter, highAfter;
    } cases[] = {
        {PLAYING, 100, 0, 500, false, 100, 500},
        {DIED, 700, 0, 500, false, 700, 700},
        {HOME_REACHED, 100, 450, 400, false, 550, 550},
        {ALL_DONE, 100, 450, 900, false, 550, 900},
        {ALL_DONE, 550, 0, 500, true, 550, 550},
        {GAME_OVER, 300, 0, 300, true, 300, 300},
        {PLAYING, INT32_MAX - 10, 75, 0, false, INT32_MAX, INT32_MAX},
    };
    for (const auto& c : cases) {
        g_ = GameState{};
        g_.gameMode = c.mode;
        g_.score = c.score;
        g_.pendingPoints = c.pending;
        g_.highScore = c.high;
        EXPECT_EQ(scoreFinal(g_), c.finalBefore) << c.mode;
        settleScore(g_);
        EXPECT_EQ(g_.score, c.scoreAfter) << c.mode;
        EXPECT_EQ(g_.pendingPoints, 0);
        EXPECT_EQ(g_.highScore, c.highAfter) << c.mode;
    }
}

TEST_F(Flow, DiedScreenWithTheLastLifeGoesToGameOver) {
    for (int32_t lives : {1, 0, -5}) {
        g_ = GameState{};
        host_.sounds.clear();
        enter(DIED, 1000);
        g_.lives = lives;
        g_.lastKey = 0x41;
        tickAt(1300);
        for (int r = 0; r < FRAME_ROWS; ++r) expectBlank(r);
        EXPECT_EQ(g_.gameMode, GAME_OVER);
        EXPECT_EQ(g_.lives, lives);
        EXPECT_EQ(g_.lastKey, 0);
        EXPECT_EQ(g_.stateTick, 1000u);
        EXPECT_EQ(host_.sounds, std::vector<std::string>{cue::GAMEOVER});
    }
    // The next tick shows the game-over screen.
    tickAt(1600);
    EXPECT_EQ(fullRow(g_, 0), messageRow("     GAME OVER        "));
}

TEST_F(Flow, CountUpMovesAtMostSeventyFivePointsAndRestartsTheWait) {
    struct Case {
        int32_t pending, score, expectedScore, expectedPending;
        bool restarts;
    };
    const Case cases[] = {
        {0, 10, 10, 0, false},
        {-5, 10, 10, -5, false},
        {1, 10, 11, 0, true},
        {74, 0, 74, 0, true},
        {75, 0, 75, 0, true},
        {76, 0, 75, 1, true},
        {250, 100, 175, 175, true},
        {INT32_MAX, INT32_MAX - 10, INT32_MAX, INT32_MAX - 75, true},   // the score holds at its limit
    };
    for (const Case& c : cases) {
        g_ = GameState{};
        g_.pendingPoints = c.pending;
        g_.score = c.score;
        g_.stateTick = 5;
        countUpPoints(g_, 777);
        EXPECT_EQ(g_.score, c.expectedScore) << "pending " << c.pending;
        EXPECT_EQ(g_.pendingPoints, c.expectedPending) << "pending " << c.pending;
        EXPECT_EQ(g_.stateTick, c.restarts ? 777u : 5u);
    }
}

TEST_F(Flow, WellDoneScreenCountsUpThenGoesToTheNextStage) {
    enter(HOME_REACHED, 0);
    g_.score = 1000;
    g_.pendingPoints = 250;
    g_.stage = 3;
    g_.homesFilled = 2;
    g_.homesNeeded = 2;
    g_.homeColumns[0] = 4;
    g_.homeColumns[1] = 9;
    const int32_t shownScores[] = {1000, 1075, 1150, 1225};
    uint32_t now = 300;
    for (int32_t shown : shownScores) {
        tickAt(now);
        EXPECT_EQ(fullRow(g_, 0), messageRow(" WELL DONE          "));
        EXPECT_EQ(fullRow(g_, 2), messageRow(" YOUR SCORE: " + std::to_string(shown) + "    "));
        EXPECT_EQ(fullRow(g_, 3), messageRow(" NEXT STAGE: 4     "));
        EXPECT_EQ(g_.stateTick, now);
        now += 300;
    }
    EXPECT_EQ(g_.score, 1250);
    EXPECT_EQ(g_.pendingPoints, 0);
    const uint32_t lastStep = now - 300;
    tickAt(lastStep + 3000);
    EXPECT_EQ(g_.gameMode, HOME_REACHED);
    EXPECT_EQ(fullRow(g_, 2), messageRow(" YOUR SCORE: 1250    "));
    tickAt(lastStep + 3001);
    EXPECT_EQ(g_.gameMode, PLAYING);
    EXPECT_EQ(g_.stage, 4);
    EXPECT_EQ(g_.homesFilled, 0);
    EXPECT_EQ(g_.homeColumns[1], 9);
    EXPECT_TRUE(host_.sounds.empty());
}

TEST_F(Flow, WellDoneScreenWithHomesLeftKeepsTheStage) {
    enter(HOME_REACHED, 0);
    g_.stage = 2;
    g_.homesFilled = 1;
    g_.homesNeeded = 3;
    g_.homeColumns[0] = 6;
    tickAt(100);
    expectBlank(3);
    tickAt(3001);
    EXPECT_EQ(g_.gameMode, PLAYING);
    EXPECT_EQ(g_.stage, 2);
    EXPECT_EQ(g_.homesFilled, 1);
    EXPECT_EQ(g_.homeColumns[0], 6);
}

TEST_F(Flow, AllDoneHighScoreCatchesUpOneTickAfterTheScore) {
    enter(ALL_DONE, 0);
    g_.score = 100;
    g_.highScore = 120;
    g_.pendingPoints = 80;
    g_.lastKey = 0x20;
    tickAt(300);
    EXPECT_EQ(fullRow(g_, 2), messageRow(" YOUR SCORE: 100    "));
    EXPECT_EQ(fullRow(g_, 3), messageRow(" HIGHSCORE: 120     "));
    EXPECT_EQ(g_.lastKey, 0);
    tickAt(600);
    EXPECT_EQ(fullRow(g_, 2), messageRow(" YOUR SCORE: 175    "));
    EXPECT_EQ(fullRow(g_, 3), messageRow(" HIGHSCORE: 175     "));
    tickAt(900);
    EXPECT_EQ(fullRow(g_, 3), messageRow(" HIGHSCORE: 180     "));
    EXPECT_EQ(g_.highScore, 180);
    tickAt(600 + 5000);
    EXPECT_EQ(g_.gameMode, ALL_DONE);
    tickAt(600 + 5001);
    EXPECT_EQ(g_.gameMode, ATTRACT);
    EXPECT_EQ(host_.sounds, std::vector<std::string>{cue::START});
}

TEST_F(Flow, NewGameAbandonsAnyScreenWithoutItsPoints) {
    for (GameMode mode : {ATTRACT, PLAYING, GAME_OVER, DIED, HOME_REACHED, ALL_DONE}) {
        SCOPED_TRACE(mode);
        GameState before = everyFieldSet();
        before.gameMode = mode;
        before.score = 700;
        before.pendingPoints = 150;
        before.highScore = 600;
        g_ = before;
        newGame(g_);
        expectNewGame(g_);
        EXPECT_EQ(g_.highScore, 600);   // abandoned points never become the high score
        expectSceneEmptiedAndTheRestKept(before, g_, NEW_GAME_FIELDS);   // the next tick reads scene 1
    }
    EXPECT_TRUE(host_.sounds.empty());
}

TEST_F(Flow, WhichScreensHoldAGameAndWhichKeysTheyActOn) {
    const struct {
        GameMode mode;
        FrogState frog;
        bool inProgress;
        int8_t acted;   // a key the screen acts on, 0: none
        int8_t ignored;
    } cases[] = {
        {ATTRACT, FROG_NONE, false, 0x50, 0x26}, {PLAYING, FROG_ALIVE, true, 0x26, 0x20},
        {PLAYING, FROG_DROWNED, true, 0, 0x25},  {GAME_OVER, FROG_NONE, false, 0x26, 0},
        {DIED, FROG_NONE, true, 0, 0x20},        {HOME_REACHED, FROG_NONE, true, 0, 0x26},
        {ALL_DONE, FROG_NONE, false, 0, 0x20},
    };
    for (const auto& c : cases) {
        g_ = GameState{};
        g_.gameMode = c.mode;
        g_.frogState = c.frog;
        g_.sceneLoaded = 1;
        EXPECT_EQ(gameInProgress(g_), c.inProgress) << c.mode;
        if (c.acted != 0) {
            EXPECT_TRUE(keyActs(g_, c.acted)) << c.mode;
        }
        EXPECT_FALSE(keyActs(g_, c.ignored)) << c.mode;
    }
}

}   // namespace
}   // namespace marshdash::test
