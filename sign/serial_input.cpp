#include "sign/serial_input.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "sign/frame_feed.h"
#include "terminal/serial_line.h"

namespace marshdash {

SerialInput::~SerialInput() {
    if (fd_ >= 0) close(fd_);
}

bool SerialInput::open(const char* program, const SerialOptions& options) {
    program_ = program;
    options_ = options;
    if (options.device != "pty") {
        path_ = options.device;
        if (!openDevice()) {
            std::fprintf(stderr, "%s: cannot open %s: %s\n", program, path_.c_str(), std::strerror(errno));
            return false;
        }
        std::fprintf(stderr, "%s: reading serial port %s (%d %s, flow %s)\n", program, path_.c_str(),
                     static_cast<int>(options.line.baud), lineFormatText(options.line).c_str(),
                     flowControlText(options.line.flow));
        return true;
    }
    // The game sets its end's line; this end only reads.
    int gameEnd = -1;
    char name[128] = {};
    termios raw{};
    cfmakeraw(&raw);
    if (openpty(&fd_, &gameEnd, name, &raw, nullptr) != 0) {
        std::fprintf(stderr, "%s: cannot make a pseudo-terminal: %s\n", program, std::strerror(errno));
        return false;
    }
    close(gameEnd);
    fcntl(fd_, F_SETFD, FD_CLOEXEC);
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
    pty_ = true;
    path_ = name;
    std::fprintf(stderr, "%s: serial port for the game: %s\n", program, path_.c_str());
    return true;
}

bool SerialInput::openDevice() {
    fd_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return false;
    termios tio{};
    if (tcgetattr(fd_, &tio) == 0 && applyLineSettings(options_.line, tio)) tcsetattr(fd_, TCSANOW, &tio);
    return true;
}

void SerialInput::ready(FrameFeed& feed) {
    if (feed.read(fd_)) return;
    hungUp();
    feed.gameLeft();
}

void SerialInput::hungUp() {
    away_ = true;
    // A pseudo-terminal stays: the game opens its end again. A port that went
    // away is opened anew under its path.
    if (!pty_ && fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
}

void SerialInput::lookAgain() {
    if (!away_) return;
    if (pty_ || openDevice()) away_ = false;
}

}   // namespace marshdash
