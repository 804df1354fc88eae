#include "terminal/serial_link.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "terminal/serial_line.h"

namespace marshdash {

namespace {

using Clock = std::chrono::steady_clock;

// The group whose members may open the port ("dialout" on Debian); the path's own when it has one.
std::string portGroup(const std::string& device) {
    struct stat info {};
    if (stat(device.c_str(), &info) != 0 || info.st_gid == 0) return "dialout";
    std::vector<char> buffer(4096);
    group entry{};
    group* found = nullptr;
    if (getgrgid_r(info.st_gid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
        return "dialout";
    }
    return found->gr_name;
}

bool unplugged(int error) { return error == EIO || error == ENXIO || error == ENODEV || error == EPIPE; }

// /dev/tty stands for whichever terminal the program runs in, never a sign's port.
bool ownTerminal(const std::string& device) {
    struct stat info {};
    return stat(device.c_str(), &info) == 0 && S_ISCHR(info.st_mode) && info.st_rdev == makedev(5, 0);
}

// Gives up the exclusive hold before closing: the kernel keeps it on the port
// past the last close (a pseudo-terminal's, while its other end is open), and
// every later opener but root would find the port busy.
void closeHeld(int fd) {
    ioctl(fd, TIOCNXCL);
    close(fd);   // also lets go of the lock
}

}   // namespace

SerialLink::SerialLink() = default;

SerialLink::~SerialLink() { closeLink(); }

void SerialLink::openLink(const std::string& device, const SerialLine& line) {
    closeLink();
    device_ = device;
    line_ = line;
    // Start bit, data bits, parity bit, stop bits: one character's bits on the wire.
    const int64_t bits = 1 + line.dataBits + (line.parity == Parity::NONE ? 0 : 1) + line.stopBits;
    const int64_t baud = std::max<int64_t>(line.baud, 1);
    packetTime_ = std::chrono::duration_cast<Clock::duration>(
        std::chrono::microseconds(FRAME_PACKET_SIZE * bits * 1000000 / baud));
    startHealing(device);
}

int SerialLink::openPort(std::string& why) const {
    if (!serialBaudOffered(line_.baud)) {
        why = "cannot run at " + std::to_string(line_.baud) + " baud";
        return -1;
    }
    if (ownTerminal(device_)) {
        why = "is not a serial port (it stands for the program's own terminal)";
        return -1;
    }
    // The path is opened anew each time, so a by-id link that now points to
    // another ttyUSB is followed.
    const int fd = open(device_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == EACCES || error == EPERM) {
            const std::string group = portGroup(device_);
            why = "permission denied; add your user to the " + group + " group (sudo adduser $USER " + group +
                  ") and log in again";
        } else if (error == ENOENT) {
            why = "not found (unplugged?)";
        } else if (error == EBUSY) {
            why = "busy (another program has it open)";
        } else {
            why = "cannot be opened (" + errorText(error) + ")";
        }
        return -1;
    }
    auto fail = [&](const std::string& text) {
        closeHeld(fd);
        why = text;
        return -1;
    };
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) return fail("is not a serial port");
    // TIOCEXCL keeps other programs out but not root; the lock keeps out
    // every program that locks the port, root's too.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) return fail("busy (another program has it open)");
    if (ioctl(fd, TIOCEXCL) != 0) return fail("cannot be held alone (" + errorText(errno) + ")");

    applyLineSettings(line_, tio);
    if (tcsetattr(fd, TCSANOW, &tio) != 0) return fail("refuses its line settings (" + errorText(errno) + ")");
    tcflush(fd, TCIOFLUSH);
    return fd;
}

Attempt SerialLink::attempt() {
    std::string why;
    fd_ = openPort(why);
    if (fd_ < 0) return Attempt::failed(why);
    restStart_ = restEnd_ = 0;
    lineFree_ = Clock::now();
    return Attempt::reached();
}

void SerialLink::watch() {
    // Now and then: what the sign said is thrown away, and a port that hung
    // up (an adapter pulled out) is noticed even between frames.
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 0) != 1) return;
    if ((p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
        lost("unplugged or hung up");
        return;
    }
    uint8_t buffer[512];
    for (int i = 0; i < 16; ++i) {
        const ssize_t n = read(fd_, buffer, sizeof buffer);
        if (n > 0) continue;
        if (n < 0 && unplugged(errno)) lost("unplugged or hung up");
        return;
    }
}

void SerialLink::transmit(const DisplayFrame& frame) {
    // An unfinished packet goes first; until it is done no new one starts.
    if (restStart_ < restEnd_) {
        int32_t sent = 0;
        if (!push(rest_ + restStart_, restEnd_ - restStart_, sent)) return;
        restStart_ += sent;
        if (restStart_ < restEnd_) return;
    }
    // At most one packet waits behind the one on the wire: judged by the
    // line's own rate (a pseudo-terminal or an adapter's chip buffer tells
    // the kernel nothing) and by what the driver says it still holds.
    const Clock::time_point now = Clock::now();
    if (lineFree_ > now + packetTime_) return;
    int queued = 0;
    if (ioctl(fd_, TIOCOUTQ, &queued) == 0 && queued > FRAME_PACKET_SIZE) return;

    uint8_t packet[FRAME_PACKET_SIZE];
    buildPacket(frame, packet);
    int32_t sent = 0;
    if (!push(packet, FRAME_PACKET_SIZE, sent) || sent == 0) return;   // not taken: dropped whole
    lineFree_ = std::max(lineFree_, now) + packetTime_;
    if (sent == FRAME_PACKET_SIZE) return;
    std::memcpy(rest_, packet, FRAME_PACKET_SIZE);
    restStart_ = sent;
    restEnd_ = FRAME_PACKET_SIZE;
}

bool SerialLink::push(const uint8_t* bytes, int32_t length, int32_t& sent) {
    while (sent < length) {
        const ssize_t n = write(fd_, bytes + sent, static_cast<size_t>(length - sent));
        if (n > 0) {
            sent += static_cast<int32_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        const int error = n < 0 ? errno : EIO;
        lost(unplugged(error) ? "unplugged or hung up" : errorText(error));
        return false;
    }
    return true;
}

void SerialLink::letGo() {
    restStart_ = restEnd_ = 0;
    if (fd_ < 0) return;
    // Bytes still waiting for the line are dropped, so closing never waits.
    tcflush(fd_, TCOFLUSH);
    closeHeld(fd_);
    fd_ = -1;
}

}   // namespace marshdash
