#pragma once
// A whole window on the offscreen platform, its link aimed at a listener of
// our own, its settings in a scratch program directory.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <memory>
#include <string>

#include "app/main_frame.h"
#include "support.h"

namespace marshdash {

// A window whose settings point the link at a listener of our own.
class MainFrameTest : public testing::Test {
protected:
    void open(int updateSpeed = 300, const std::string& more = "", bool muted = false) {
        dir.write("Settings.ini", settingsFor(sign.port, updateSpeed) + "[Other]\nKeep=this\n" + more);
        frame = std::make_unique<MainFrame>(dir.program().c_str(), muted);
        ASSERT_TRUE(sign.acceptClient());
        QObject::connect(frame.get(), &MainFrame::closed, [this] { ++closes; });
    }

    // Shown and the active window, as a player's window is.
    void showActive() {
        frame->show();
        frame->activateWindow();
        QApplication::setActiveWindow(frame.get());
        spin(20);
    }

    void key(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(frame->playfield(), static_cast<Qt::Key>(qtKey), modifiers);
    }

    TempDir dir;
    Listener sign;
    std::unique_ptr<MainFrame> frame;
    int closes = 0;
};

}  // namespace marshdash
