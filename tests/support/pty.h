#pragma once
// A pseudo-terminal pair standing in for a serial port: the code under test
// opens the slave by its path, the test reads and writes the master.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace marshdash::test {

struct PtyPair {
    int master = -1;
    std::string path;   // the slave's, e.g. /dev/pts/7; empty when none could be made

    PtyPair() {
        int slave = -1;
        char name[128] = {};
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0) return;
        close(slave);   // the code under test opens it itself
        fcntl(master, F_SETFD, FD_CLOEXEC);
        path = name;
    }
    ~PtyPair() { hangUp(); }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    // Closes the master: the slave's holder sees the port hang up.
    void hangUp() {
        if (master >= 0) close(master);
        master = -1;
    }

    // What the master has within the time, appended; false once it hung up.
    bool readSome(std::vector<uint8_t>& into, int timeoutMs, size_t most = 65536) const {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) != 1) return true;
        uint8_t buffer[65536];
        const ssize_t n = read(master, buffer, most < sizeof buffer ? most : sizeof buffer);
        if (n > 0) into.insert(into.end(), buffer, buffer + n);
        return n > 0 || (n < 0 && (errno == EAGAIN || errno == EINTR));
    }

    // Up to `count` bytes, waiting at most timeoutMs in all.
    std::vector<uint8_t> receive(size_t count, int timeoutMs = 2000) const {
        std::vector<uint8_t> bytes;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (bytes.size() < count && std::chrono::steady_clock::now() < deadline) {
            if (!readSome(bytes, 20, count - bytes.size())) break;
        }
        return bytes;
    }
};

}   // namespace marshdash::test
