#pragma once
// A TCP sign, healing as every link does (terminal/sign_link.h). Every frame
// goes out as one whole packet or not at all; a sign gone without a word is
// told from one that only stopped reading. Nothing here ever holds up a tick
// for long or reports a failure to the game.

#include <netinet/in.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "game/state.h"
#include "terminal/packet.h"
#include "terminal/name_lookup.h"
#include "terminal/sign_link.h"

namespace marshdash {

// How long a connection attempt may wait for an answer, in the background.
constexpr std::chrono::milliseconds CONNECT_BUDGET{3000};
// How long one frame may wait for the sign to take its packet.
constexpr std::chrono::milliseconds FRAME_SEND_BUDGET{250};
// A sign that takes nothing this long while bytes wait for it is not reading;
// one that answers nothing this long, neither data nor window probes, is gone.
constexpr std::chrono::milliseconds ACK_TIMEOUT{10000};
// The longest pause the kernel may leave between its probes of a sign's shut
// window (and between resends), so a sign gone while it was not reading is
// noticed as soon as one that was reading. Kernels before 6.15 keep their own
// backoff, up to two minutes.
constexpr std::chrono::milliseconds PROBE_PAUSE_MOST{2000};
// Keepalive probes on a quiet connection: after this idle time, this often, this many.
constexpr int KEEPALIVE_IDLE_S = 3;
constexpr int KEEPALIVE_INTERVAL_S = 1;
constexpr int KEEPALIVE_COUNT = 5;

struct LinkLimits {
    // A new packet is dropped while more unsent bytes than this wait in the socket.
    int32_t queueLimit = FRAME_PACKET_SIZE;
    // Asked of the kernel for the socket's send buffer.
    int32_t sendBuffer = 4096;
};

class TcpLink : public SignLink {
public:
    explicit TcpLink(LinkLimits limits = {});   // reports on standard error
    ~TcpLink() override;   // closes the link if still open

    // Starts the first connection attempt and returns at once; the sign is named "HOST:PORT".
    void openLink(const char* hostText, int32_t port);

private:
    Attempt attempt() override;
    // The look-up, then the connection under way.
    Attempt carryOn() override;
    void transmit(const DisplayFrame& frame) override;
    // What the sign said, whether it closed, whether it still takes what waits for it.
    void watch() override;
    void letGo() override;

    Attempt startConnect(const in_addr& address);
    Attempt connected();
    void drainIncoming();
    // From the kernel's view of the connection: whether the sign takes what
    // waits for it, is only not reading (its window shut, its probes
    // answered), or is gone (nothing answered for ACK_TIMEOUT).
    void judgeReading(Clock::time_point now);
    // Sends from `bytes` until done, an error, or (when waiting) the deadline; false on an error.
    bool push(const uint8_t* bytes, int32_t length, int32_t& sent, bool mayWait, Clock::time_point deadline);

    LinkLimits limits_;
    std::string host_;
    uint16_t port_ = 0;

    AddressFinder finder_;
    int socketHandle_ = -1;
    Clock::time_point connectDeadline_{};

    // The unsent end of a packet the socket took only part of.
    uint8_t rest_[FRAME_PACKET_SIZE] = {};
    int32_t restStart_ = 0;
    int32_t restEnd_ = 0;
    // A frame ran out of its budget and the sign has not taken a whole packet since.
    bool behind_ = false;
    // The most bytes that can wait unsent: the socket's last answer plus what was sent since.
    int64_t unsentMost_ = 0;
    // The sign's acknowledged bytes as last seen, and when they last grew (or nothing waited).
    uint64_t takenSeen_ = 0;
    Clock::time_point takenAt_{};
};

}   // namespace marshdash
