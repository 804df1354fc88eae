#pragma once
// The simulator's serial side: it reads a serial port (a real one, or a new
// pseudo-terminal whose other end the game opens as its sign) exactly as it
// reads a TCP connection.

#include <string>
#include <vector>

#include "cli/options.h"
#include "terminal/sign_config.h"

namespace marshdash {

struct SerialOptions {
    std::string device;   // empty: TCP; "pty": a new pseudo-terminal
    SerialLine line;
};

// The serial options (--serial, --baud, --format, --flow), storing into `into`.
std::vector<cli::Option> serialOptions(SerialOptions& into);

class SerialInput {
public:
    SerialInput() = default;
    SerialInput(const SerialInput&) = delete;
    SerialInput& operator=(const SerialInput&) = delete;
    ~SerialInput();

    // Opens the port, or makes the pseudo-terminal; prints why not and returns false.
    bool open(const char* program, const SerialOptions& options);
    // What to wait on and read; -1 while the port is away.
    int handle() const { return away_ ? -1 : fd_; }
    // "serial PATH", for the status line.
    std::string description() const { return "serial " + path_; }
    // The other end hung up or the port went away: wait, then look again.
    void hungUp();
    // Called now and then while away: the port (or the game's end) may be back.
    void lookAgain();

private:
    bool openDevice();

    std::string program_;
    SerialOptions options_;
    std::string path_;   // the port, or the pseudo-terminal's end the game opens
    bool pty_ = false;
    bool away_ = false;
    int fd_ = -1;
};

}   // namespace marshdash
