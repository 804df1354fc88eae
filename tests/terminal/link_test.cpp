#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <ostream>
#include <string>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "terminal/link.h"

namespace marshdash {
namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

// Header and trailer as the sign expects them on the wire.
const Bytes WIRE_HEADER = {0x0F, 0x20, 0x0E, 0x02, 0x20};
const Bytes WIRE_TRAILER = {0x03, 0x09, 0x00};

long msSince(Clock::time_point start) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// A TCP listener on 127.0.0.1 with an ephemeral port.
class Listener {
public:
    explicit Listener(int backlog = 4, int receiveBuffer = 0) {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (receiveBuffer > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        EXPECT_EQ(listen(fd, backlog), 0);
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~Listener() {
        for (int c : accepted) close(c);
        if (fd >= 0) close(fd);
    }

    // The next connection, or -1 when none arrives in time.
    int acceptOne(int timeoutMs) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) != 1) return -1;
        int c = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (c >= 0) accepted.push_back(c);
        return c;
    }

    // Everything the peer sends until it closes, or until the time is up.
    static Bytes readUntilClosed(int c, int timeoutMs) {
        Bytes got;
        auto start = Clock::now();
        uint8_t buf[4096];
        for (;;) {
            int left = timeoutMs - static_cast<int>(msSince(start));
            pollfd p{c, POLLIN, 0};
            if (left <= 0 || poll(&p, 1, left) != 1) break;
            ssize_t n = read(c, buf, sizeof buf);
            if (n <= 0) break;
            got.insert(got.end(), buf, buf + n);
        }
        return got;
    }

    static Bytes readExactly(int c, size_t count, int timeoutMs) {
        Bytes got;
        auto start = Clock::now();
        uint8_t buf[4096];
        while (got.size() < count) {
            int left = timeoutMs - static_cast<int>(msSince(start));
            pollfd p{c, POLLIN, 0};
            if (left <= 0 || poll(&p, 1, left) != 1) break;
            ssize_t n = read(c, buf, std::min(sizeof buf, count - got.size()));
            if (n <= 0) break;
            got.insert(got.end(), buf, buf + n);
        }
        return got;
    }

    void closeAll() {
        for (int c : accepted) close(c);
        accepted.clear();
        close(fd);
        fd = -1;
    }

    int fd = -1;
    uint16_t port = 0;
    std::vector<int> accepted;
};

// A frame whose visible cells count up from `first` and whose unseen columns hold `unseen`.
DisplayFrame countingFrame(int first, uint8_t unseen) {
    DisplayFrame f;
    std::memset(f.cells, unseen, sizeof f.cells);
    for (int r = 0; r < FRAME_ROWS; ++r)
        for (int c = 0; c < VISIBLE_COLUMNS; ++c) f.cells[r][c] = static_cast<uint8_t>(first + r * VISIBLE_COLUMNS + c);
    return f;
}

Bytes packetOf(const DisplayFrame& f) {
    Bytes p = WIRE_HEADER;
    for (int r = 0; r < FRAME_ROWS; ++r) p.insert(p.end(), f.cells[r], f.cells[r] + VISIBLE_COLUMNS);
    p.insert(p.end(), WIRE_TRAILER.begin(), WIRE_TRAILER.end());
    return p;
}

TEST(TerminalLink, UnopenedLinkSendsNothingAndClosesHarmlessly) {
    TerminalLink link;
    EXPECT_FALSE(link.isOpen());
    uint8_t byte = 0x41;
    EXPECT_FALSE(link.sendAll(&byte, 1));
    EXPECT_TRUE(link.sendAll(&byte, 0));
    EXPECT_TRUE(link.sendAll(&byte, -5));
    link.sendFrame(countingFrame(0, 0));
    link.closeLink();
    link.closeLink();
    EXPECT_FALSE(link.isOpen());
}

TEST(TerminalLink, SendsExactPacketsAndNothingAfterClose) {
    Listener listener;
    TerminalLink link;
    link.openLink("127.0.0.1", listener.port);
    ASSERT_TRUE(link.isOpen());
    int c = listener.acceptOne(3000);
    ASSERT_GE(c, 0);

    // Three frames put every byte value 0x00..0xFF into visible cells; the unseen
    // columns of each hold a byte that frame does not show.
    const DisplayFrame frames[] = {countingFrame(0, 0xEE), countingFrame(100, 0x0A), countingFrame(200, 0x80)};
    Bytes expected;
    for (const auto& f : frames) {
        link.sendFrame(f);
        Bytes p = packetOf(f);
        expected.insert(expected.end(), p.begin(), p.end());
    }
    ASSERT_EQ(expected.size(), 3u * FRAME_PACKET_SIZE);

    link.closeLink();
    EXPECT_FALSE(link.isOpen());
    link.sendFrame(frames[0]);
    link.closeLink();
    EXPECT_EQ(Listener::readUntilClosed(c, 3000), expected);
}

struct Address {
    const char* host;
    int32_t portOffset;  // added to the listener's port
};

void PrintTo(const Address& a, std::ostream* os) { *os << (a.host ? a.host : "null") << " +" << a.portOffset; }

class LinkAddress : public ::testing::TestWithParam<Address> {};

TEST_P(LinkAddress, ConnectsToTheListener) {
    Listener listener;
    TerminalLink link;
    link.openLink(GetParam().host, static_cast<int32_t>(listener.port) + GetParam().portOffset);
    int c = listener.acceptOne(3000);
    ASSERT_GE(c, 0);
    DisplayFrame f = countingFrame(7, 0x20);
    link.sendFrame(f);
    EXPECT_EQ(Listener::readExactly(c, FRAME_PACKET_SIZE, 3000), packetOf(f));
}

