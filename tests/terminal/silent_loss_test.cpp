// A TCP sign whose packets simply vanish (power cut, cable pulled: no FIN, no
// reset), then comes back; and one that stops reading, then vanishes. The sign lives in a network namespace of its own,
// joined to the link's by a virtual cable; pulling the cable is setting the
// sign's end down. Runs in a child process so the namespaces go with it.

#include <arpa/inet.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "terminal/tcp_link.h"
#include "tests/support/frames.h"
#include "tests/support/quiet_link.h"

#ifndef TCP_RTO_MAX_MS
#define TCP_RTO_MAX_MS 44
#endif

namespace marshdash {
namespace {

using namespace test;
using Clock = std::chrono::steady_clock;

constexpr int SKIP = 77;
constexpr const char* SIGN_ADDRESS = "10.201.0.2";
constexpr uint16_t SIGN_PORT = 2001;

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// The sign: in its own namespace, takes every connection and reads the
// newest while `reading`; `down` pulls its cable.
struct Sign {
    std::atomic<int> stage{0};   // 1 namespace made, 2 cable in, -1 failed
    std::atomic<bool> down{false};
    std::atomic<bool> reading{true};
    int receiveBuffer = 0;   // asked of the kernel when set
    std::atomic<bool> stop{false};
    std::atomic<int> connections{0};
    std::atomic<long> bytes{0};
    std::atomic<pid_t> tid{0};
    std::thread thread;

    void start() {
        thread = std::thread([this] {
            tid = gettid();
            if (unshare(CLONE_NEWNET) != 0) {
                stage = -1;
                return;
            }
            stage = 1;
            while (stage == 1) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (stage < 0 ||
                !run("ip link set lo up && ip addr add 10.201.0.2/24 dev mdsign && ip link set mdsign up")) {
                stage = -1;
                return;
            }
            serve();
        });
    }

