#pragma once
// The sign simulator as a child process with its stdout and stderr on pipes,
// what --plain prints for a frame, and sending to it. A test that includes
// it links marshdash_cp437.

#include <fcntl.h>
#include <sys/socket.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cp437/cp437.h"
#include "tests/support/listener.h"
#include "tests/support/packets.h"
#include "tests/support/wait_until.h"

extern char** environ;

namespace marshdash::test {

// What --plain prints for a frame: five rows of 20 glyphs.
inline std::string plainText(const Bytes& cells) {
    std::string out;
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 20; ++c) out += cp437ToUtf8(cells[r * 20 + c]);
        out += '\n';
    }
    return out;
}

inline void sendBytes(int s, const Bytes& b) {
    size_t done = 0;
    while (done < b.size()) {
        ssize_t n = send(s, b.data() + done, b.size() - done, MSG_NOSIGNAL);
        ASSERT_GT(n, 0);
        done += static_cast<size_t>(n);
    }
}

class SignProcess {
public:
    static constexpr int WAIT_MS = 10000;

    SignProcess(const char* program, std::vector<std::string> args) {
        int out[2], err[2];
        EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
        EXPECT_EQ(pipe2(err, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
        args.insert(args.begin(), program);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        EXPECT_EQ(posix_spawn(&pid_, program, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        close(err[1]);
        outFd_ = out[0];
        errFd_ = err[0];
    }
    ~SignProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(outFd_);
        close(errFd_);
    }
    SignProcess(const SignProcess&) = delete;
    SignProcess& operator=(const SignProcess&) = delete;

    // The port of the first stderr line holding `what` ("listening on ", "web view at "), or 0.
    uint16_t portAfter(const std::string& what) {
        auto start = Clock::now();
        for (;;) {
            auto at = errText.find(what);
            auto end = at == std::string::npos ? at : errText.find('\n', at);
            if (end != std::string::npos) {
                std::string line = errText.substr(at, end - at);
                auto colon = line.rfind(':');
                return static_cast<uint16_t>(std::stoi(line.substr(colon + 1)));
            }
            if (!readSome(errFd_, errText, start)) return 0;
        }
    }
    uint16_t listeningPort() { return portAfter("listening on "); }
    // The first line on stderr.
    std::string firstLine() {
        auto start = Clock::now();
        while (errText.find('\n') == std::string::npos && readSome(errFd_, errText, start)) {
        }
        return errText.substr(0, errText.find('\n') + 1);
    }

    // Reads stdout until it holds at least `size` bytes or the time is up.
    bool waitForOutput(size_t size) {
        auto start = Clock::now();
        while (outText.size() < size && readSome(outFd_, outText, start)) {
        }
        return outText.size() >= size;
    }
    uint16_t webPort() { return portAfter("web view at "); }

    // Takes in what stdout holds so far without waiting.
    void collectOutput() {
        char buf[4096];
        for (pollfd p{outFd_, POLLIN, 0}; poll(&p, 1, 0) == 1;) {
            ssize_t n = read(outFd_, buf, sizeof buf);
            if (n <= 0) break;
            outText.append(buf, static_cast<size_t>(n));
        }
    }

    // Waits for the exit and collects all output; the exit code, or -1 when it does not end in time.
    int finish() {
        auto start = Clock::now();
        while (readSome(outFd_, outText, start)) {
        }
        while (readSome(errFd_, errText, start)) {
        }
        int status = 0;
        const int left = std::max(0, WAIT_MS - static_cast<int>(msSince(start)));
        if (!waitUntil([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, left)) return -1;
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    void signal(int sig) { kill(pid_, sig); }
    pid_t pid() const { return pid_; }

    std::string outText;
    std::string errText;

private:
    // Appends what the pipe has; false at its end or when the time is up.
    static bool readSome(int fd, std::string& into, Clock::time_point start) {
        int left = WAIT_MS - static_cast<int>(msSince(start));
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, left) != 1) return false;
        char buf[4096];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) return false;
        into.append(buf, static_cast<size_t>(n));
        return true;
    }

    pid_t pid_ = -1;
    int outFd_ = -1;
    int errFd_ = -1;
};

}   // namespace marshdash::test
