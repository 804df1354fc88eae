#include <arpa/inet.h>
#include <netdb.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <iostream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "terminal/tcp_link.h"
#include "tests/support/listener.h"
#include "tests/support/frames.h"
#include "tests/support/names.h"
#include "tests/support/packets.h"
#include "tests/support/quiet_link.h"
#include "tests/support/wait_until.h"

namespace marshdash {
namespace {

using namespace test;

using QuietLink = Quiet<TcpLink>;

TEST(TcpLink, UnopenedLinkSendsNothingAndClosesHarmlessly) {
    QuietLink q;
    EXPECT_FALSE(q.link.isOpen());
    EXPECT_EQ(q.link.state(), LinkState::CLOSED);
    q.link.sendFrame(countingFrame(0, 0));
    q.link.checkConnection();
    q.link.closeLink();
    q.link.closeLink();
    EXPECT_EQ(q.link.state(), LinkState::CLOSED);
    EXPECT_TRUE(q.lines.empty());
}

TEST(TcpLink, SendsExactPacketsAndNothingAfterClose) {
    uint16_t port = 0;
    const int listenFd = listenOn(port);
    QuietLink q;
    q.link.openLink("127.0.0.1", port);
    EXPECT_TRUE(q.link.isOpen());
    const int c = acceptWithin(listenFd, 3000);
    ASSERT_GE(c, 0);
    ASSERT_TRUE(q.reach(LinkState::CONNECTED, 3000));

    // Three frames put every byte value 0x00..0xFF into visible cells; the unseen
    // columns of each hold a byte that frame does not show.
    const DisplayFrame frames[] = {countingFrame(0, 0xEE), countingFrame(100, 0x0A), countingFrame(200, 0x80)};
    Bytes expected;
    for (const auto& f : frames) {
        q.link.sendFrame(f);
        Bytes p = packetOf(f);
        expected.insert(expected.end(), p.begin(), p.end());
    }
    q.link.closeLink();
    EXPECT_EQ(q.link.state(), LinkState::CLOSED);
    q.link.sendFrame(frames[0]);
    q.link.closeLink();
    Bytes got;
    readToEnd(c, got);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(q.lines, std::vector<std::string>{"sign 127.0.0.1:" + std::to_string(port) + " connected"});
    close(c);
    close(listenFd);
}

struct Address {
    const char* host;
    int32_t portOffset;   // added to the listener's port
};

void PrintTo(const Address& a, std::ostream* os) { *os << a.host << " +" << a.portOffset; }

class LinkAddress : public ::testing::TestWithParam<Address> {};

TEST_P(LinkAddress, ConnectsToTheListener) {
    const LocalNames names;
    uint16_t port = 0;
    const int listenFd = listenOn(port);
    QuietLink q;
    q.link.openLink(GetParam().host, static_cast<int32_t>(port) + GetParam().portOffset);
    EXPECT_EQ(q.link.signName(), std::string(GetParam().host) + ":" + std::to_string(port));
    ASSERT_TRUE(q.reach(LinkState::CONNECTED, 3000));   // a name is looked up in the background
    const int c = acceptWithin(listenFd, 3000);
    ASSERT_GE(c, 0);
    const DisplayFrame f = countingFrame(7, 0x20);
    q.link.sendFrame(f);
    Bytes got;
    while (got.size() < PACKET && readSome(c, got, 3000, PACKET - got.size()) && !got.empty()) {
    }
    EXPECT_EQ(got, packetOf(f));
    close(c);
    close(listenFd);
}

// Only the low 16 bits of the port count; names are looked up (through the
// test's own resolver).
INSTANTIATE_TEST_SUITE_P(Addresses, LinkAddress,
                         ::testing::Values(Address{"127.0.0.1", 0}, Address{"127.0.0.1", 65536},
                                           Address{"127.0.0.1", 3 * 65536}, Address{"127.0.0.1", -65536},
                                           Address{"localhost", 0}, Address{"localhost", 65536}),
                         [](const auto& info) {
                             std::string host = info.param.host;
                             for (char& ch : host) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             int32_t wraps = info.param.portOffset / 65536;
                             return host +
                                    (wraps < 0 ? "_minus" + std::to_string(-wraps) : "_plus" + std::to_string(wraps)) +
                                    "x65536";
                         });

struct DeadAddress {
    const char* name;
    const char* host;
    std::string line;   // what follows "sign HOST:PORT "
};

void PrintTo(const DeadAddress& a, std::ostream* os) { *os << a.name; }

// Names answered here and counted: each of a link's attempts looks its name
// up afresh, so the count shows the attempts made. "refused.test" is
// loopback; every other name is unknown.
std::atomic<int> lookUps{0};

bool countedAnswer(const char* host, in_addr& out, std::string* why) {
    ++lookUps;
    if (std::string(host) == "refused.test") return inet_pton(AF_INET, "127.0.0.1", &out) == 1;
    if (why != nullptr) *why = gai_strerror(EAI_NONAME);
    return false;
}

class LinkWithoutSign : public ::testing::TestWithParam<DeadAddress> {};

// One line when the first attempt fails, none for the two retries after it.
TEST_P(LinkWithoutSign, SaysSoOnceAndKeepsTrying) {
    const uint16_t port = closedPort();
    const LocalNames names;
    setNameResolver(&countedAnswer);   // LocalNames puts the system's back at the end
    lookUps = 0;
    QuietLink q;
    const char* host = GetParam().host;
    q.link.openLink(host, port);
    const DisplayFrame frame = countingFrame(0, 0);
    if (host != nullptr && *host != '\0') {
        // The third look-up begins only once the second attempt has failed.
        waitUntil([&] { return lookUps >= 3; }, [&] { q.link.sendFrame(frame); }, 30000);
        ASSERT_GE(lookUps, 3) << "the link did not try again";
    } else {
        driveRetries(q.link, 2, frame);   // no host: each attempt fails in the call that makes it
    }
    ASSERT_EQ(q.lines.size(), 1u) << (q.lines.empty() ? "" : q.lines.back());
    const std::string prefix = "sign " + std::string(host ? host : "") + ":" + std::to_string(port) + " ";
    EXPECT_EQ(q.lines[0].substr(0, prefix.size() + GetParam().line.size()), prefix + GetParam().line) << q.lines[0];
    EXPECT_EQ(q.lines[0].substr(q.lines[0].size() - 10), "; retrying") << q.lines[0];
    EXPECT_TRUE(q.link.isOpen());
    EXPECT_EQ(q.link.state(), LinkState::RETRYING);
}

INSTANTIATE_TEST_SUITE_P(Addresses, LinkWithoutSign,
                         ::testing::Values(DeadAddress{"Refused", "refused.test", "not answering (connection refused)"},
                                           DeadAddress{"UnresolvableName", "no-such-host.invalid", "not found ("},
                                           DeadAddress{"EmptyHost", "", "not found (no address)"},
                                           DeadAddress{"NullHost", nullptr, "not found (no address)"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TcpLink, ConnectsOnceTheSignComesUpAndStartsWithAWholePacket) {
    uint16_t port = closedPort();
    QuietLink q;
    q.link.openLink("127.0.0.1", port);
    ASSERT_TRUE(q.reach(LinkState::RETRYING, 1000));
    const int listenFd = listenOn(port);
    ASSERT_GE(listenFd, 0) << "port taken meanwhile";
    ASSERT_TRUE(q.reach(LinkState::CONNECTED, 4000));   // attempts come 1 s, then 2 s apart
    const int c = acceptWithin(listenFd, 1000);
    ASSERT_GE(c, 0);
    q.link.sendFrame(countingFrame(3, 0));
    Bytes got;
    readSome(c, got, 2000);
    EXPECT_EQ(got, packetOf(countingFrame(3, 0)));
    const std::string sign = "sign 127.0.0.1:" + std::to_string(port);
    EXPECT_EQ(q.lines,
              (std::vector<std::string>{sign + " not answering (connection refused); retrying", sign + " connected"}));
    close(c);
    close(listenFd);
}

// The sign ends the connection: noticed, said once, and a new one is made.
TEST(TcpLink, ReplacesAConnectionTheSignEnds) {
    signal(SIGPIPE, SIG_DFL);   // a send that raised it would end the test run
    const struct {
        const char* name;
        bool reset;
        const char* why;
    } cases[] = {{"closed", false, "closed by the sign"}, {"reset", true, "connection reset"}};
    for (const auto& c : cases) {
        uint16_t port = 0;
        const int listenFd = listenOn(port);
        QuietLink q;
        q.link.openLink("127.0.0.1", port);
        int first = acceptWithin(listenFd, 3000);
        ASSERT_GE(first, 0);
        ASSERT_TRUE(q.reach(LinkState::CONNECTED, 3000));
        q.link.sendFrame(countingFrame(0, 0));
        Bytes got;
        readSome(first, got, 2000);
        if (c.reset) {
            resetConnection(first);
        } else {
            close(first);
        }
        waitUntil([&] { return q.link.state() != LinkState::CONNECTED; },
                  [&] { q.link.sendFrame(countingFrame(0, 0)); });
        ASSERT_EQ(q.link.state(), LinkState::RETRYING) << c.name;
        ASSERT_TRUE(q.reach(LinkState::CONNECTED, 3000)) << c.name;
        const int second = acceptWithin(listenFd, 1000);
        ASSERT_GE(second, 0) << c.name;
        q.link.sendFrame(countingFrame(9, 0));
        got.clear();
        readSome(second, got, 2000);
        EXPECT_EQ(got, packetOf(countingFrame(9, 0))) << c.name;
        const std::string sign = "sign 127.0.0.1:" + std::to_string(port);
        EXPECT_EQ(q.lines, (std::vector<std::string>{sign + " connected", sign + " lost (" + c.why + "); retrying",
                                                     sign + " connected"}))
            << c.name;
        close(second);
        close(listenFd);
    }
}

TEST(TcpLink, UnansweredAttemptIsGivenUpInTheBackground) {
    // A listener with a full queue leaves further connection attempts unanswered.
    uint16_t port = 0;
    const int listenFd = listenOn(port, 0);
    const std::vector<int> fillers = fillAcceptQueue(port);

    QuietLink q;
    q.link.openLink("127.0.0.1", port);
    EXPECT_EQ(q.link.state(), LinkState::CONNECTING);
    ASSERT_TRUE(q.reach(LinkState::RETRYING, static_cast<int>(CONNECT_BUDGET.count()) + 2000));
    EXPECT_EQ(q.lines, std::vector<std::string>{"sign 127.0.0.1:" + std::to_string(port) +
                                                " not answering (no answer); retrying"});
    for (int s : fillers) close(s);
    close(listenFd);
}

// A sign on loopback with the smallest receive buffer there is, taking the
// link's one connection; it reads only when the test does.
struct SmallBufferSign {
    explicit SmallBufferSign(LinkLimits limits = {}) : q(limits) {
        listenFd = listenOn(port, 4, 1);
        q.link.openLink("127.0.0.1", port);
        client = acceptWithin(listenFd, 3000);
    }
    ~SmallBufferSign() {
        q.link.closeLink();
        if (client >= 0) close(client);
        close(listenFd);
    }
    SmallBufferSign(const SmallBufferSign&) = delete;
    SmallBufferSign& operator=(const SmallBufferSign&) = delete;

    QuietLink q;
    uint16_t port = 0;
    int listenFd = -1;
    int client = -1;
};

// A sign that is alive but stops reading (its window shut, the kernel's window
// probes answered): said once to be not reading, never lost, and kept on its
// one connection well past the time the kernel's growing pauses between
// probes leave the sign unheard for ACK_TIMEOUT; once it reads again it is
// said to, and takes fresh whole packets on that same connection.
TEST(TcpLink, ASignThatStopsReadingIsNotReadingAndKeepsItsConnection) {
    SmallBufferSign sign;
    QuietLink& q = sign.q;
    const int c = sign.client;
    ASSERT_GE(c, 0);
    ASSERT_TRUE(q.reach(LinkState::CONNECTED, 3000));
    uint32_t n = 0;
    auto tick = [&] {
        q.link.sendFrame(numberedFrame(n++));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    };
    auto said = [&] {
        std::string text;
        for (const std::string& line : q.lines) text += "\n  " + line;
        return text;
    };
    waitUntil([&] { return q.link.state() != LinkState::CONNECTED; }, tick, 60000);
    ASSERT_EQ(q.link.state(), LinkState::NOT_READING) << said();
    // Without a cap on those pauses a sign answering its probes goes unheard
    // for ACK_TIMEOUT some 25 s into the stall; 900 ticks of at least 50 ms
    // each, 45 s or more however busy the machine, cover that twice over.
    for (int ticks = 0; ticks < 900; ++ticks) {
        tick();
        ASSERT_EQ(q.link.state(), LinkState::NOT_READING) << said();
    }
    EXPECT_LT(acceptWithin(sign.listenFd, 0), 0) << "the link connected again";

    Bytes got;
    waitUntil([&] { return q.link.state() == LinkState::CONNECTED; },
              [&] {
                  tick();
                  readSome(c, got, 0);
              },
              30000);
    ASSERT_EQ(q.link.state(), LinkState::CONNECTED) << said();
    const uint32_t fresh = n;   // frames made from now on
    PacketCut cut;
    for (const auto start = Clock::now(); msSince(start) < 30000;) {
        tick();
        readSome(c, got, 0);
        cut = cutPackets(got);
        if (!cut.whole || (!cut.cells.empty() && numberOf(cut.cells.back()) >= fresh)) break;
    }
    ASSERT_TRUE(cut.whole) << cut.why;
    ASSERT_FALSE(cut.cells.empty());
    EXPECT_GE(numberOf(cut.cells.back()), fresh);
    EXPECT_LT(acceptWithin(sign.listenFd, 0), 0) << "the link connected again";
    const std::string name = "sign 127.0.0.1:" + std::to_string(sign.port);
    EXPECT_EQ(q.lines, (std::vector<std::string>{name + " connected",
                                                 name + " not reading (nothing taken for 10 s, but it answers)",
                                                 name + " reading again"}));
}

// A sign that stops reading mid-packet: with nothing but the send buffer to hold the
// link back, a packet is cut short; its rest goes before any other packet, later
// frames are dropped whole without waiting again.
TEST(TcpLink, CutPacketIsFinishedBeforeTheNextOne) {
    LinkLimits limits;
    limits.queueLimit = 1 << 30;
    SmallBufferSign sign(limits);
    QuietLink& q = sign.q;
    const int c = sign.client;
    ASSERT_GE(c, 0);
    ASSERT_TRUE(q.reach(LinkState::CONNECTED, 3000));

    // Frames until one has waited out its budget for the stalled sign and a
    // score more have gone by without waiting.
    uint32_t n = 0;
    int waited = 0, after = 0;
    for (auto start = Clock::now(); (waited == 0 || after < 20) && msSince(start) < 30000; ++n) {
        const auto t = Clock::now();
        q.link.sendFrame(numberedFrame(n));
        if (Clock::now() - t >= FRAME_SEND_BUDGET)
            ++waited;
        else if (waited > 0)
            ++after;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_GE(waited, 1) << "no frame waited for the sign";
    EXPECT_GE(after, 20) << "frames after the cut one kept waiting";
    // Reading again: the rest, then fresh frames, until a score of frames
    // made since have come.
    Bytes got;
    const uint32_t fresh = n;
    for (auto start = Clock::now(); msSince(start) < 30000; ++n) {
        q.link.sendFrame(numberedFrame(n));
        readSome(c, got, 1);
        const PacketCut sofar = cutPackets(got);
        if (!sofar.whole || (!sofar.cells.empty() && numberOf(sofar.cells.back()) >= fresh + 20)) break;
    }
    q.link.closeLink();
    readToEnd(c, got);
    const PacketCut cut = cutPackets(got);
    ASSERT_TRUE(cut.whole) << cut.why;
    EXPECT_EQ(cut.tail, 0u);
    ASSERT_GT(cut.packets, 2u);
    uint32_t last = 0;
    bool skipped = false;
    for (size_t i = 0; i < cut.cells.size(); ++i) {
        const uint32_t k = numberOf(cut.cells[i]);
        const Bytes expected = packetOf(numberedFrame(k));
        EXPECT_EQ(cut.cells[i], Bytes(expected.begin() + 5, expected.begin() + 105)) << "packet " << i;
        if (i > 0) {
            EXPECT_GT(k, last);
            skipped = skipped || k > last + 1;
        }
        last = k;
    }
    EXPECT_TRUE(skipped);
}

// Thirty seconds of frames, one per 50 ms tick, to a sign that stops reading, reads
// in odd bursts, reads one byte per 50 ms and stops again. Every byte it gets
// belongs to a whole packet of a frame really sent, in order. What lies ahead of
// a packet when its frame is made is bounded: the sign's own receive buffer, which
// the link cannot see into, plus at most the packet in progress and one more.
TEST(TcpLink, StallingAndSlowSignGetsWholeRecentPackets) {
    using std::chrono::milliseconds;
    SmallBufferSign slow;
    QuietLink& q = slow.q;
    const int c = slow.client;
    ASSERT_GE(c, 0);
    ASSERT_TRUE(q.reach(LinkState::CONNECTED, 3000));
    int signBuffer = 0;
    socklen_t length = sizeof signBuffer;
    getsockopt(c, SOL_SOCKET, SO_RCVBUF, &signBuffer, &length);

    struct Read {
        Clock::time_point at;
        size_t total;
    };
    std::vector<Read> reads;
    Bytes got;
    const auto start = Clock::now();
    std::atomic<bool> ticking{true};
    std::thread sign([&] {
        uint32_t seed = 12345;
        auto next = [&seed](uint32_t range) { return (seed = seed * 1103515245u + 12345u) / 65536u % range; };
        // Stamped with the moment the read began: a frame made while it ran
        // counts its bytes as read, however late a busy machine lets it finish.
        auto take = [&](size_t most) {
            const auto began = Clock::now();
            readSome(c, got, 0, most);
            reads.push_back({began, got.size()});
        };
        auto until = [&](long ms) { return msSince(start) < ms; };
        std::this_thread::sleep_until(start + milliseconds(5000));   // stopped
        while (until(12000)) {   // odd bursts
            std::this_thread::sleep_for(milliseconds(10 + next(600)));
            take(1 + next(700));
        }
        while (until(24000)) {   // a byte per 50 ms
            take(1);
            std::this_thread::sleep_for(milliseconds(50));
        }
        std::this_thread::sleep_until(start + milliseconds(30000));   // stopped again
        while (ticking) take(65536);   // reading at full speed
    });

    std::vector<Clock::time_point> made;
    auto tick = start;
    for (uint32_t n = 0; msSince(start) < 31500; ++n) {
        made.push_back(Clock::now());
        q.link.sendFrame(numberedFrame(n));
        tick += milliseconds(50);
        std::this_thread::sleep_until(tick);
    }
    ticking = false;
    sign.join();
    q.link.closeLink();
    readToEnd(c, got);
    reads.push_back({Clock::now(), got.size()});

    const PacketCut cut = cutPackets(got);
    ASSERT_TRUE(cut.whole) << cut.why;
    EXPECT_EQ(cut.tail, 0u);
    ASSERT_GT(cut.packets, 20u);
    // Bytes the sign had read by a moment.
    auto readBy = [&reads](Clock::time_point t) {
        size_t total = 0;
        for (const Read& r : reads) {
            if (r.at > t) break;
            total = r.total;
        }
        return total;
    };
    const size_t bound = static_cast<size_t>(signBuffer) + 2 * PACKET;
    size_t worst = 0;
    long worstLag = 0;
    uint32_t last = 0;
    for (size_t i = 0; i < cut.cells.size(); ++i) {
        const uint32_t k = numberOf(cut.cells[i]);
        ASSERT_LT(k, made.size());
        const Bytes expected = packetOf(numberedFrame(k));
        ASSERT_EQ(cut.cells[i], Bytes(expected.begin() + 5, expected.begin() + 105)) << "packet " << i;
        if (i > 0) {
            ASSERT_GT(k, last) << "packet " << i;
        }
        last = k;
        const size_t end = (i + 1) * PACKET;
        const size_t ahead = end - std::min(end, readBy(made[k]));
        worst = std::max(worst, ahead);
        EXPECT_LE(ahead, bound + PACKET) << "packet " << i << " of frame " << k;
        for (const Read& r : reads) {
            if (r.total >= end) {
                worstLag = std::max(
                    worstLag, static_cast<long>(std::chrono::duration_cast<milliseconds>(r.at - made[k]).count()));
                break;
            }
        }
    }
    EXPECT_LT(cut.packets, made.size());   // some frames were skipped
    std::cout << "frames " << made.size() << ", packets " << cut.packets << ", sign buffer " << signBuffer
              << ", most bytes ahead of a packet " << worst << ", longest lag " << worstLag << " ms\n";
}

}   // namespace
}   // namespace marshdash
