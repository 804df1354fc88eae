#pragma once
// The simulator's serial side: it reads a serial port (a real one, or a new
// pseudo-terminal whose other end the game opens as its sign) exactly as it
// reads a TCP connection. A line that hangs up or goes away is waited for and
// opened again.

#include <string>

#include "sign/game_source.h"
#include "sign/sign_options.h"

namespace marshdash {

class SerialInput : public GameSource {
public:
    SerialInput() = default;
    SerialInput(const SerialInput&) = delete;
    SerialInput& operator=(const SerialInput&) = delete;
    ~SerialInput() override;

    // Opens the port, or makes the pseudo-terminal; prints why not and returns false.
    bool open(const char* program, const SerialOptions& options);
    // What to wait on and read; -1 while the port is away.
    int handle() const override { return away_ ? -1 : fd_; }
    // Reads the bytes into `feed`; at the line's end waits for it to come back.
    void ready(FrameFeed& feed) override;
    // Called now and then: a port away (or the game's end) may be back.
    void idle() override { lookAgain(); }
    // "serial PATH", for the status line.
    std::string description() const override { return "serial " + path_; }
    bool gameByFrames() const override { return true; }

private:
    bool openDevice();
    // The other end hung up or the port went away: wait, then look again.
    void hungUp();
    void lookAgain();

    std::string program_;
    SerialOptions options_;
    std::string path_;   // the port, or the pseudo-terminal's end the game opens
    bool pty_ = false;
    bool away_ = false;
    int fd_ = -1;
};

}   // namespace marshdash
