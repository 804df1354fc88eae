// Pause from the window: by key and by menu, its check mark, and held by
// menus, dialogs and a lost focus.

#include <gtest/gtest.h>

#include <QDialog>
#include <QMenu>
#include <string>

#include "app/playfield.h"
#include "frame_fixture.h"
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
        frame_->session().host().clock() = GameClock([this] { return now_; });
        key(Qt::Key_Space);
        step();
        step();
        ASSERT_EQ(frame_->session().game().gameMode, PLAYING);
        ASSERT_EQ(frame_->session().game().frogState, FROG_ALIVE);
    }

    void step() { frame_->session().loop().step(); }

    static std::string readSource(const std::string& name) {
        std::ifstream in(std::string(MARSHDASH_SOURCE_DIR) + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    uint32_t now_ = 50000;
};

// The pause rules themselves, and the paused frame on the sign, are the
// session's (game_session_test.cpp); here the window's part in them.

TEST_F(PauseTest, AKeyTheGameActsOnResumesWithoutMovingTheFrog) {
    startGame();
    GameState& game = frame_->session().game();
    const int32_t row = game.frogY;
    key(Qt::Key_P, Qt::ControlModifier);   // the menu item's shortcut
    ASSERT_TRUE(frame_->session().isPaused());
    EXPECT_TRUE(frame_->optionsMenu()->actions()[0]->isChecked());
    key(Qt::Key_Space);   // the playfield does nothing with it
    EXPECT_TRUE(frame_->session().isPaused());
    key(Qt::Key_Up);
    EXPECT_FALSE(frame_->session().isPaused());
    EXPECT_FALSE(frame_->optionsMenu()->actions()[0]->isChecked());
    EXPECT_NE(game.lastKey, key::UP);
    step();
    EXPECT_EQ(game.frogY, row);
    key(Qt::Key_Up);
    step();
    EXPECT_EQ(game.frogY, row - 1);
}

TEST_F(PauseTest, MenusDialogsAndALostFocusHoldTheGame) {
    startGame();
    const uint32_t before = frame_->session().host().clock().now();

    frame_->optionsMenu()->popup(QPoint(0, 0));
    EXPECT_TRUE(spinUntil([this] { return frame_->session().isPaused(); }));
    frame_->optionsMenu()->hide();
    EXPECT_TRUE(spinUntil([this] { return !frame_->session().isPaused(); }));

    bool pausedMeanwhile = false;
    whenModal([&](QWidget* dialog) {
        pausedMeanwhile = frame_->session().isPaused();
        qobject_cast<QDialog*>(dialog)->reject();
    });
    choose(frame_->helpMenu(), "&About Marshdash...");   // returns when the box has closed
    EXPECT_TRUE(pausedMeanwhile);
    showActive();
    EXPECT_FALSE(frame_->session().isPaused());

    QWidget other;
    other.show();
    other.activateWindow();
    QApplication::setActiveWindow(&other);
    EXPECT_TRUE(spinUntil([this] { return frame_->session().isPaused(); }));
    showActive();
    EXPECT_FALSE(frame_->session().isPaused());

    // A pause asked for stays when the menu closes again.
    key(Qt::Key_P);
    frame_->fileMenu()->popup(QPoint(0, 0));
    ASSERT_TRUE(spinUntil([this] { return frame_->fileMenu()->isVisible(); }));
    frame_->fileMenu()->hide();
    ASSERT_TRUE(spinUntil([this] { return !frame_->fileMenu()->isVisible(); }));
    QCoreApplication::processEvents();   // whatever the menu's closing queued
    EXPECT_TRUE(frame_->session().isPaused());

    now_ += 60000;   // a minute of holds and pauses, none of it game time
    EXPECT_EQ(frame_->session().host().clock().now(), before);
}

TEST_F(PauseTest, NewGameEndsThePause) {
    startGame();
    key(Qt::Key_P);
    ASSERT_TRUE(frame_->session().isPaused());
    whenModal([](QWidget* question) { QTest::keyClick(question, Qt::Key_Return); });
    key(Qt::Key_N, Qt::ControlModifier);
    showActive();   // back from the question
    EXPECT_FALSE(frame_->session().isPaused());
    EXPECT_EQ(frame_->session().game().gameMode, PLAYING);
    EXPECT_EQ(frame_->session().game().sceneLoaded, 0);
}

}   // namespace
