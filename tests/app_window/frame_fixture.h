#pragma once
// A whole window on the offscreen platform, its link aimed at a listener of
// our own, its settings in a scratch program directory.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "app/game_loop.h"
#include "app/main_frame.h"
#include "app/name_dialog.h"
#include "app/playfield.h"
#include "support.h"

namespace marshdash {

// Runs `answer` on the next modal dialog once it is up (checked from the
// event loop, so it works while a dialog's exec() runs).
inline void whenModal(std::function<void(QWidget*)> answer, int triesLeft = 2000) {
    QTimer::singleShot(5, [answer = std::move(answer), triesLeft]() mutable {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal->isVisible()) {
            answer(modal);
        } else if (triesLeft > 0) {
            whenModal(std::move(answer), triesLeft - 1);
        }
    });
}

// Runs `answer` on the window's New High Score dialog once it is up (it is
// not modal: the window's close still reaches the window).
inline void whenNameAsked(MainFrame& frame, std::function<void(NameDialog*)> answer, int triesLeft = 2000) {
    QTimer::singleShot(5, &frame, [&frame, answer = std::move(answer), triesLeft]() mutable {
        NameDialog* ask = frame.nameDialog();
        if (ask != nullptr && ask->isVisible()) {
            answer(ask);
        } else if (triesLeft > 0) {
            whenNameAsked(frame, std::move(answer), triesLeft - 1);
        }
    });
}

// Picks the item of `menu` that reads `text`, as a click on it would.
inline void choose(QMenu* menu, const QString& text) {
    for (QAction* item : menu->actions()) {
        if (item->text() == text) {
            item->trigger();
            return;
        }
    }
    ADD_FAILURE() << "no menu item " << text.toStdString();
}

// A window whose settings point the link at a listener of our own.
class MainFrameTest : public testing::Test {
protected:
    void open(int updateSpeed = 300, const std::string& more = "", bool muted = false) {
        dir_.write("Settings.ini", settingsFor(sign_.port, updateSpeed) + "[Other]\nKeep=this\n" + more);
        frame_ = std::make_unique<MainFrame>(filesIn(dir_), muted);
        ASSERT_TRUE(sign_.acceptClient());
        QObject::connect(frame_.get(), &MainFrame::closed, [this] { ++closes_; });
    }

    // Shown and the active window, as a player's window is.
    void showActive() {
        frame_->show();
        frame_->activateWindow();
        QApplication::setActiveWindow(frame_.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get(), 20000));
        ASSERT_TRUE(spinUntil([this] { return QApplication::activeWindow() == frame_.get(); }));
    }

    void key(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(frame_->playfield(), static_cast<Qt::Key>(qtKey), modifiers);
    }

    TempDir dir_;
    Listener sign_;
    std::unique_ptr<MainFrame> frame_;
    int closes_ = 0;
};

}   // namespace marshdash
