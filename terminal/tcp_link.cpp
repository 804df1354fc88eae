#include "terminal/tcp_link.h"

#include <linux/sockios.h>
#include <linux/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "terminal/address.h"
#include "terminal/name_lookup.h"

// Older headers lack it; older kernels refuse it, harmlessly.
#ifndef TCP_RTO_MAX_MS
#define TCP_RTO_MAX_MS 44
#endif

namespace marshdash {

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left until the deadline, rounded up so a wait never ends early; 0 when passed.
int msUntil(Clock::time_point deadline) {
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return 0;
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return ms > 60000 ? 60000 : static_cast<int>(ms);
}

}   // namespace

TcpLink::TcpLink(LinkLimits limits) : limits_(limits) {}

TcpLink::~TcpLink() { closeLink(); }

void TcpLink::openLink(const char* hostText, int32_t portSetting) {
    closeLink();   // the link holds at most one connection
    host_ = hostText != nullptr ? hostText : "";
    port_ = portOf(portSetting);
    startHealing(hostPortText(host_.c_str(), port_));
}

Attempt TcpLink::attempt() {
    in_addr address{};
    const Attempt found = finder_.start(host_, address);
    return found.outcome == Attempt::Outcome::REACHED ? startConnect(address) : found;
}

Attempt TcpLink::startConnect(const in_addr& address) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return Attempt::failed("not answering (" + errorText(errno) + ")");
    // A small send buffer keeps old frames from piling up in the kernel; each
    // packet is one send, so there is nothing for Nagle's delay to join.
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &limits_.sendBuffer, sizeof limits_.sendBuffer);
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // A quiet connection is probed, so a sign gone without a word is noticed
    // even with nothing to send (see judgeReading() for one with bytes waiting).
    setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &KEEPALIVE_IDLE_S, sizeof KEEPALIVE_IDLE_S);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &KEEPALIVE_INTERVAL_S, sizeof KEEPALIVE_INTERVAL_S);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &KEEPALIVE_COUNT, sizeof KEEPALIVE_COUNT);
    const int probePause = static_cast<int>(PROBE_PAUSE_MOST.count());
    setsockopt(fd, IPPROTO_TCP, TCP_RTO_MAX_MS, &probePause, sizeof probePause);

    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port_);
    peer.sin_addr = address;
    socketHandle_ = fd;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0) return connected();
    if (errno != EINPROGRESS && errno != EINTR) return Attempt::failed("not answering (" + errorText(errno) + ")");
    connectDeadline_ = Clock::now() + CONNECT_BUDGET;
    return Attempt::underWay();
}

