#include "terminal/link.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace marshdash {

const uint8_t FRAME_HEADER[5] = {0x0F, 0x20, 0x0E, 0x02, 0x20};
const uint8_t FRAME_TRAILER[3] = {0x03, 0x09, 0x00};

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left until the deadline, rounded up so a wait never ends early; 0 when passed.
int msUntil(Clock::time_point deadline) {
    auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return 0;
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return ms > 60000 ? 60000 : static_cast<int>(ms);
}

// Waits until the socket can take bytes (or has an error to report), at most until the deadline.
bool waitWritable(int fd, Clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, POLLOUT, 0};
        int r = poll(&p, 1, msUntil(deadline));
        if (r > 0) return true;
        if (r == 0) return false;
        if (errno != EINTR) return false;
    }
}

// Dotted IPv4 text, or else the first IPv4 address the resolver gives for the name.
bool resolveIPv4(const char* hostText, in_addr& out) {
    if (hostText == nullptr) return false;
    if (inet_pton(AF_INET, hostText, &out) == 1) return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(hostText, nullptr, &hints, &found) != 0 || found == nullptr) return false;
    bool ok = false;
    for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
        if (a->ai_family == AF_INET && a->ai_addr != nullptr) {
            out = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr;
            ok = true;
            break;
        }
    }
    freeaddrinfo(found);
    return ok;
}

}  // namespace

TerminalLink::~TerminalLink() { closeLink(); }

void TerminalLink::openLink(const char* hostText, int32_t port) {
    closeLink();  // the link holds at most one socket

    // Non-blocking throughout: the connection attempt and the sends wait in poll with a bound.
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    socketHandle = fd;

    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<uint16_t>(static_cast<uint32_t>(port) & 0xFFFFu));
    if (!resolveIPv4(hostText, peer.sin_addr)) return;  // socket stays, never connected

    if (connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0) return;
    if (errno != EINPROGRESS && errno != EINTR) return;  // refused at once: sends will fail

    if (waitWritable(fd, Clock::now() + CONNECT_BUDGET)) {
        int err = 0;
        socklen_t len = sizeof err;
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);  // consumes a pending failure
        return;
    }
    // Still no answer: abandon the attempt so a late answer cannot revive the link.
    sockaddr unspec{};
    unspec.sa_family = AF_UNSPEC;
    (void)connect(fd, &unspec, sizeof unspec);
    shutdown(fd, SHUT_RDWR);
}

bool TerminalLink::sendAll(const uint8_t* bytes, int32_t length) {
    if (length <= 0) return true;
    if (socketHandle < 0 || bytes == nullptr) return false;

    // A piece sent on its own gets a budget of its own; inside a frame the pieces share one.
    Clock::time_point deadline = inFrame ? frameDeadline : Clock::now() + FRAME_SEND_BUDGET;
    int32_t sent = 0;
    while (sent < length) {
        ssize_t n = send(socketHandle, bytes + sent, static_cast<size_t>(length - sent),
                         MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<int32_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (msUntil(deadline) == 0 || !waitWritable(socketHandle, deadline)) return false;
            continue;
        }
        return false;
    }
    return true;
}

void TerminalLink::sendFrame(const DisplayFrame& frame) {
    if (socketHandle < 0) return;
    inFrame = true;
    frameDeadline = Clock::now() + FRAME_SEND_BUDGET;
    // Seven pieces; a failed one neither stops the others nor changes the link.
    sendAll(FRAME_HEADER, FRAME_HEADER_SIZE);
    for (int row = 0; row < FRAME_ROWS; ++row) sendAll(frame.cells[row], VISIBLE_COLUMNS);
    sendAll(FRAME_TRAILER, FRAME_TRAILER_SIZE);
    inFrame = false;
}

void TerminalLink::closeLink() {
    if (socketHandle < 0) return;
    shutdown(socketHandle, SHUT_RDWR);
    close(socketHandle);
    socketHandle = -1;
}

bool TerminalLink::isOpen() const { return socketHandle >= 0; }

}  // namespace marshdash
