#pragma once
// One sign's link and how it heals: the first attempt, connected, lost,
// tried again after FIRST_RETRY doubling up to LONGEST_RETRY, or given up
// for good when the sign can never be reached as configured. Every kind of
// sign (TCP, serial, pixel matrix) is this one state machine with its own
// small steps plugged in: start an attempt, carry one on, send a frame,
// watch a live connection now and then, let go. The state lines are worded
// here, one per change, naming the sign. Nothing here ever holds up a tick
// for long.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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
    GIVEN_UP,   // can never be reached as configured (no glyphs to draw with); not tried again
};

// What one step towards the sign came to.
struct Attempt {
    enum class Outcome : uint8_t {
        UNDER_WAY,   // still going: asked again at the next check
        REACHED,   // the sign takes frames from now on
        FAILED,   // tried again after a pause
        IMPOSSIBLE,   // given up for good
    };
    Outcome outcome = Outcome::UNDER_WAY;
    std::string why;   // FAILED, IMPOSSIBLE: what the state line says after the sign's name

    static Attempt underWay() { return {}; }
    static Attempt reached() { return {Outcome::REACHED, {}}; }
    static Attempt failed(std::string why) { return {Outcome::FAILED, std::move(why)}; }
    static Attempt impossible(std::string why) { return {Outcome::IMPOSSIBLE, std::move(why)}; }
};

class SignLink {
public:
    // Receives one line per change of state, such as "sign 10.0.0.7:2001 connected".
    using Reporter = std::function<void(const std::string& line)>;

    SignLink(const SignLink&) = delete;
    SignLink& operator=(const SignLink&) = delete;
    // A kind's own destructor calls closeLink(): by the time this one runs,
    // the kind's letGo is gone.
    virtual ~SignLink() = default;

    // Once per tick: checks the link, then sends the frame to a connected sign.
    void sendFrame(const DisplayFrame& frame);
    // The check alone: attempts and their pauses, a live connection watched.
    void checkConnection();
    // Lets go of the sign; no line. The link may be opened again.
    void closeLink();

    LinkState state() const { return state_; }
    bool isOpen() const { return state_ != LinkState::CLOSED; }   // opened and not yet closed
    // How the state lines name the sign: "HOST:PORT", "/dev/ttyUSB0", "matrix HOST:PORT".
    const std::string& signName() const { return name_; }
    void setReporter(Reporter reporter) { report_ = std::move(reporter); }

protected:
    using Clock = std::chrono::steady_clock;

    SignLink();   // reports on standard error

    // For a kind's openLink, once it has closed the link and taken its
    // settings: heals towards the sign named `name`, its first attempt at once.
    void startHealing(std::string name);
    // For a kind's transmit and watch: the connection is gone; tried again after FIRST_RETRY.
    void lost(const std::string& why);
    // For a kind's watch: the sign takes nothing though it answers, or takes again.
    void notReading(const std::string& why);
    void readingAgain();
    bool reached() const { return state_ == LinkState::CONNECTED || state_ == LinkState::NOT_READING; }

private:
    enum class Step : uint8_t { IDLE, WAITING, TRYING, REACHED };

    // The kind's own steps, called by the healing only.
    // Starts reaching the sign.
    virtual Attempt attempt() = 0;
    // An attempt that was under way, asked again; only kinds that leave one under way need it.
    virtual Attempt carryOn() { return Attempt::failed("not answering"); }
    // One frame to the reached sign; never waits long.
    virtual void transmit(const DisplayFrame& frame) = 0;
    // Every DRAIN_INTERVAL while reached: what the sign said, whether it went away.
    virtual void watch() {}
    // Closes whatever an attempt or a connection holds; never waits.
    virtual void letGo() = 0;

    void settle(const Attempt& result, Clock::time_point now);
    void retryAfter(Clock::time_point now);
    // The one rule for the lines: one per change of state; while retrying,
    // one more for each reason not yet said since it started retrying (a
    // port plugged in that now refuses the user, say), never one per attempt.
    void enter(LinkState next, const std::string& line);

    Reporter report_;
    std::string name_;
    LinkState state_ = LinkState::CLOSED;
    Step step_ = Step::IDLE;
    Clock::time_point nextAttempt_{};
    Clock::duration retryDelay_ = FIRST_RETRY;
    Clock::time_point nextWatch_{};
    std::vector<std::string> said_;   // the lines said since the state last changed
};

// The text of an errno value for a state line, lower case.
std::string errorText(int error);
// The default reporter: "marshdash: LINE" on standard error.
void reportOnStandardError(const std::string& line);

}   // namespace marshdash
