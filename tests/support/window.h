#pragma once
// For tests that run the window: a Settings.ini aiming the link at a port,
// and events processed for a while or until a condition holds.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <chrono>
#include <string>
#include <thread>

namespace marshdash::test {

inline std::string settingsFor(int port, int updateSpeed = 300, const std::string& host = "127.0.0.1") {
    return "[Settings]\nIPAddress=" + host + "\nIPPort=" + std::to_string(port) +
           "\nUpdateSpeed=" + std::to_string(updateSpeed) + "\n";
}

// Processes events for a while.
inline void spin(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Processes events until `done` holds, for at most `timeoutMs`; whether it held.
template <typename Done>
inline bool spinUntil(Done done, int timeoutMs = 20000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() >= timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}   // namespace marshdash::test
