#pragma once
// Loopback stand-ins for the LED sign, and checks of the byte stream they get.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "terminal/packet.h"

namespace marshdash::testing_support {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

// Header and trailer as the sign expects them on the wire.
inline const Bytes WIRE_HEADER = {0x0F, 0x20, 0x0E, 0x02, 0x20};
inline const Bytes WIRE_TRAILER = {0x03, 0x09, 0x00};
constexpr size_t PACKET = 108;

inline long msSince(Clock::time_point start) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// A listening socket on 127.0.0.1; port 0 picks a free one.
inline int listenOn(uint16_t& port, int backlog = 4, int receiveBuffer = 0) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (receiveBuffer > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, backlog) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        close(fd);
        return -1;
    }
    port = ntohs(a.sin_port);
    return fd;
}

// A port at which nothing listens any more.
inline uint16_t closedPort() {
    uint16_t port = 0;
    close(listenOn(port));
    return port;
}

// Connections that fill a listener's accept queue (listen with backlog 0), so that
// a further attempt there gets no answer. Close them when done.
inline std::vector<int> fillAcceptQueue(uint16_t port) {
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        fillers.push_back(s);
    }
    usleep(100 * 1000);   // the handshakes settle
    return fillers;
}

// The next connection on the listening socket, or -1 when none comes in time.
inline int acceptWithin(int listenFd, int timeoutMs) {
    pollfd p{listenFd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) != 1) return -1;
    return accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
}

// Reads what is there within the time; false at end of stream or on an error.
inline bool readSome(int fd, Bytes& into, int timeoutMs, size_t most = 65536) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) != 1) return true;
    uint8_t buffer[65536];
    const ssize_t n = recv(fd, buffer, std::min(most, sizeof buffer), MSG_DONTWAIT);
    if (n > 0) into.insert(into.end(), buffer, buffer + n);
    return n > 0 || (n < 0 && (errno == EAGAIN || errno == EINTR));
}

// Everything until the peer closes, or until nothing comes for quietMs.
inline void readToEnd(int fd, Bytes& into, int quietMs = 1000) {
    for (;;) {
        const size_t before = into.size();
        if (!readSome(fd, into, quietMs)) return;
        if (into.size() == before) return;
    }
}

// Closes with a reset instead of an orderly end.
inline void resetConnection(int fd) {
    linger hard{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    close(fd);
}

// How a stream falls apart into packets. `whole` holds when every packet sits
// in its 108 bytes with header and trailer in place, at most an unfinished last one
// after it.
struct PacketCut {
    bool whole = true;
    size_t packets = 0;
    size_t tail = 0;         // bytes of an unfinished last packet
    std::string why;
    std::vector<Bytes> cells;
};

inline PacketCut cutPackets(const Bytes& stream) {
    PacketCut cut;
    size_t at = 0;
    for (; at + PACKET <= stream.size(); at += PACKET) {
        if (!std::equal(WIRE_HEADER.begin(), WIRE_HEADER.end(), stream.begin() + at) ||
            !std::equal(WIRE_TRAILER.begin(), WIRE_TRAILER.end(), stream.begin() + at + PACKET - 3)) {
            cut.whole = false;
            cut.why = "packet " + std::to_string(cut.packets) + " at byte " + std::to_string(at) + " is torn";
            return cut;
        }
        cut.cells.emplace_back(stream.begin() + at + 5, stream.begin() + at + 105);
        ++cut.packets;
    }
    cut.tail = stream.size() - at;
    for (size_t i = 0; i < cut.tail; ++i) {
        const uint8_t b = stream[at + i];
        const bool fits = i < 5 ? b == WIRE_HEADER[i] : i < 105 || b == WIRE_TRAILER[i - 105];
        if (!fits) {
            cut.whole = false;
            cut.why = "the unfinished last packet is torn";
        }
    }
    return cut;
}

}  // namespace marshdash::testing_support
