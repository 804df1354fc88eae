/*
 * Runs the healing shared by every kind of sign. step_ decides what the next check does, while
 * state_ is what callers see and what decides whether a line is reported. startHealing() and
 * checkConnection() call the kind's attempt() or carryOn() and pass the result to settle(), which
 * sets the next step and reports through enter(). No lock guards these fields, so calls on one
 * link must not overlap.
 */
#include "terminal/sign_link.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace marshdash {

std::string errorText(int error) {
    if (error == ECONNRESET) return "connection reset";   // the C library's wording differs by version
    if (error == ECONNREFUSED) return "connection refused";
    std::string text = std::strerror(error);
    if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

void reportOnStandardError(const std::string& line) { std::fprintf(stderr, "marshdash: %s\n", line.c_str()); }

SignLink::SignLink() : report_(reportOnStandardError) {}

void SignLink::startHealing(std::string name) {
    name_ = std::move(name);
    retryDelay_ = FIRST_RETRY;
    state_ = LinkState::CONNECTING;
    said_.clear();
    // Set before attempt(), since an UNDER_WAY result leaves step_ alone and the next check must
    // then reach carryOn().
    step_ = Step::TRYING;
    settle(attempt(), Clock::now());
}

void SignLink::checkConnection() {
    switch (step_) {
    case Step::IDLE: return;
    case Step::WAITING: {
        const Clock::time_point now = Clock::now();
        if (now < nextAttempt_) return;
        step_ = Step::TRYING;
        settle(attempt(), now);
        return;
    }
    case Step::TRYING: settle(carryOn(), Clock::now()); return;
    case Step::REACHED: {
        // A healthy sign is asked nothing but to take its frames; what it
        // says, or that it went away, is looked at now and then.
        const Clock::time_point now = Clock::now();
        if (now < nextWatch_) return;
        nextWatch_ = now + DRAIN_INTERVAL;
        watch();
        return;
    }
    }
}

void SignLink::sendFrame(const DisplayFrame& frame) {
    checkConnection();
    // Asked only after the check, which may just have lost the sign or connected it; a fresh
    // connection gets this very frame.
    if (reached()) transmit(frame);   // a sign not reading too: it may start again
}

void SignLink::settle(const Attempt& result, Clock::time_point now) {
    switch (result.outcome) {
    case Attempt::Outcome::UNDER_WAY: return;
    case Attempt::Outcome::REACHED:
        step_ = Step::REACHED;
        retryDelay_ = FIRST_RETRY;
        nextWatch_ = now + DRAIN_INTERVAL;
        enter(LinkState::CONNECTED, "sign " + name_ + " connected");
        return;
    case Attempt::Outcome::FAILED:
        letGo();
        retryAfter(now);
        enter(LinkState::RETRYING, "sign " + name_ + " " + result.why + "; retrying");
        return;
    case Attempt::Outcome::IMPOSSIBLE:
        letGo();
        step_ = Step::IDLE;
        enter(LinkState::GIVEN_UP, "sign " + name_ + " " + result.why + "; not tried again");
        return;
    }
}

void SignLink::lost(const std::string& why) {
    letGo();
    retryDelay_ = FIRST_RETRY;
    retryAfter(Clock::now());
    enter(LinkState::RETRYING, "sign " + name_ + " lost (" + why + "); retrying");
}

void SignLink::retryAfter(Clock::time_point now) {
    step_ = Step::WAITING;
    nextAttempt_ = now + retryDelay_;
    // Doubled after use: pauses run 1000, 2000, 4000, then 5000 ms, as 8000 is capped. The
    // template argument is needed because the two durations differ in type.
    retryDelay_ = std::min<Clock::duration>(retryDelay_ * 2, LONGEST_RETRY);
}

void SignLink::notReading(const std::string& why) {
    // Only state_ changes; step_ stays REACHED, so watches go on and can call readingAgain().
    if (state_ == LinkState::CONNECTED) enter(LinkState::NOT_READING, "sign " + name_ + " not reading (" + why + ")");
}

void SignLink::readingAgain() {
    if (state_ == LinkState::NOT_READING) enter(LinkState::CONNECTED, "sign " + name_ + " reading again");
}

// While retrying, the reasons refused, unanswered, refused give two lines, the third being found
// in said_.
void SignLink::enter(LinkState next, const std::string& line) {
    if (next != state_) {
        said_.clear();
    } else if (next != LinkState::RETRYING || std::find(said_.begin(), said_.end(), line) != said_.end()) {
        return;
    }
    // Updated before the reporter runs, so a reporter reading state() sees the new one.
    state_ = next;
    said_.push_back(line);
    if (report_) report_(line);
}

void SignLink::closeLink() {
    letGo();
    step_ = Step::IDLE;
    state_ = LinkState::CLOSED;
    said_.clear();
}

}   // namespace marshdash
