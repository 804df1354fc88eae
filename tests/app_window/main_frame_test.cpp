#include "app/main_frame.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <csignal>
#include <cstring>
#include <memory>

#include "app/about.h"
#include "app/playfield.h"
#include "app/status_bar.h"
#include "app/stop_signals.h"
#include "frame_fixture.h"
#include "tests/support/packets.h"

using namespace marshdash;

namespace {

TEST_F(MainFrameTest, StartsInTheAttractScreenWithA400By200ClientArea) {
    open();
    const GameState& game = frame_->session().game();
    EXPECT_STREQ(game.programDir, dir_.programDir().c_str());
    EXPECT_EQ(game.gameMode, ATTRACT);
    EXPECT_EQ(game.lastKey, 0);
    EXPECT_EQ(game.displayFrame.cells[FRAME_ROWS - 1][FRAME_STRIDE - 1], 0);
    EXPECT_TRUE(frame_->session().signs().size() > 0);
    frame_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get(), 20000));
    EXPECT_EQ(frame_->playfield()->size(), QSize(CLIENT_WIDTH, CLIENT_HEIGHT));
    EXPECT_EQ(frame_->windowTitle(), QStringLiteral("Marshdash"));
    EXPECT_FALSE(frame_->windowIcon().isNull());
    const QList<QSize> iconSizes = frame_->windowIcon().availableSizes();
    EXPECT_TRUE(iconSizes.contains(QSize(32, 32)));
    EXPECT_TRUE(iconSizes.contains(QSize(16, 16)));
    EXPECT_TRUE(frame_->findChildren<QToolBar*>().isEmpty());
    EXPECT_TRUE(frame_->gameStatusBar()->isVisible());
    // The link looks at its connection once per tick, on its own thread.
    EXPECT_TRUE(spinUntil([&] {
        frame_->session().loop().step();
        return frame_->gameStatusBar()->signText() == QStringLiteral("sign connected");
    }));
}

TEST_F(MainFrameTest, StepTicksThenSendsThenRepaints) {
    open();
    frame_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get(), 20000));
    Playfield* field = frame_->playfield();
    const uint32_t paintsBefore = field->paintCount();

    frame_->session().loop().step();
    EXPECT_EQ(field->paintCount(), paintsBefore);   // repaint requested, not yet done

    // The packet carries the frame the tick has just built.
    const std::vector<uint8_t> packet = sign_.receive(FRAME_PACKET_SIZE);
    ASSERT_EQ(packet.size(), static_cast<size_t>(FRAME_PACKET_SIZE));
    const GameState& game = frame_->session().game();
    for (int r = 0; r < FRAME_ROWS; ++r) {
        EXPECT_EQ(
            std::memcmp(packet.data() + FRAME_HEADER_SIZE + r * VISIBLE_COLUMNS, visibleRow(game, r), VISIBLE_COLUMNS),
            0)
            << "row " << r;
    }
    EXPECT_NE(std::memcmp(visibleRow(game, 1), "                    ", VISIBLE_COLUMNS), 0);

    EXPECT_TRUE(spinUntil([&] { return field->paintCount() > paintsBefore; }));
}

struct MenuItem {
    QString text;   // empty: a separator
    QKeySequence shortcut;
};

TEST_F(MainFrameTest, MenusHoldTheirTextsAndShortcuts) {
    open();
    const struct {
        QMenu* menu;
        QString title;
        std::vector<MenuItem> items;
    } menus[] = {
        {frame_->fileMenu(),
         "&File",
         {{"&New\tCtrl+N", QKeySequence("Ctrl+N")},
          {"&High Scores...", QKeySequence("Ctrl+H")},
          {"", {}},
          {"E&xit", QKeySequence("Ctrl+Q")}}},
        {frame_->viewMenu(),
         "&View",
         {{"&Actual Size", QKeySequence("Ctrl+0")},
          {"Zoom &In", QKeySequence("Ctrl++")},
          {"Zoom &Out", QKeySequence("Ctrl+-")},
          {"", {}},
          {"&Full Screen", QKeySequence("F11")},
          {"", {}},
          {"&Status Bar", {}}}},
        {frame_->optionsMenu(),
         "&Options",
         {{"&Pause", QKeySequence("Ctrl+P")},
          {"", {}},
          {"&Sound", QKeySequence("Ctrl+M")},
          {"&Volume", {}},
          {"", {}},
          {"Si&gns...", {}},
          {"&Keys...", {}}}},
        {frame_->helpMenu(), "&Help", {{"&How to Play", QKeySequence("F1")}, {"", {}}, {"&About Marshdash...", {}}}},
    };
    const QList<QAction*> bar = frame_->menuBar()->actions();
    ASSERT_EQ(bar.size(), 4);
    for (size_t m = 0; m < 4; ++m) {
        const auto& expected = menus[m];
        EXPECT_EQ(bar[m]->menu(), expected.menu);
        EXPECT_EQ(expected.menu->title(), expected.title);
        const QList<QAction*> actions = expected.menu->actions();
        ASSERT_EQ(actions.size(), static_cast<qsizetype>(expected.items.size()));
        for (size_t i = 0; i < expected.items.size(); ++i) {
            const MenuItem& item = expected.items[i];
            EXPECT_EQ(actions[i]->isSeparator(), item.text.isEmpty());
            if (item.text.isEmpty()) continue;
            EXPECT_EQ(actions[i]->text(), item.text);
            EXPECT_EQ(actions[i]->shortcut(), item.shortcut) << item.text.toStdString();
        }
    }
    QMenu* volume = frame_->optionsMenu()->actions()[3]->menu();
    ASSERT_NE(volume, nullptr);
    QStringList levels;
    for (QAction* a : volume->actions()) levels << a->text();
    EXPECT_EQ(levels, QStringList({"&25 %", "&50 %", "&75 %", "&100 %"}));
    EXPECT_TRUE(volume->actions()[3]->isChecked());
}