// Only the low 16 bits of the port count; names are looked up.
INSTANTIATE_TEST_SUITE_P(Addresses, LinkAddress,
                         ::testing::Values(Address{"127.0.0.1", 0}, Address{"127.0.0.1", 65536},
                                           Address{"127.0.0.1", 3 * 65536}, Address{"127.0.0.1", -65536},
                                           Address{"localhost", 0}, Address{"localhost", 65536}),
                         [](const auto& info) {
                             std::string host = info.param.host;
                             for (char& ch : host) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             int32_t wraps = info.param.portOffset / 65536;
                             return host + (wraps < 0 ? "_minus" + std::to_string(-wraps) : "_plus" + std::to_string(wraps)) + "x65536";
                         });

struct DeadAddress {
    const char* name;
    const char* host;
    bool listenerPort;  // aim at a live listener (which must see nothing) or at a closed port
};

void PrintTo(const DeadAddress& a, std::ostream* os) { *os << a.name; }

class LinkWithoutPeer : public ::testing::TestWithParam<DeadAddress> {};

TEST_P(LinkWithoutPeer, SendsFailQuietly) {
    Listener listener;
    uint16_t port = listener.port;
    if (!GetParam().listenerPort) listener.closeAll();  // nothing listens there any more

    TerminalLink link;
    link.openLink(GetParam().host, port);  // a lookup may take the resolver's own time
    EXPECT_TRUE(link.isOpen());            // the socket stays, unconnected

    for (int i = 0; i < 3; ++i) {
        auto start = Clock::now();
        link.sendFrame(countingFrame(i, 0));
        EXPECT_LT(msSince(start), 1000);
    }
    EXPECT_FALSE(link.sendAll(WIRE_HEADER.data(), static_cast<int32_t>(WIRE_HEADER.size())));
    if (GetParam().listenerPort) {
        EXPECT_LT(listener.acceptOne(200), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Addresses, LinkWithoutPeer,
                         ::testing::Values(DeadAddress{"UnresolvableName", "no-such-host.invalid", true},
                                           DeadAddress{"EmptyHost", "", true},
                                           DeadAddress{"NullHost", nullptr, true},
                                           DeadAddress{"RefusedPort", "127.0.0.1", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TerminalLink, PeerClosingMidGameDoesNotKillTheProcess) {
    signal(SIGPIPE, SIG_DFL);  // a send that raised it would end the test run
    Listener listener;
    TerminalLink link;
    link.openLink("127.0.0.1", listener.port);
    int c = listener.acceptOne(3000);
    ASSERT_GE(c, 0);
    link.sendFrame(countingFrame(0, 0));
    ASSERT_EQ(Listener::readExactly(c, FRAME_PACKET_SIZE, 3000).size(), size_t(FRAME_PACKET_SIZE));
    listener.closeAll();

    bool failed = false;
    for (int i = 0; i < 100 && !failed; ++i) {
        link.sendFrame(countingFrame(i, 0));
        failed = !link.sendAll(WIRE_HEADER.data(), static_cast<int32_t>(WIRE_HEADER.size()));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(failed);
    EXPECT_TRUE(link.isOpen());  // a broken link keeps its socket until closed
    link.sendFrame(countingFrame(0, 0));
}

TEST(TerminalLink, StalledReaderCannotHoldAFramePastItsBudget) {
    Listener listener(4, 4096);
    TerminalLink link;
    link.openLink("127.0.0.1", listener.port);
    ASSERT_GE(listener.acceptOne(3000), 0);  // accepted, never read

    // Fill every buffer on the way; once they are full each frame waits out its budget.
    const DisplayFrame f = countingFrame(0, 0);
    long slowest = 0;
    int slowFrames = 0;
    for (int i = 0; i < 200000 && slowFrames < 3; ++i) {
        auto start = Clock::now();
        link.sendFrame(f);
        long took = msSince(start);
        slowest = std::max(slowest, took);
        if (took >= FRAME_SEND_BUDGET.count() / 2) ++slowFrames;
    }
    EXPECT_EQ(slowFrames, 3) << "the buffers never filled";
    EXPECT_LT(slowest, FRAME_SEND_BUDGET.count() + 400);
    EXPECT_FALSE(link.sendAll(WIRE_HEADER.data(), static_cast<int32_t>(WIRE_HEADER.size())));
}

TEST(TerminalLink, UnansweredConnectionAttemptGivesUpAndStaysDead) {
    // A listener with a full queue leaves further connection attempts unanswered.
    Listener listener(0);
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(listener.port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        (void)connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);   // non-blocking: in progress
        fillers.push_back(s);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    TerminalLink link;
    auto start = Clock::now();
    link.openLink("127.0.0.1", listener.port);
    long took = msSince(start);
    EXPECT_LT(took, CONNECT_BUDGET.count() + 1000);
    EXPECT_TRUE(link.isOpen());

    // Room in the queue now: whatever connects here must not be the link.
    while (listener.acceptOne(300) >= 0) {
    }
    link.sendFrame(countingFrame(0, 0));
    EXPECT_FALSE(link.sendAll(WIRE_HEADER.data(), static_cast<int32_t>(WIRE_HEADER.size())));
    for (int c : listener.accepted) EXPECT_TRUE(Listener::readUntilClosed(c, 100).empty());
    for (int s : fillers) close(s);
}

}  // namespace
}  // namespace marshdash
