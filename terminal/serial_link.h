#pragma once
// A serial LED sign: a USB adapter, an RS-232 port or a pseudo-terminal,
// healing as every link does (terminal/sign_link.h). The same promises as
// the TCP link: whole packets only, at most one packet
// waiting behind the one on the line, a frame the line cannot take at once
// skipped, and an unplugged port looked for again under its path (a
// /dev/serial/by-id link followed anew each time).

#include <chrono>
#include <cstdint>
#include <string>

#include "terminal/packet.h"
#include "terminal/sign_config.h"
#include "terminal/serial_line.h"
#include "terminal/sign_link.h"

namespace marshdash {

class SerialLink : public SignLink {
public:
    SerialLink();   // reports on standard error
    ~SerialLink() override;   // closes the port if still open

    // Opens the port at once when it is there, else keeps looking; never
    // waits. The sign is named by the path as given.
    void openLink(const std::string& device, const SerialLine& line);

private:
    Attempt attempt() override;
    void transmit(const DisplayFrame& frame) override;
    // What the sign said is thrown away; a port that hung up is lost.
    void watch() override;
    void letGo() override;

    // Opens and sets up the port; on failure says why in `why` and returns -1.
    int openPort(std::string& why) const;
    // Writes what the port takes at once; false when the port is gone.
    bool push(const uint8_t* bytes, int32_t length, int32_t& sent);

    std::string device_;
    SerialLine line_;
    Clock::duration packetTime_{};   // one packet's time on the wire

    int fd_ = -1;
    Clock::time_point lineFree_{};   // when the bytes written so far have left, at the line's rate

    uint8_t rest_[FRAME_PACKET_SIZE] = {};
    int32_t restStart_ = 0;
    int32_t restEnd_ = 0;
};

}   // namespace marshdash
