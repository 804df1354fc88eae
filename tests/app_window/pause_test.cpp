// Pause: by key, by menu, and held by menus, dialogs and a lost focus.

#include <gtest/gtest.h>

#include <QDialog>
#include <QMenu>
#include <string>

#include "app/playfield.h"
#include "frame_fixture.h"
#include "tests/support/packets.h"
#include "game/keys.h"

using namespace marshdash;

namespace {

class PauseTest : public MainFrameTest {
protected:
    // A game on stage 1 with the clock in our hands; the timer never fires.
    void startGame() {
        // The frog starts left, where it does not hide the time.
        dir_.write("scene1.txt", readSource("levels/scene1.txt") + "FROG-X: 2\n");
        open(100000);
        showActive();
        frame_->windowHost().clock().setSource([this] { return now_; });
        key(Qt::Key_Space);
        step();
        step();
        ASSERT_EQ(frame_->gameState().gameMode, PLAYING);
        ASSERT_EQ(frame_->gameState().frogState, FROG_ALIVE);
    }

    void step() { frame_->gameLoop()->step(); }

    // The remaining time as the frame shows it.
    std::string remaining() const {
        const uint8_t* row = visibleRow(frame_->gameState(), FRAME_ROWS - 1);
        return std::string(reinterpret_cast<const char*>(row) + 18, 2);
    }

    // The 100 cells the window and the signs show.
    std::string visibleCells() const {
        std::string cells;
        for (int r = 0; r < FRAME_ROWS; ++r)
            cells.append(reinterpret_cast<const char*>(visibleRow(frame_->gameState(), r)), VISIBLE_COLUMNS);
        return cells;
    }

