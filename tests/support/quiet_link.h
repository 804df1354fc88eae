#pragma once
// A sign link whose state lines are kept instead of printed. For tests that
// link the terminal library.

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "terminal/sign_link.h"
#include "tests/support/wait_until.h"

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
        return waitUntil([&] { return link.state() == wanted; },
                         [&] {
                             if (frame != nullptr) {
                                 link.sendFrame(*frame);
                             } else {
                                 link.checkConnection();
                             }
                         },
                         timeoutMs);
    }
    Link link;
    std::vector<std::string> lines;
};

// For a link whose attempts settle in the call that makes them (a port
// refused, no host to look up): sends `frame` until `retries` more attempts
// have surely been made, by the link's own rule on its own clock. An attempt
// is due a pause after the `now` of the one before, which was read before
// that call ended, so a call that starts a pause after it ended makes it,
// however late a busy machine lets the calls come. Call it right after
// openLink, whose first attempt counts as made.
inline void driveRetries(SignLink& link, int retries, const DisplayFrame& frame) {
    using Clock = std::chrono::steady_clock;
    Clock::time_point madeBy = Clock::now();   // the last attempt's `now` was no later
    Clock::duration pause = FIRST_RETRY;
    for (int made = 0; made < retries;) {
        const Clock::time_point began = Clock::now();
        link.sendFrame(frame);
        if (began >= madeBy + pause) {
            madeBy = Clock::now();
            pause = std::min<Clock::duration>(pause * 2, LONGEST_RETRY);
            ++made;
            continue;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}   // namespace marshdash::test