    void serve() {
        const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(SIGN_PORT);
        inet_pton(AF_INET, SIGN_ADDRESS, &a.sin_addr);
        if (receiveBuffer > 0) setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        if (bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener, 4) != 0) {
            stage = -1;
            return;
        }
        stage = 3;
        int client = -1;
        bool pulled = false;
        uint8_t buffer[4096];
        while (!stop) {
            if (down != pulled) {
                pulled = down;
                run(pulled ? "ip link set mdsign down" : "ip link set mdsign up");
            }
            pollfd p[2] = {{listener, POLLIN, 0}, {client, POLLIN, 0}};
            if (poll(p, client >= 0 && reading ? 2 : 1, 20) <= 0) continue;
            if ((p[0].revents & POLLIN) != 0) {
                if (client >= 0) close(client);
                client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
                ++connections;
            } else if (client >= 0) {
                const ssize_t n = read(client, buffer, sizeof buffer);
                if (n > 0) bytes += n;
            }
        }
        if (client >= 0) close(client);
        close(listener);
    }
};

// Runs `body` against a sign behind a virtual cable; returns what it returns,
// SKIP when no namespace could be made.
int withSign(const std::function<int(Sign&)>& body, int receiveBuffer = 0) {
    if (unshare(CLONE_NEWNET) != 0) return SKIP;
    if (!run("ip link set lo up && ip link add mdlink type veth peer name mdsign && "
             "ip addr add 10.201.0.1/24 dev mdlink && ip link set mdlink up")) {
        return SKIP;
    }
    Sign sign;
    sign.receiveBuffer = receiveBuffer;
    sign.start();
    while (sign.stage == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (sign.stage < 0 || !run("ip link set mdsign netns " + std::to_string(sign.tid.load()))) {
        sign.stage = -1;
        sign.thread.join();
        return SKIP;
    }
    sign.stage = 2;
    while (sign.stage == 2) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const int result = sign.stage < 0 ? SKIP : body(sign);
    sign.stop = true;
    sign.thread.join();
    return result;
}

// A link to the sign, ticking a frame per 50 ms; what it said, when a check fails.
struct Ticking {
    Quiet<TcpLink> q;
    uint32_t n = 0;
    int result = 0;

    Ticking() { q.link.openLink(SIGN_ADDRESS, SIGN_PORT); }
    ~Ticking() { q.link.closeLink(); }
    Ticking(const Ticking&) = delete;
    Ticking& operator=(const Ticking&) = delete;

    template <class Done>
    bool until(Done done, double seconds) {
        const auto start = Clock::now();
        while (!done() && secondsSince(start) < seconds) {
            q.link.sendFrame(numberedFrame(n++));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return done();
    }
    void fail(const char* why) {
        std::fprintf(stderr, "%s\n", why);
        for (const std::string& line : q.lines) std::fprintf(stderr, "  %s\n", line.c_str());
        result = 1;
    }
};

// Gone without a word while reading: noticed, and picked up again once back.
int silentOutage(Sign& sign) {
    Ticking t;
    // Generous deadlines: the bounds themselves are measured and printed.
    constexpr double OUTAGE_S = 30;
    if (!t.until([&] { return sign.bytes > 10 * 108; }, 20)) {
        t.fail("the sign never got frames");
        return t.result;
    }
    sign.down = true;
    const auto pulled = Clock::now();
    if (!t.until([&] { return t.q.link.state() == LinkState::RETRYING; }, OUTAGE_S)) {
        t.fail("the silent sign was not noticed while it was gone");
        return t.result;
    }
    std::printf("noticed %.1f s after the cable was pulled\n", secondsSince(pulled));
    t.until([] { return false; }, OUTAGE_S - secondsSince(pulled));   // the rest of the outage
    const long before = sign.bytes;
    sign.down = false;
    const auto back = Clock::now();
    if (!t.until([&] { return sign.connections >= 2 && sign.bytes > before + 108; }, 30)) {
        t.fail("the link did not come back with the sign");
    } else {
        std::printf("frames again %.1f s after the sign was back\n", secondsSince(back));
    }
    return t.result;
}

// Stops reading (not lost: it still answers), then is gone without a word:
// lost then, though nothing was being taken before.
int stalledThenGone(Sign& sign) {
    Ticking t;
    if (!t.until([&] { return sign.bytes > 10 * 108; }, 20)) {
        t.fail("the sign never got frames");
        return t.result;
    }
    sign.reading = false;
    if (!t.until([&] { return t.q.link.state() != LinkState::CONNECTED; }, 40) ||
        t.q.link.state() != LinkState::NOT_READING) {
        t.fail("the sign that stopped reading was not said to be not reading");
        return t.result;
    }
    sign.down = true;
    const auto pulled = Clock::now();
    if (!t.until([&] { return t.q.link.state() == LinkState::RETRYING; }, 60)) {
        t.fail("the sign gone while not reading was not noticed");
        return t.result;
    }
    std::printf("gone while not reading: noticed %.1f s after the cable was pulled\n", secondsSince(pulled));
    const std::string name = std::string("sign ") + SIGN_ADDRESS + ":" + std::to_string(SIGN_PORT);
    if (t.q.lines != std::vector<std::string>{name + " connected",
                                              name + " not reading (nothing taken for 10 s, but it answers)",
                                              name + " lost (no answer for 10 s); retrying"})
        t.fail("the link's lines were not these");
    return t.result;
}

// Runs `work` in a child so the namespaces go with it.
void inChild(const std::function<int()>& work) {
    std::fflush(stdout);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int result = work();
        std::fflush(stdout);
        _exit(result);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == SKIP) GTEST_SKIP() << "no private network namespace with a virtual cable here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Whether the kernel lets the link cap its pause between window probes.
bool probePauseCapped() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int pause = static_cast<int>(PROBE_PAUSE_MOST.count());
    const bool capped = setsockopt(fd, IPPROTO_TCP, TCP_RTO_MAX_MS, &pause, sizeof pause) == 0;
    close(fd);
    return capped;
}

TEST(SilentLoss, ASignGoneWithoutAWordIsNoticedAndPickedUpWhenBack) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root for a private network namespace";
    inChild([] { return withSign(silentOutage); });
}

TEST(SilentLoss, ASignGoneWhileNotReadingIsNoticed) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root for a private network namespace";
    // Without the cap the kernel's probes of the shut window back off to two
    // minutes apart, and the sign is seen to be gone only some minutes later.
    if (!probePauseCapped()) GTEST_SKIP() << "this kernel does not cap its pause between window probes";
    inChild([] { return withSign(stalledThenGone, 1); });
}

}   // namespace
}   // namespace marshdash