    static std::string readSource(const std::string& name) {
        std::ifstream in(std::string(MARSHDASH_SOURCE_DIR) + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    uint32_t now_ = 50000;
};

// The sign is told too: while paused it shows the frozen field with PAUSED
// across the middle, every period, and the game's own frame stays as it was.
TEST_F(PauseTest, TenSecondsPausedKeepTheRemainingTimeAndTheSignShowsPaused) {
    startGame();
    now_ += 5500;
    step();
    const std::string before = remaining();
    EXPECT_EQ(before, "55");
    sign_.receive(100000, 200);   // what was sent so far

    for (int pauseKey : {Qt::Key_P, Qt::Key_Pause}) {
        const std::string frozen = visibleCells();
        std::string paused = frozen;
        paused.replace(2 * VISIBLE_COLUMNS + 6, 8, " PAUSED ");
        key(pauseKey);
        ASSERT_TRUE(frame_->isPaused());
        now_ += 10000;
        // The pause, then each period paused; each packet is taken before the
        // next step, since a sign's link sends only the newest frame it has.
        for (int i = 0; i < 4; ++i) {
            if (i > 0) step();
            const auto cut = marshdash::test::cutPackets(sign_.receive(FRAME_PACKET_SIZE));
            ASSERT_TRUE(cut.whole) << cut.why;
            ASSERT_EQ(cut.packets, 1u) << "period " << i;
            EXPECT_EQ(std::string(cut.cells[0].begin(), cut.cells[0].end()), paused) << "period " << i;
        }
        EXPECT_EQ(visibleCells(), frozen);   // the engine's frame untouched
        key(pauseKey);
        ASSERT_FALSE(frame_->isPaused());
        step();
        EXPECT_EQ(remaining(), before);
        const auto resumed = marshdash::test::cutPackets(sign_.receive(FRAME_PACKET_SIZE));
        ASSERT_EQ(resumed.packets, 1u);
        EXPECT_EQ(std::string(resumed.cells[0].begin(), resumed.cells[0].end()), visibleCells());
        EXPECT_EQ(visibleCells().find("PAUSED"), std::string::npos);
    }
    now_ += 1000;
    step();
    EXPECT_EQ(remaining(), "54");
}

TEST_F(PauseTest, AKeyTheGameActsOnResumesWithoutMovingTheFrog) {
    startGame();
    GameState& game = frame_->gameState();
    const int32_t row = game.frogY;
    key(Qt::Key_P, Qt::ControlModifier);   // the menu item's shortcut
    ASSERT_TRUE(frame_->isPaused());
    EXPECT_TRUE(frame_->optionsMenu()->actions()[0]->isChecked());
    key(Qt::Key_Space);   // the playfield does nothing with it
    EXPECT_TRUE(frame_->isPaused());
    key(Qt::Key_Up);
    EXPECT_FALSE(frame_->isPaused());
    EXPECT_FALSE(frame_->optionsMenu()->actions()[0]->isChecked());
    EXPECT_NE(game.lastKey, key::UP);
    step();
    EXPECT_EQ(game.frogY, row);
    key(Qt::Key_Up);
    step();
    EXPECT_EQ(game.frogY, row - 1);
}

TEST_F(PauseTest, OutsideAGameEveryKeyReachesIt) {
    open(100000);
    showActive();
    key(Qt::Key_P);
    EXPECT_FALSE(frame_->isPaused());
    EXPECT_EQ(frame_->gameState().lastKey, key::RETURN);   // a pause key starts a game
    frame_->gameLoop()->step();
    EXPECT_EQ(frame_->gameState().gameMode, PLAYING);

    frame_->gameState().gameMode = GAME_OVER;
    frame_->optionsMenu()->actions()[0]->trigger();   // nothing to pause
    EXPECT_FALSE(frame_->isPaused());
    key(Qt::Key_P);
    EXPECT_EQ(frame_->gameState().lastKey, key::RETURN);
}

TEST_F(PauseTest, MenusDialogsAndALostFocusHoldTheGame) {
    startGame();
    const uint32_t before = frame_->windowHost().clock().now();

    frame_->optionsMenu()->popup(QPoint(0, 0));
    EXPECT_TRUE(spinUntil([this] { return frame_->isPaused(); }));
    frame_->optionsMenu()->hide();
    EXPECT_TRUE(spinUntil([this] { return !frame_->isPaused(); }));

    bool pausedMeanwhile = false;
    whenModal([&](QWidget* dialog) {
        pausedMeanwhile = frame_->isPaused();
        qobject_cast<QDialog*>(dialog)->reject();
    });
    choose(frame_->helpMenu(), "&About Marshdash...");   // returns when the box has closed
    EXPECT_TRUE(pausedMeanwhile);
    showActive();
    EXPECT_FALSE(frame_->isPaused());

    QWidget other;
    other.show();
    other.activateWindow();
    QApplication::setActiveWindow(&other);
    EXPECT_TRUE(spinUntil([this] { return frame_->isPaused(); }));
    showActive();
    EXPECT_FALSE(frame_->isPaused());

    // A pause asked for stays when the menu closes again.
    key(Qt::Key_P);
    frame_->fileMenu()->popup(QPoint(0, 0));
    ASSERT_TRUE(spinUntil([this] { return frame_->fileMenu()->isVisible(); }));
    frame_->fileMenu()->hide();
    ASSERT_TRUE(spinUntil([this] { return !frame_->fileMenu()->isVisible(); }));
    QCoreApplication::processEvents();   // whatever the menu's closing queued
    EXPECT_TRUE(frame_->isPaused());

    now_ += 60000;   // a minute of holds and pauses, none of it game time
    EXPECT_EQ(frame_->windowHost().clock().now(), before);
}

TEST_F(PauseTest, NewGameEndsThePause) {
    startGame();
    key(Qt::Key_P);
    ASSERT_TRUE(frame_->isPaused());
    whenModal([](QWidget* question) { QTest::keyClick(question, Qt::Key_Return); });
    key(Qt::Key_N, Qt::ControlModifier);
    showActive();   // back from the question
    EXPECT_FALSE(frame_->isPaused());
    EXPECT_EQ(frame_->gameState().gameMode, PLAYING);
    EXPECT_EQ(frame_->gameState().sceneLoaded, 0);
}

}   // namespace
