#include "sign/serial_input.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "terminal/serial_line.h"

namespace marshdash {

bool isSerialOption(const std::string& name) {
    return name == "--serial" || name == "--baud" || name == "--format" || name == "--flow";
}

bool setSerialOption(const char* program, const std::string& name, const std::string& value, SerialOptions& into) {
    if (name == "--serial") {
        if (value.empty()) {
            std::fprintf(stderr, "%s: --serial needs a device path or 'pty'\n", program);
            return false;
        }
        into.device = value;
        return true;
    }
    if (name == "--baud") {
        char* end = nullptr;
        errno = 0;
        const long baud = std::strtol(value.c_str(), &end, 10);
        if (value.empty() || *end != '\0' || errno != 0 || baud < 1 || baud > 4000000 ||
            !serialBaudOffered(static_cast<int32_t>(baud))) {
            std::fprintf(stderr, "%s: --baud needs a rate a serial port offers (such as 9600), not '%s'\n", program,
                         value.c_str());
            return false;
        }
        into.line.baud = static_cast<int32_t>(baud);
        return true;
    }
    if (name == "--format") {
        if (parseLineFormat(value, into.line)) return true;
        std::fprintf(stderr, "%s: --format needs data bits, parity and stop bits such as 8N1, not '%s'\n", program,
                     value.c_str());
        return false;
    }
    if (parseFlowControl(value, into.line.flow)) return true;
    std::fprintf(stderr, "%s: --flow needs none, rtscts or xonxoff, not '%s'\n", program, value.c_str());
    return false;
}

const char* serialUsage() {
    return "  --serial PATH       read a serial port instead of listening on TCP; 'pty' makes\n"
           "                      a pseudo-terminal and prints the path for the game's sign\n"
           "  --baud N            the port's rate (default 9600)\n"
           "  --format 8N1        data bits, parity (N, E, O) and stop bits (default 8N1)\n"
           "  --flow MODE         none, rtscts or xonxoff (default none)\n";
}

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
