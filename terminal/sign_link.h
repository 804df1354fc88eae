#pragma once
// What every kind of sign link offers the sign set: a frame per tick, a
// connection check, its state and its name. Each kind heals itself in the
// background and never holds up a tick for long.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "game/state.h"

namespace marshdash {

// Pauses between attempts to reach a sign: the first, then doubling up to the last.
constexpr std::chrono::milliseconds FIRST_RETRY{1000};
constexpr std::chrono::milliseconds LONGEST_RETRY{5000};
// How often a healthy link looks at what the sign said (or that it went away).
constexpr std::chrono::milliseconds DRAIN_INTERVAL{1000};

// What the window may show about a sign.
enum class LinkState : uint8_t {
    CLOSED,   // not opened, or closed: no sign
    CONNECTING,   // the first attempt since opening is under way
    CONNECTED,   // a live connection takes the frames
    NOT_READING,   // connected, but the sign has taken nothing for a while though it still answers
    RETRYING,   // refused, unanswered, not found or lost; tried again in the background
};

class SignLink {
public:
    // Receives one line per change of state, such as "sign 10.0.0.7:2001 connected".
    using Reporter = std::function<void(const std::string& line)>;

    SignLink() = default;
    SignLink(const SignLink&) = delete;
    SignLink& operator=(const SignLink&) = delete;
    virtual ~SignLink() = default;

    // Once per tick: checks the link, then sends the frame.
    virtual void sendFrame(const DisplayFrame& frame) = 0;
    // The check alone: attempts, answers, a lost sign.
    virtual void checkConnection() = 0;
    virtual void closeLink() = 0;

    virtual LinkState state() const = 0;
    bool isOpen() const { return state() != LinkState::CLOSED; }   // opened and not yet closed
    // How the state lines name the sign: "HOST:PORT", "/dev/ttyUSB0", "matrix HOST:PORT".
    virtual const std::string& signName() const = 0;
    virtual void setReporter(Reporter reporter) = 0;
};

// The text of an errno value for a state line, lower case.
std::string errorText(int error);
// The default reporter: "marshdash: LINE" on standard error.
void reportOnStandardError(const std::string& line);

}   // namespace marshdash
