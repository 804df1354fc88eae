#pragma once
// The TCP link to the LED sign and the frame packet sent on it.

#include <chrono>
#include <cstdint>

#include "game/state.h"

namespace marshdash {

// A packet is FRAME_HEADER, the 100 visible cells row by row, FRAME_TRAILER.
extern const uint8_t FRAME_HEADER[5];
extern const uint8_t FRAME_TRAILER[3];
constexpr int FRAME_HEADER_SIZE = 5;
constexpr int FRAME_TRAILER_SIZE = 3;
constexpr int FRAME_CELL_COUNT = FRAME_ROWS * VISIBLE_COLUMNS;
constexpr int FRAME_PACKET_SIZE = FRAME_HEADER_SIZE + FRAME_CELL_COUNT + FRAME_TRAILER_SIZE;

// Bounds on the link's waits: the connection attempt, and the sends of one
// frame. Looking up a host name (anything but a dotted address) comes before
// the attempt and has no bound of its own: the resolver's timeouts apply.
constexpr std::chrono::milliseconds CONNECT_BUDGET{3000};
constexpr std::chrono::milliseconds FRAME_SEND_BUDGET{250};

// Fire-and-forget client: one connection attempt, sends only, nothing reported.
class TerminalLink {
public:
    TerminalLink() = default;
    TerminalLink(const TerminalLink&) = delete;
    TerminalLink& operator=(const TerminalLink&) = delete;
    ~TerminalLink();                                   // closes the link if still open

    void openLink(const char* hostText, int32_t port);
    bool sendAll(const uint8_t* bytes, int32_t length);
    void sendFrame(const DisplayFrame& frame);
    void closeLink();
    bool isOpen() const;                               // a socket is held (connected or not)

private:
    using Clock = std::chrono::steady_clock;

    int socketHandle = -1;
    bool inFrame = false;                              // sendAll shares the frame's budget
    Clock::time_point frameDeadline{};
};

}  // namespace marshdash
