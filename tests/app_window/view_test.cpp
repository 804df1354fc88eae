// Zoom, full screen, the status bar and the sound items, with the choices
// they leave in Settings.ini.

#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <string>

#include "app/playfield.h"
#include "app/status_bar.h"
#include "game/flow.h"
#include "frame_fixture.h"

using namespace marshdash;

namespace {

const QSize ACTUAL(CLIENT_WIDTH, CLIENT_HEIGHT);

class ViewTest : public MainFrameTest {
protected:
    QSize fieldSize() const { return frame_->playfield()->size(); }
    bool settingsHave(const std::string& text) const {
        return dir_.read("Settings.ini").find(text) != std::string::npos;
    }
};

TEST_F(ViewTest, ZoomShortcutsSizeThePlayfieldByWholeFactors) {
    open();
    showActive();
    ASSERT_GE(frame_->screen()->availableGeometry().width(), 2 * CLIENT_WIDTH) << "screen too small for 2x";
    EXPECT_EQ(fieldSize(), ACTUAL);
    key(Qt::Key_Plus, Qt::ControlModifier);
    spinUntil([this] { return fieldSize() == ACTUAL * 2; });
    EXPECT_EQ(fieldSize(), ACTUAL * 2);
    EXPECT_EQ(frame_->playfield()->pictureRect(), QRect(QPoint(0, 0), ACTUAL * 2));
    EXPECT_TRUE(settingsHave("[Window]\nZoom=2\n"));
    key(Qt::Key_Minus, Qt::ControlModifier);
    spinUntil([this] { return fieldSize() == ACTUAL; });
    EXPECT_EQ(fieldSize(), ACTUAL);
    key(Qt::Key_Minus, Qt::ControlModifier);   // never below 1x
    key(Qt::Key_Equal, Qt::ControlModifier);
    spinUntil([this] { return fieldSize() == ACTUAL * 2; });
    EXPECT_EQ(fieldSize(), ACTUAL * 2);
    key(Qt::Key_0, Qt::ControlModifier);
    spinUntil([this] { return fieldSize() == ACTUAL; });
    EXPECT_EQ(fieldSize(), ACTUAL);
    EXPECT_TRUE(settingsHave("[Window]\nZoom=1\n"));
    EXPECT_EQ(frame_->session().game().lastKey, 0x11);   // only Ctrl itself reached the game

    // A real resize: the picture keeps its factor and is centred.
    frame_->resize(frame_->width() + 100, frame_->height() + 60);
    spinUntil([this] { return frame_->playfield()->pictureRect() == QRect(QPoint(50, 30), ACTUAL); });
    EXPECT_EQ(frame_->playfield()->pictureRect(), QRect(QPoint(50, 30), ACTUAL));
    const QSize large = frame_->size();
    frame_->resize(100, 50);   // cannot clip the playfield
    ASSERT_TRUE(spinUntil([&] { return frame_->size() != large; }));   // the resize was taken
    QCoreApplication::sendPostedEvents();   // and the layout it asked for done
    EXPECT_EQ(fieldSize(), ACTUAL);
}

TEST_F(ViewTest, RememberedChoicesApplyAtStartAndBadOnesFallBack) {
    open(300, "[Window]\nZoom=2\nStatusBar=0\n[Sound]\nMuted=1\nVolume=50\n");
    showActive();
    EXPECT_EQ(fieldSize(), ACTUAL * 2);
    EXPECT_FALSE(frame_->gameStatusBar()->isVisible());
    EXPECT_FALSE(frame_->isFullScreen());
    EXPECT_TRUE(frame_->session().host().sound().muted());
    EXPECT_EQ(frame_->session().host().sound().volume(), 1);
    frame_.reset();

    Listener second;
    dir_.write("Settings.ini", settingsFor(second.port) + "[Window]\nZoom=two\nFullScreen=maybe\n");
    frame_ = std::make_unique<MainFrame>(filesIn(dir_));
    ASSERT_TRUE(second.acceptClient());
    showActive();
    EXPECT_EQ(fieldSize(), ACTUAL);
    EXPECT_FALSE(frame_->isFullScreen());
    EXPECT_TRUE(frame_->gameStatusBar()->isVisible());
}

TEST_F(ViewTest, FullScreenHidesTheMenuBarThenThePointer) {
    open();
    showActive();
    key(Qt::Key_F11);
    spinUntil([this] { return frame_->isFullScreen() && !frame_->menuBar()->isVisible(); });
    ASSERT_TRUE(frame_->isFullScreen());
    EXPECT_FALSE(frame_->menuBar()->isVisible());
    EXPECT_TRUE(frame_->viewMenu()->actions()[4]->isChecked());
    EXPECT_EQ(frame_->session().game().lastKey, 0);   // F11 is no start key any more
    EXPECT_TRUE(settingsHave("FullScreen=1"));
    EXPECT_FALSE(frame_->pointerHidden());
    spinUntil([this] { return frame_->pointerHidden(); });
    EXPECT_TRUE(frame_->pointerHidden());
    EXPECT_EQ(frame_->cursor().shape(), Qt::BlankCursor);
    QTest::mouseMove(frame_->playfield(), QPoint(30, 30));
    spinUntil([this] { return !frame_->pointerHidden(); });
    EXPECT_FALSE(frame_->pointerHidden());

    // The shortcuts still work without the menu bar; Esc leaves.
    key(Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(frame_->session().game().gameMode, PLAYING);
    key(Qt::Key_Escape);
    spinUntil([this] { return !frame_->isFullScreen() && frame_->menuBar()->isVisible(); });
    EXPECT_FALSE(frame_->isFullScreen());
    EXPECT_TRUE(frame_->menuBar()->isVisible());
    EXPECT_EQ(frame_->session().game().lastKey, 0);
    EXPECT_TRUE(settingsHave("FullScreen=0"));
    key(Qt::Key_F11);
    key(Qt::Key_F11);
    spinUntil([this] { return !frame_->isFullScreen() && fieldSize() == ACTUAL; });
    EXPECT_FALSE(frame_->isFullScreen());
    EXPECT_EQ(fieldSize(), ACTUAL);

    // Out of full screen Esc is the game's key again.
    frame_->session().game().gameMode = GAME_OVER;
    key(Qt::Key_Escape);
    EXPECT_EQ(frame_->session().game().lastKey, 0x1B);
}

TEST_F(ViewTest, StartsInFullScreenWhenItEndedThere) {
    open(300, "[Window]\nFullScreen=1\n");
    showActive();
    EXPECT_TRUE(frame_->isFullScreen());
    EXPECT_FALSE(frame_->menuBar()->isVisible());
}

TEST_F(ViewTest, StatusBarShowsChangedValuesOnceAndToggles) {
    open(100000);
    showActive();
    GameStatusBar* bar = frame_->gameStatusBar();
    // The attract screen sets up lives and stage; the link sees its connection on its own thread.
    EXPECT_TRUE(spinUntil([&] {
        frame_->session().loop().step();
        return bar->signText() == QStringLiteral("sign connected");
    }));
    EXPECT_EQ(bar->gameText(), QStringLiteral("Score: 0  Lives: 3  Stage: 1  High score: 0"));
    const uint32_t rewrites = bar->rewrites();
    frame_->session().loop().step();
    EXPECT_EQ(bar->rewrites(), rewrites);   // nothing changed, nothing written
    frame_->session().game().highScore = 4200;
    frame_->session().loop().step();
    EXPECT_EQ(bar->rewrites(), rewrites + 1);
    EXPECT_EQ(bar->gameText(), QStringLiteral("Score: 0  Lives: 3  Stage: 1  High score: 4200"));
    frame_->session().signs().close();
    frame_->session().loop().step();
    EXPECT_EQ(bar->signText(), QStringLiteral("no sign set"));

    const QSize before = fieldSize();
    frame_->viewMenu()->actions()[6]->trigger();
    spinUntil([&] { return !bar->isVisible(); });
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(fieldSize(), before);
    EXPECT_TRUE(settingsHave("StatusBar=0"));
    frame_->viewMenu()->actions()[6]->trigger();
    spinUntil([&] { return bar->isVisible(); });
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(fieldSize(), before);
    EXPECT_TRUE(settingsHave("StatusBar=1"));
}

// At 1x with seven-digit figures and the longest sign state, every figure
// stays whole; the sign's state is what gives way. On the died screen the
// lives are those the screen itself shows.
TEST_F(ViewTest, StatusBarKeepsEveryFigureWholeAtActualSize) {
    open(100000, "", false);
    showActive();
    choose(frame_->viewMenu(), "&Actual Size");
    frame_->session().signs().close();
    GameState& game = frame_->session().game();
    game.gameMode = DIED;
    game.stateTick = frame_->session().host().clock().now();
    game.score = 9876543;
    game.highScore = 9999999;
    game.stage = 99;
    game.lives = 3;
    frame_->gameStatusBar()->showValues(StatusValues{game.score, livesLeft(game), game.stage, game.highScore,
                                                     SignStatus{1, 0, {SignState::NOT_ANSWERING}}});
    GameStatusBar* bar = frame_->gameStatusBar();
    spinUntil([bar] {   // the bar laid out for its new text
        return bar->gameLabel()->width() >= bar->gameLabel()->sizeHint().width();
    });
    EXPECT_EQ(bar->gameText(), QStringLiteral("Score: 9876543  Lives: 2  Stage: 99  High score: 9999999"));
    const QLabel* figures = bar->gameLabel();
    const QLabel* sign = bar->signLabel();
    EXPECT_GE(figures->width(), figures->sizeHint().width());
    EXPECT_LE(figures->geometry().right(), bar->contentsRect().right());
    EXPECT_FALSE(sign->toolTip().isEmpty());   // the state said whole
}

TEST_F(ViewTest, SoundItemsMuteAndSetTheVolume) {
    open();
    showActive();
    SoundPlayer& sound = frame_->session().host().sound();
    EXPECT_FALSE(sound.muted());
    key(Qt::Key_M, Qt::ControlModifier);
    EXPECT_TRUE(sound.muted());
    EXPECT_FALSE(frame_->optionsMenu()->actions()[2]->isChecked());
    EXPECT_TRUE(settingsHave("[Sound]\nMuted=1\n"));
    key(Qt::Key_M, Qt::ControlModifier);
    EXPECT_FALSE(sound.muted());
    EXPECT_TRUE(settingsHave("Muted=0"));

    QMenu* volume = frame_->optionsMenu()->actions()[3]->menu();
    volume->actions()[1]->trigger();
    EXPECT_EQ(sound.volume(), 1);
    EXPECT_TRUE(volume->actions()[1]->isChecked());
    EXPECT_TRUE(settingsHave("Volume=50"));
}

TEST_F(ViewTest, MuteFromTheCommandLineIsNotRemembered) {
    open(300, "", true);
    EXPECT_TRUE(frame_->session().host().sound().muted());
    EXPECT_FALSE(frame_->optionsMenu()->actions()[2]->isChecked());
    frame_.reset();
    EXPECT_FALSE(settingsHave("Muted"));
}

}   // namespace