TEST_F(MainFrameTest, F10OpensTheFileMenu) {
    open();
    frame_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get(), 20000));
    frame_->session().game().lastKey = 0x26;
    QKeyEvent f10(QEvent::KeyPress, Qt::Key_F10, Qt::NoModifier);
    QCoreApplication::sendEvent(frame_->playfield(), &f10);
    EXPECT_TRUE(spinUntil([this] { return frame_->fileMenu()->isVisible(); }));
    EXPECT_EQ(frame_->session().game().lastKey, 0x26);
    frame_->fileMenu()->hide();
}

// A menu closing over a frame that stands still (the all-done screen after
// F10) has the playfield painted again, so that what was under the menu
// shows the frame the sign was sent, not what the menu left there.
TEST_F(MainFrameTest, AClosingMenuHasTheStillFrameRepainted) {
    open(100000);
    showActive();
    GameState& game = frame_->session().game();
    game.gameMode = ALL_DONE;
    game.score = 100;
    game.stateTick = frame_->session().host().clock().now();
    frame_->session().loop().step();
    // The step's frame, once the sign's link has sent it.
    test::Bytes bytes;
    const std::string allDone = " ALL DONE !!        ";
    const auto lastRowZero = [&] {
        const auto cut = test::cutPackets(bytes);
        return cut.cells.empty() ? std::string()
                                 : std::string(cut.cells.back().begin(), cut.cells.back().begin() + VISIBLE_COLUMNS);
    };
    spinUntil([&] {
        test::readSome(sign_.clientFd, bytes, 0);
        return lastRowZero() == allDone;
    });
    const auto sent = test::cutPackets(bytes);
    ASSERT_FALSE(sent.cells.empty());
    const test::Bytes lastSent = sent.cells.back();
    EXPECT_EQ(std::string(lastSent.begin(), lastSent.begin() + VISIBLE_COLUMNS), " ALL DONE !!        ");
    QKeyEvent f10(QEvent::KeyPress, Qt::Key_F10, Qt::NoModifier);
    QCoreApplication::sendEvent(frame_->playfield(), &f10);
    ASSERT_TRUE(spinUntil([&] { return frame_->fileMenu()->isVisible(); }));
    const uint32_t paints = frame_->playfield()->paintCount();
    frame_->fileMenu()->hide();
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame_->playfield()->paintCount() > paints; }, 2000));
    for (int r = 0; r < FRAME_ROWS; ++r) {
        EXPECT_EQ(test::Bytes(visibleRow(game, r), visibleRow(game, r) + VISIBLE_COLUMNS),
                  test::Bytes(lastSent.begin() + r * VISIBLE_COLUMNS, lastSent.begin() + (r + 1) * VISIBLE_COLUMNS));
    }
}

TEST_F(MainFrameTest, AltAloneSelectsTheMenuBar) {
    open();
    frame_->show();
    frame_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get(), 20000));
    frame_->session().game().lastKey = 0x26;
    for (QEvent::Type type : {QEvent::ShortcutOverride, QEvent::KeyPress}) {
        QKeyEvent alt(type, Qt::Key_Alt, Qt::AltModifier);
        QCoreApplication::sendEvent(frame_->playfield(), &alt);
    }
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(frame_->playfield(), &release);
    spinUntil([this] { return frame_->menuBar()->activeAction() == frame_->fileMenu()->menuAction(); });
    EXPECT_EQ(frame_->menuBar()->activeAction(), frame_->fileMenu()->menuAction());
    EXPECT_EQ(frame_->session().game().lastKey, 0x26);
}

