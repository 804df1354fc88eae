#pragma once
// Helpers of the window tests: a scratch program directory, a loopback
// listener standing in for the sign, and a host with a clock of our own.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/host.h"

struct ProgramDir {
    std::string path;   // ends with '/'

    ProgramDir() {
        std::string pattern = "/tmp/marshdash-window-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) path = pattern + "/";
    }
    ~ProgramDir() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
    ProgramDir(const ProgramDir&) = delete;
    ProgramDir& operator=(const ProgramDir&) = delete;

    std::string program() const { return path + "marshdash"; }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(path + name, std::ios::binary) << text;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(path + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

// Listens on 127.0.0.1 at a free port; accepts one client.
struct Listener {
    int listenFd = -1;
    int clientFd = -1;
    int port = 0;

    Listener() {
        listenFd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (bind(listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            listen(listenFd, 1) == 0 &&
            getsockname(listenFd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
            port = ntohs(addr.sin_port);
        }
    }
    ~Listener() {
        if (clientFd >= 0) close(clientFd);
        if (listenFd >= 0) close(listenFd);
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    bool acceptClient(int timeoutMs = 2000) {
        pollfd p{listenFd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0) return false;
        clientFd = accept(listenFd, nullptr, nullptr);
        return clientFd >= 0;
    }

    // Up to `count` bytes, waiting at most timeoutMs; fewer at end of stream.
    std::vector<uint8_t> receive(size_t count, int timeoutMs = 2000) {
        std::vector<uint8_t> bytes;
        QElapsedTimer clock;
        clock.start();
        while (bytes.size() < count && clock.elapsed() < timeoutMs) {
            pollfd p{clientFd, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            uint8_t buffer[512];
            const size_t want = std::min(sizeof buffer, count - bytes.size());
            const ssize_t n = recv(clientFd, buffer, want, 0);
            if (n <= 0) break;
            bytes.insert(bytes.end(), buffer, buffer + n);
        }
        return bytes;
    }

    // The peer has closed its end (bytes still on the way are skipped).
    bool peerClosed(int timeoutMs = 2000) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            pollfd p{clientFd, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            uint8_t buffer[512];
            const ssize_t n = recv(clientFd, buffer, sizeof buffer, 0);
            if (n == 0) return true;
            if (n < 0) return false;
        }
        return false;
    }
};

inline std::string settingsFor(int port, int updateSpeed = 300) {
    return "[Settings]\nIPAddress=127.0.0.1\nIPPort=" + std::to_string(port) +
           "\nUpdateSpeed=" + std::to_string(updateSpeed) + "\n";
}

// Processes events for a while.
inline void spin(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        usleep(1000);
    }
}

struct FakeHost : marshdash::Host {
    uint32_t now = 1000;
    std::vector<std::string> cues;

    uint32_t tickCount() override { return now; }
    void playSound(const char* cueFile) override { cues.emplace_back(cueFile); }
    uint32_t calendarSeconds() override { return 0; }
    uint32_t lastMessageCursorPos() override { return 0; }
    marshdash::LocalTime localTime() override { return {1, 0, 0}; }
};
