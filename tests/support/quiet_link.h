#pragma once
// A sign link whose state lines are kept instead of printed. For tests that
// link the terminal library.

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "terminal/sign_link.h"

namespace marshdash::test {

template <class Link>
struct Quiet {
    template <class... Args>
    explicit Quiet(Args&&... args) : link(std::forward<Args>(args)...) {
        link.setReporter([this](const std::string& line) { lines.push_back(line); });
    }
    // Runs the link (sending `frame` when given, else the check alone) until
    // the state is reached or the time is up.
    bool reach(LinkState wanted, int timeoutMs, const DisplayFrame* frame = nullptr) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (link.state() != wanted && std::chrono::steady_clock::now() < deadline) {
            if (frame != nullptr) {
                link.sendFrame(*frame);
            } else {
                link.checkConnection();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return link.state() == wanted;
    }
    Link link;
    std::vector<std::string> lines;
};

}   // namespace marshdash::test