Attempt TcpLink::carryOn() {
    if (finder_.busy()) {
        in_addr address{};
        const Attempt found = finder_.carryOn(address);
        return found.outcome == Attempt::Outcome::REACHED ? startConnect(address) : found;
    }
    pollfd p{socketHandle_, POLLOUT, 0};
    if (poll(&p, 1, 0) == 1) {
        int error = 0;
        socklen_t length = sizeof error;
        if (getsockopt(socketHandle_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
        return error == 0 ? connected() : Attempt::failed("not answering (" + errorText(error) + ")");
    }
    if (Clock::now() >= connectDeadline_) return Attempt::failed("not answering (no answer)");
    return Attempt::underWay();
}

Attempt TcpLink::connected() {
    restStart_ = restEnd_ = 0;   // a new connection starts with a whole packet
    behind_ = false;
    unsentMost_ = 0;
    takenSeen_ = 0;
    takenAt_ = Clock::now();
    return Attempt::reached();
}

void TcpLink::watch() {
    drainIncoming();
    if (reached()) judgeReading(Clock::now());
}

void TcpLink::drainIncoming() {
    // Whatever the sign says is thrown away; a bounded amount per tick.
    uint8_t buffer[4096];
    for (int i = 0; i < 16; ++i) {
        const ssize_t n = recv(socketHandle_, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) continue;
        if (n == 0) {
            lost("closed by the sign");
        } else if (errno == EINTR) {
            continue;
        } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
            lost(errorText(errno));
        }
        return;
    }
}

void TcpLink::judgeReading(Clock::time_point now) {
    // The kernel's own user timeout would end the connection of a sign that is
    // alive but not reading (its window stays shut while it answers every
    // probe), and the time since the last acknowledgement grows with the
    // kernel's pauses between probes; so the link judges for itself.
    tcp_info info{};
    socklen_t length = sizeof info;
    if (getsockopt(socketHandle_, IPPROTO_TCP, TCP_INFO, &info, &length) != 0) return;
    int waiting = 0;
    const bool bytesWaiting = info.tcpi_unacked > 0 || (ioctl(socketHandle_, SIOCOUTQ, &waiting) == 0 && waiting > 0);
    const std::string seconds = std::to_string(ACK_TIMEOUT.count() / 1000) + " s";
    if (!bytesWaiting || info.tcpi_bytes_acked != takenSeen_) {
        takenSeen_ = info.tcpi_bytes_acked;
        takenAt_ = now;
        readingAgain();
        return;
    }
    // Gone: data sent and never acknowledged, or two window probes in a row
    // unanswered, with nothing heard from the sign for ACK_TIMEOUT. A sign
    // that answers its probes resets the kernel's count of them.
    const bool unanswered = info.tcpi_unacked > 0 || info.tcpi_probes >= 2;
    if (unanswered && info.tcpi_last_ack_recv >= static_cast<uint32_t>(ACK_TIMEOUT.count())) {
        lost("no answer for " + seconds);
        return;
    }
    if (now - takenAt_ >= ACK_TIMEOUT) notReading("nothing taken for " + seconds + ", but it answers");
}

void TcpLink::transmit(const DisplayFrame& frame) {
    const Clock::time_point start = Clock::now();
    // A sign that is behind gets no more waiting until it catches up: an unfinished
    // packet's rest goes as far as the socket takes it at once, and only then may a
    // new packet start.
    if (restStart_ < restEnd_) {
        int32_t sent = 0;
        if (!push(rest_ + restStart_, restEnd_ - restStart_, sent, false, start)) return;
        restStart_ += sent;
        unsentMost_ += sent;
        if (restStart_ < restEnd_) return;   // this frame is dropped whole
    }

    // Queue behind at most one unsent packet; a fuller queue means the sign is behind.
    // The socket is asked only when what was sent since it last answered could
    // have filled the queue, so a sign that keeps up costs every other tick a call.
    if (unsentMost_ > limits_.queueLimit) {
        int unsent = 0;
        if (ioctl(socketHandle_, SIOCOUTQNSD, &unsent) == 0) unsentMost_ = unsent;
        if (unsentMost_ > limits_.queueLimit) {
            behind_ = true;
            return;
        }
    }

    uint8_t packet[FRAME_PACKET_SIZE];
    buildPacket(frame, packet);
    int32_t sent = 0;
    if (!push(packet, FRAME_PACKET_SIZE, sent, !behind_, start + FRAME_SEND_BUDGET)) return;
    unsentMost_ += sent;
    behind_ = sent < FRAME_PACKET_SIZE;
    if (sent == 0 || sent == FRAME_PACKET_SIZE) return;   // not started: dropped whole; or done
    std::memcpy(rest_, packet, FRAME_PACKET_SIZE);
    restStart_ = sent;
    restEnd_ = FRAME_PACKET_SIZE;
}

bool TcpLink::push(const uint8_t* bytes, int32_t length, int32_t& sent, bool mayWait, Clock::time_point deadline) {
    while (sent < length) {
        const ssize_t n =
            send(socketHandle_, bytes + sent, static_cast<size_t>(length - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<int32_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!mayWait) return true;
            pollfd p{socketHandle_, POLLOUT, 0};
            const int wait = msUntil(deadline);
            if (wait == 0) return true;
            if (poll(&p, 1, wait) < 0 && errno != EINTR) return true;
            continue;
        }
        const int error = n < 0 ? errno : EPIPE;
        // A sign that closed its end shows as a broken pipe here; its end of stream says so.
        uint8_t byte = 0;
        const bool ended = error == EPIPE && recv(socketHandle_, &byte, 1, MSG_DONTWAIT | MSG_PEEK) == 0;
        lost(ended ? "closed by the sign" : errorText(error));
        return false;
    }
    return true;
}

void TcpLink::letGo() {
    finder_.cancel();
    restStart_ = restEnd_ = 0;
    if (socketHandle_ < 0) return;
    // Unread bytes from the sign would turn the close into a reset that drops
    // what is still queued for it.
    uint8_t buffer[4096];
    for (int i = 0; i < 16 && recv(socketHandle_, buffer, sizeof buffer, MSG_DONTWAIT) > 0; ++i) {
    }
    shutdown(socketHandle_, SHUT_RDWR);
    close(socketHandle_);
    socketHandle_ = -1;
}

}   // namespace marshdash
