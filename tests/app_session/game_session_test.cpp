// The game session on its own, with no window (this program links no
// widgets): the start, the key path and its pause rules, the paused frame on
// the sign, a new game, and a finished game saved off the step.

#include "app/game_session.h"

#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "app/game_loop.h"
#include "app/high_scores.h"
#include "app/player_name.h"
#include "app/profile.h"
#include "app/qt_keys.h"
#include "game/flow.h"
#include "game/keys.h"
#include "tests/support/folder_lock.h"
#include "tests/support/listener.h"
#include "tests/support/packets.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window.h"

using namespace marshdash;
using marshdash::test::Listener;
using marshdash::test::settingsFor;
using marshdash::test::TempDir;

namespace {

std::string readSource(const std::string& name) {
    std::ifstream in(std::string(MARSHDASH_SOURCE_DIR) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A session whose sign is a listener of our own and whose clock is in our
// hands; its timer never fires.
class SessionTest : public testing::Test {
protected:
    void open() {
        // The frog starts left, where it does not hide the time.
        dir_.write("scene1.txt", readSource("levels/scene1.txt") + "FROG-X: 2\n");
        dir_.write("Settings.ini", settingsFor(sign_.port, 100000) + "[Other]\nKeep=this\n");
        session_ = std::make_unique<GameSession>(programFolderLocations(dir_.program().c_str()), true);
        session_->host().clock() = GameClock([this] { return now_; });
        ASSERT_TRUE(sign_.acceptClient());
    }

    // A game on stage 1, the frog alive.
    void startGame() {
        open();
        session_->press(key::SPACE);
        step();
        step();
        ASSERT_EQ(game().gameMode, PLAYING);
        ASSERT_EQ(game().frogState, FROG_ALIVE);
    }

    // A Qt key as the playfield reads it with the player's keys.
    void press(Qt::Key qtKey) {
        session_->press(static_cast<uint8_t>(gameKeyCode(session_->keyMap(), qtKey, Qt::NoModifier)));
    }
    void step() { session_->loop().step(); }
    GameState& game() { return session_->game(); }

    // The remaining time as the frame shows it.
    std::string remaining() { return std::string(reinterpret_cast<const char*>(visibleRow(game(), 4)) + 18, 2); }

    // The 100 cells the window and the signs show.
    std::string visibleCells() {
        std::string cells;
        for (int r = 0; r < FRAME_ROWS; ++r)
            cells.append(reinterpret_cast<const char*>(visibleRow(game(), r)), VISIBLE_COLUMNS);
        return cells;
    }

    TempDir dir_;
    Listener sign_;
    std::unique_ptr<GameSession> session_;
    uint32_t now_ = 50000;
};

TEST_F(SessionTest, StartsOnABlankAttractScreenWithItsFilesAndSigns) {
    open();
    const GameState& game = session_->game();
    EXPECT_STREQ(game.programDir, dir_.programDir().c_str());
    EXPECT_EQ(game.gameMode, ATTRACT);
    EXPECT_EQ(game.lastKey, 0);
    EXPECT_EQ(game.displayFrame.cells[FRAME_ROWS - 1][FRAME_STRIDE - 1], 0);
    EXPECT_EQ(session_->settingsPath(), dir_.file("Settings.ini"));
    EXPECT_EQ(session_->signs().size(), 1u);
    EXPECT_EQ(session_->playerName(), loginName());
    // A step ticks, then sends the frame it built.
    step();
    const std::vector<uint8_t> packet = sign_.receive(FRAME_PACKET_SIZE);
    ASSERT_EQ(packet.size(), static_cast<size_t>(FRAME_PACKET_SIZE));
    for (int r = 0; r < FRAME_ROWS; ++r) {
        EXPECT_EQ(test::Bytes(packet.begin() + FRAME_HEADER_SIZE + r * VISIBLE_COLUMNS,
                              packet.begin() + FRAME_HEADER_SIZE + (r + 1) * VISIBLE_COLUMNS),
                  test::Bytes(visibleRow(game, r), visibleRow(game, r) + VISIBLE_COLUMNS))
            << "row " << r;
    }
}

// Every key code goes through press: during a game the pause keys toggle the
// player's pause, a paused game takes no key but resumes on one it would act
// on, and outside a game a pause key starts one as any key does.
TEST_F(SessionTest, PressAppliesThePauseRules) {
    startGame();
    const struct {
        const char* name;
        bool userPaused;   // before the key
        bool held;
        uint8_t code;
        bool pausedAfter;
        int8_t lastKey;   // what the game is given
    } cases[] = {
        {"a hop", false, false, key::UP, false, static_cast<int8_t>(key::UP)},
        {"P's code pauses", false, false, key::PAUSE, true, 0},
        {"a pad's Start pauses", false, false, key::PLAY, true, 0},
        {"and resumes", true, false, key::PLAY, false, 0},
        {"a key the game acts on only resumes", true, false, key::UP, false, 0},
        {"a key it does nothing with stays paused", true, false, key::SPACE, true, 0},
        {"held, a key is dropped", false, true, key::UP, true, 0},
        {"held, the pause key still counts", false, true, key::PAUSE, true, 0},
    };
    for (const auto& c : cases) {
        session_->setUserPaused(c.userPaused);
        session_->setHeld(c.held);
        game().lastKey = 0;
        session_->press(c.code);
        EXPECT_EQ(session_->isPaused(), c.pausedAfter) << c.name;
        EXPECT_EQ(game().lastKey, c.lastKey) << c.name;
        session_->setHeld(false);
    }
    EXPECT_TRUE(session_->userPaused());   // the last case paused
}

TEST_F(SessionTest, AKeyTheGameActsOnResumesWithoutMovingTheFrog) {
    startGame();
    const int32_t row = game().frogY;
    int changes = 0;
    QObject::connect(session_.get(), &GameSession::pauseChanged, [&changes] { ++changes; });
    session_->setUserPaused(true);
    ASSERT_TRUE(session_->isPaused());
    EXPECT_EQ(changes, 1);
    press(Qt::Key_Space);   // the game does nothing with it
    EXPECT_TRUE(session_->isPaused());
    press(Qt::Key_Up);
    EXPECT_FALSE(session_->isPaused());
    EXPECT_FALSE(session_->userPaused());
    EXPECT_EQ(changes, 2);
    EXPECT_NE(game().lastKey, key::UP);
    step();
    EXPECT_EQ(game().frogY, row);
    press(Qt::Key_Up);
    step();
    EXPECT_EQ(game().frogY, row - 1);
}

TEST_F(SessionTest, OutsideAGameEveryKeyReachesIt) {
    open();
    press(Qt::Key_P);
    EXPECT_FALSE(session_->isPaused());
    EXPECT_EQ(game().lastKey, key::RETURN);   // a pause key starts a game
    step();
    EXPECT_EQ(game().gameMode, PLAYING);

    game().gameMode = GAME_OVER;
    session_->setUserPaused(true);   // nothing to pause
    EXPECT_FALSE(session_->isPaused());
    EXPECT_FALSE(session_->userPaused());
    session_->setHeld(true);
    EXPECT_FALSE(session_->isPaused());
    press(Qt::Key_P);
    EXPECT_EQ(game().lastKey, key::RETURN);
}

// The sign is told too: while paused it shows the frozen field with PAUSED
// across the middle, every period, and the game's own frame stays as it was.
TEST_F(SessionTest, TenSecondsPausedKeepTheRemainingTimeAndTheSignShowsPaused) {
    startGame();
    now_ += 5500;
    step();
    const std::string before = remaining();
    EXPECT_EQ(before, "55");
    sign_.receive(100000, 200);   // what was sent so far

    for (Qt::Key pauseKey : {Qt::Key_P, Qt::Key_Pause}) {
        const std::string frozen = visibleCells();
        std::string paused = frozen;
        paused.replace(2 * VISIBLE_COLUMNS + 6, 8, " PAUSED ");
        press(pauseKey);
        ASSERT_TRUE(session_->isPaused());
        now_ += 10000;
        // The pause, then each period paused; each packet is taken before the
        // next step, since a sign's link sends only the newest frame it has.
        int pausedPeriods = 0;
        const QMetaObject::Connection counting =
            QObject::connect(session_.get(), &GameSession::pausedPeriod, [&pausedPeriods] { ++pausedPeriods; });
        for (int i = 0; i < 4; ++i) {
            if (i > 0) step();
            const auto cut = test::cutPackets(sign_.receive(FRAME_PACKET_SIZE));
            ASSERT_TRUE(cut.whole) << cut.why;
            ASSERT_EQ(cut.packets, 1u) << "period " << i;
            EXPECT_EQ(std::string(cut.cells[0].begin(), cut.cells[0].end()), paused) << "period " << i;
        }
        QObject::disconnect(counting);
        EXPECT_EQ(pausedPeriods, 3);
        EXPECT_EQ(visibleCells(), frozen);   // the engine's frame untouched
        press(pauseKey);
        ASSERT_FALSE(session_->isPaused());
        step();
        EXPECT_EQ(remaining(), before);
        const auto resumed = test::cutPackets(sign_.receive(FRAME_PACKET_SIZE));
        ASSERT_EQ(resumed.packets, 1u);
        EXPECT_EQ(std::string(resumed.cells[0].begin(), resumed.cells[0].end()), visibleCells());
        EXPECT_EQ(visibleCells().find("PAUSED"), std::string::npos);
    }
    now_ += 1000;
    step();
    EXPECT_EQ(remaining(), "54");
}

// Held from outside (a menu, a dialog, another window): the game and its
// clock stand, and the player's own pause outlasts the hold.
TEST_F(SessionTest, AHoldStandsTheClockAndKeepsThePlayersPause) {
    startGame();
    const uint32_t before = session_->host().clock().now();
    session_->setHeld(true);
    EXPECT_TRUE(session_->isPaused());
    EXPECT_FALSE(session_->userPaused());
    now_ += 30000;
    session_->setHeld(false);
    EXPECT_FALSE(session_->isPaused());
    session_->setUserPaused(true);
    session_->setHeld(true);
    session_->setHeld(false);
    EXPECT_TRUE(session_->isPaused());
    now_ += 30000;   // a minute of holds and pauses, none of it game time
    EXPECT_EQ(session_->host().clock().now(), before);
}

TEST_F(SessionTest, NewGameEndsThePause) {
    startGame();
    press(Qt::Key_P);
    ASSERT_TRUE(session_->isPaused());
    session_->newGame();
    EXPECT_FALSE(session_->isPaused());
    EXPECT_FALSE(session_->userPaused());
    EXPECT_EQ(game().gameMode, PLAYING);
    EXPECT_EQ(game().sceneLoaded, 0);
}

// The step hands the ended game to the writer and writes nothing itself: it
// returns while the file's folder is locked, the file untouched. The name is
// wanted once the entry is saved; the name given renames it and is the one
// offered from then on. The quit makes every save.
TEST_F(SessionTest, AFinishedGameIsSavedOffTheStepThenItsNameIsWanted) {
    startGame();
    std::optional<int> wantedAt;
    HighScoreEntry wanted;
    session_->setNameWanted([&](int place, const HighScoreEntry& entry) {
        wantedAt = place;
        wanted = entry;
    });
    game().gameMode = DIED;
    game().lives = 1;
    game().score = 700;
    const std::string before = dir_.read("Settings.ini");
    {
        const test::FolderLock held(dir_.path);   // as another game's save would
        ASSERT_TRUE(held.held());
        step();
        EXPECT_EQ(game().gameMode, GAME_OVER);
        EXPECT_EQ(dir_.read("Settings.ini"), before);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return wantedAt.has_value(); }, 20000));
    EXPECT_EQ(*wantedAt, 0);
    EXPECT_EQ(wanted.score, 700);
    EXPECT_EQ(QString::fromStdString(wanted.name), loginName());
    session_->rename(wanted, QStringLiteral("Ann"));
    EXPECT_EQ(session_->playerName(), QStringLiteral("Ann"));
    session_->quit();
    EXPECT_EQ(session_->signs().size(), 0u);
    EXPECT_TRUE(sign_.peerClosed());
    const HighScoreTable saved = loadHighScores(session_->settingsPath());
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].name, "Ann");
    EXPECT_EQ(saved[0].score, 700);
    EXPECT_EQ(getProfileInt("GameInfo", "HighScore", 0, session_->settingsPath().c_str()), 700u);
    EXPECT_NE(dir_.read("Settings.ini").find("[Other]\nKeep=this\n"), std::string::npos);
}

}   // namespace
