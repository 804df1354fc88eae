#pragma once
// The TCP link to the LED sign. Every frame goes out as one whole packet or
// not at all; a lost or missing sign is looked for again in the background.
// Nothing here ever holds up a tick for long or reports a failure to the game.

#include <netinet/in.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "game/state.h"
#include "terminal/packet.h"

namespace marshdash {

struct NameLookup;

// How long a connection attempt may wait for an answer, in the background.
constexpr std::chrono::milliseconds CONNECT_BUDGET{3000};
// How long one frame may wait for the sign to take its packet.
constexpr std::chrono::milliseconds FRAME_SEND_BUDGET{250};
// Pauses between connection attempts: the first, then doubling up to the last.
constexpr std::chrono::milliseconds FIRST_RETRY{1000};
constexpr std::chrono::milliseconds LONGEST_RETRY{5000};

// What the window may show about the sign.
enum class LinkState : uint8_t {
    CLOSED,   // not opened, or closed: no sign
    CONNECTING,   // the first attempt since opening is under way
    CONNECTED,   // a live connection takes the frames
    RETRYING,   // refused, unanswered, not found or lost; tried again in the background
};

struct LinkLimits {
    // A new packet is dropped while more unsent bytes than this wait in the socket.
    int32_t queueLimit = FRAME_PACKET_SIZE;
    // Asked of the kernel for the socket's send buffer.
    int32_t sendBuffer = 4096;
};

class TerminalLink {
public:
    // Receives one line per change of state, such as "sign 10.0.0.7:2001 connected".
    using Reporter = std::function<void(const std::string& line)>;

    explicit TerminalLink(LinkLimits limits = {});   // reports on standard error
    TerminalLink(const TerminalLink&) = delete;
    TerminalLink& operator=(const TerminalLink&) = delete;
    ~TerminalLink();   // closes the link if still open

    // Starts the first connection attempt and returns at once.
    void openLink(const char* hostText, int32_t port);
    // Once per tick: checks the connection, then sends the frame's packet.
    void sendFrame(const DisplayFrame& frame);
    // The connection check alone: attempts, answers, a closed or chatty sign.
    void checkConnection();
    void closeLink();

    bool isOpen() const { return linkState_ != LinkState::CLOSED; }   // opened and not yet closed
    LinkState state() const { return linkState_; }
    const std::string& signName() const { return name_; }   // "HOST:PORT"
    void setReporter(Reporter reporter) { report_ = std::move(reporter); }

private:
    using Clock = std::chrono::steady_clock;
    enum class Step : uint8_t { IDLE, WAITING, RESOLVING, CONNECTING, CONNECTED };

    void startAttempt(Clock::time_point now);
    void startConnect(const in_addr& address, Clock::time_point now);
    void attemptFailed(const std::string& what, Clock::time_point now);
    void connected();
    void lost(const std::string& why);
    void drainIncoming();
    void sendPacket(const DisplayFrame& frame);
    // Sends from `bytes` until done, an error, or (when waiting) the deadline; false on an error.
    bool push(const uint8_t* bytes, int32_t length, int32_t& sent, bool mayWait, Clock::time_point deadline);
    void closeSocket();
    void setState(LinkState next, const std::string& line);

    LinkLimits limits_;
    Reporter report_;
    std::string host_;
    uint16_t port_ = 0;
    std::string name_;
    in_addr numericAddress_{};
    bool numeric_ = false;

    Step step_ = Step::IDLE;
    LinkState linkState_ = LinkState::CLOSED;
    int socketHandle_ = -1;
    std::shared_ptr<NameLookup> lookup_;   // shared with the look-up's thread
    Clock::time_point nextAttempt_{};
    Clock::time_point connectDeadline_{};
    Clock::duration retryDelay_ = FIRST_RETRY;

    // The unsent end of a packet the socket took only part of.
    uint8_t rest_[FRAME_PACKET_SIZE] = {};
    int32_t restStart_ = 0;
    int32_t restEnd_ = 0;
    // A frame ran out of its budget and the sign has not taken a whole packet since.
    bool behind_ = false;
};

}   // namespace marshdash