// File, New and Ctrl+N start a game; during one they ask first, and Return
// confirms. Ctrl+Q exits.
TEST_F(MainFrameTest, NewAsksOnlyDuringAGameAndReturnConfirms) {
    open(100000);
    showActive();
    GameState& game = frame_->session().game();
    frame_->fileMenu()->actions()[0]->trigger();
    EXPECT_EQ(game.gameMode, PLAYING);
    EXPECT_EQ(game.lastKey, 0);
    const struct {
        GameMode mode;
        bool asks;
    } cases[] = {{PLAYING, true},  {DIED, true},       {HOME_REACHED, true},
                 {ATTRACT, false}, {GAME_OVER, false}, {ALL_DONE, false}};
    for (const auto& c : cases) {
        for (const Qt::Key answer : {Qt::Key_Escape, Qt::Key_Return}) {
            showActive();   // again, after the question took the focus
            game.gameMode = c.mode;
            game.score = 500;
            game.lives = 1;
            bool asked = false;
            if (c.asks) {
                whenModal([&asked, answer](QWidget* dialog) {
                    asked = true;
                    QTest::keyClick(dialog, answer);
                });
            }
            key(Qt::Key_N, Qt::ControlModifier);
            EXPECT_EQ(asked, c.asks) << c.mode;
            const bool started = !c.asks || answer == Qt::Key_Return;
            EXPECT_EQ(game.gameMode, started ? PLAYING : c.mode) << c.mode;
            EXPECT_EQ(game.score, started ? 0 : 500) << c.mode;
            EXPECT_EQ(game.lives, started ? 3 : 1) << c.mode;
            EXPECT_NE(game.lastKey, 0x4E) << c.mode;   // the N never reaches the game
        }
    }
    EXPECT_EQ(closes_, 0);
    game.gameMode = ATTRACT;
    key(Qt::Key_Q, Qt::ControlModifier);
    spinUntil([this] { return closes_ > 0; });
    EXPECT_EQ(closes_, 1);
    EXPECT_FALSE(frame_->isVisible());
}

TEST_F(MainFrameTest, ExitSavesTheHighScoreAndClosesTheLinkOnce) {
    open();
    frame_->show();
    frame_->session().game().highScore = 1234;
    frame_->fileMenu()->actions()[3]->trigger();
    EXPECT_EQ(closes_, 0);   // posted, not yet handled
    spinUntil([this] { return closes_ > 0; });

    EXPECT_EQ(closes_, 1);
    EXPECT_FALSE(frame_->isVisible());
    EXPECT_EQ(frame_->session().signs().size(), 0u);
    EXPECT_TRUE(sign_.peerClosed());
    const std::string saved = dir_.read("Settings.ini");
    EXPECT_EQ(saved, settingsFor(sign_.port) + "[Other]\nKeep=this\n[GameInfo]\nHighScore=1234\n");

    // A second close request finds the work done.
    frame_->session().game().highScore = 99;
    frame_->close();
    QCoreApplication::processEvents();   // what the step or close posted
    EXPECT_EQ(closes_, 1);
    EXPECT_EQ(dir_.read("Settings.ini"), saved);
}

// SIGTERM, SIGINT and SIGHUP close the window as a close request does.
TEST_F(MainFrameTest, StopSignalsCloseTheWindowAndSaveTheHighScore) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        StopSignals stop;
        if (sign_.clientFd >= 0) close(sign_.clientFd);
        sign_.clientFd = -1;
        open();
        frame_->show();
        stop.closeOnSignal(frame_.get());
        frame_->session().game().highScore = 100 + signal;
        ASSERT_EQ(raise(signal), 0);
        spinUntil([this] { return closes_ > 0; });
        EXPECT_EQ(closes_, 1) << signal;
        EXPECT_NE(dir_.read("Settings.ini").find("HighScore=" + std::to_string(100 + signal)), std::string::npos);
        frame_.reset();
        closes_ = 0;
    }
}

// The About box holds a game in progress (see the pause tests) but not the
// attract screen: it goes on ticking, and the sign gets every tick's packet.
TEST_F(MainFrameTest, AttractScreenRunsBehindTheAboutBox) {
    open(10);
    frame_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get(), 20000));
    sign_.receive(1 << 20, 50);   // what was sent before the box
    bool sawBox = false;
    size_t bytesBehindBox = 0;
    GameMode modeBehindBox = PLAYING;
    QTimer::singleShot(300, [&] {
        bytesBehindBox = sign_.receive(10 * FRAME_PACKET_SIZE, 500).size();
        modeBehindBox = frame_->session().game().gameMode;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* about = qobject_cast<AboutDialog*>(w); about != nullptr && about->isVisible()) {
                sawBox = true;
                about->reject();
            }
        }
    });
    frame_->helpMenu()->actions()[2]->trigger();   // returns when the box has ended
    EXPECT_TRUE(sawBox);
    EXPECT_EQ(modeBehindBox, ATTRACT);
    EXPECT_EQ(bytesBehindBox, 10u * FRAME_PACKET_SIZE);   // a packet every tick
    EXPECT_TRUE(frame_->isVisible());
}

}   // namespace
