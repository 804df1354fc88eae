#pragma once
// A loopback listener standing in for the LED sign, and the socket calls it is
// made of, for tests that handle the descriptors themselves.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/wait_until.h"

namespace marshdash::test {

using Clock = std::chrono::steady_clock;

inline long msSince(Clock::time_point start) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// A listening socket on 127.0.0.1; port 0 picks a free one. -1 on failure.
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

// A client connected to 127.0.0.1:port, or -1 when the connection fails.
inline int connectTo(uint16_t port) {
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(s);
        return -1;
    }
    return s;
}

// One row of the kernel's table of IPv4 TCP sockets: the ends as the table
// prints them ("0100007F:1F90"), the state, the send and receive queues.
struct TcpRow {
    std::string local, remote, state;
    long sendQueue = 0;
    long receiveQueue = 0;
};

inline std::vector<TcpRow> tcpTable() {
    std::vector<TcpRow> rows;
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);   // the column heads
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, queues;
        TcpRow row;
        fields >> slot >> row.local >> row.remote >> row.state >> queues;
        if (queues.size() < 17) continue;
        row.sendQueue = std::strtol(queues.substr(0, 8).c_str(), nullptr, 16);
        row.receiveQueue = std::strtol(queues.c_str() + 9, nullptr, 16);
        rows.push_back(row);
    }
    return rows;
}

// An IPv4 socket address as the table prints it.
inline std::string tcpTableAddress(const sockaddr_in& a) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X:%04X", a.sin_addr.s_addr, ntohs(a.sin_port));
    return text;
}

// The connections waiting in the accept queue of the listener on
// 127.0.0.1:port, as the kernel's table of TCP sockets has it; -1 when
// nothing listens there.
inline int acceptQueueLength(uint16_t port) {
    sockaddr_in a{};
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    const std::string wanted = tcpTableAddress(a);
    for (const TcpRow& row : tcpTable()) {
        // A listener's receive queue is its accept queue.
        if (row.local == wanted && row.state == "0A") return static_cast<int>(row.receiveQueue);
    }
    return -1;
}

// Whether the program at the other end of the loopback connection `fd` has
// read every byte sent on it: all of them acknowledged (so they reached its
// socket) and none left unread there.
inline bool readByPeer(int fd) {
    sockaddr_in mine{}, theirs{};
    socklen_t length = sizeof mine;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&mine), &length) != 0) return false;
    length = sizeof theirs;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&theirs), &length) != 0) return false;
    const std::string me = tcpTableAddress(mine), peer = tcpTableAddress(theirs);
    bool acknowledged = false, read = false;
    for (const TcpRow& row : tcpTable()) {
        if (row.local == me && row.remote == peer) acknowledged = row.sendQueue == 0;
        if (row.local == peer && row.remote == me) read = row.receiveQueue == 0;
    }
    return acknowledged && read;
}

// Connections that fill a listener's accept queue (listen with backlog 0, so
// one queued fills it), so that a further attempt there gets no answer;
// returns once one is queued, or after a generous deadline. Close them when
// done.
inline std::vector<int> fillAcceptQueue(uint16_t port) {
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        (void)connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);   // non-blocking: in progress
        fillers.push_back(s);
    }
    waitUntil([port] { return acceptQueueLength(port) >= 1; });
    return fillers;
}

// The next connection on the listening socket, or -1 when none comes in time.
inline int acceptWithin(int listenFd, int timeoutMs) {
    pollfd p{listenFd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) != 1) return -1;
    return accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
}

// Reads what is there within the time; false at end of stream or on an error.
inline bool readSome(int fd, std::vector<uint8_t>& into, int timeoutMs, size_t most = 65536) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) != 1) return true;
    uint8_t buffer[65536];
    const ssize_t n = recv(fd, buffer, std::min(most, sizeof buffer), MSG_DONTWAIT);
    if (n > 0) into.insert(into.end(), buffer, buffer + n);
    return n > 0 || (n < 0 && (errno == EAGAIN || errno == EINTR));
}

// Everything until the peer closes, or until nothing comes for quietMs.
inline void readToEnd(int fd, std::vector<uint8_t>& into, int quietMs = 1000) {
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

// Listens on 127.0.0.1 at a free port and keeps the one client it accepts;
// both sockets are closed with it.
struct Listener {
    int listenFd = -1;
    int clientFd = -1;
    uint16_t port = 0;   // 0 when it could not listen

    explicit Listener(int backlog = 4, int receiveBuffer = 0) {
        listenFd = listenOn(port, backlog, receiveBuffer);
        if (listenFd < 0) port = 0;
    }
    ~Listener() {
        if (clientFd >= 0) close(clientFd);
        if (listenFd >= 0) close(listenFd);
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    // Takes the next connection as the client, replacing one taken before.
    bool acceptClient(int timeoutMs = 2000) {
        if (clientFd >= 0) close(clientFd);
        clientFd = acceptWithin(listenFd, timeoutMs);
        return clientFd >= 0;
    }

    // Up to `count` bytes, waiting at most timeoutMs; fewer at end of stream.
    std::vector<uint8_t> receive(size_t count, int timeoutMs = 2000) {
        std::vector<uint8_t> bytes;
        const auto start = Clock::now();
        while (bytes.size() < count && msSince(start) < timeoutMs) {
            const int wait = static_cast<int>(std::min<long>(50, timeoutMs - msSince(start)));
            if (!readSome(clientFd, bytes, std::max(wait, 0), count - bytes.size())) break;
        }
        return bytes;
    }

    // Everything until the client closes, or until nothing comes for quietMs.
    std::vector<uint8_t> receiveToEnd(int quietMs = 1000) {
        std::vector<uint8_t> bytes;
        readToEnd(clientFd, bytes, quietMs);
        return bytes;
    }

    // The peer has closed its end within the time (bytes on the way are
    // skipped: whatever has come is read at least once, however late the call).
    bool peerClosed(int timeoutMs = 2000) {
        const auto start = Clock::now();
        do {
            pollfd p{clientFd, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            uint8_t buffer[512];
            const ssize_t n = recv(clientFd, buffer, sizeof buffer, 0);
            if (n == 0) return true;
            if (n < 0) return false;
        } while (msSince(start) < timeoutMs);
        return false;
    }
};

}   // namespace marshdash::test
