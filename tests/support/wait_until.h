#pragma once
// Waiting outside an event loop for the condition a test checks: the one
// poll the tests share, so none waits for a fixed time. (Inside an event
// loop, spinUntil in window.h does the same while processing events.)

#include <chrono>
#include <thread>

namespace marshdash::test {

// Looks until `done` holds, for at most `timeoutMs`, calling `between`
// before each look after the first (a link's check, a frame to send);
// whether it held.
template <typename Done, typename Between>
bool waitUntil(Done done, Between between, int timeoutMs = 20000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        between();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

template <typename Done>
bool waitUntil(Done done, int timeoutMs = 20000) {
    return waitUntil(
        done, [] {}, timeoutMs);
}

}   // namespace marshdash::test
