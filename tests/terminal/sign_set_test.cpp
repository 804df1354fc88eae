#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "cp437/glyphs.h"
#include "terminal/matrix_picture.h"
#include "terminal/sign_set.h"
#include "tests/support/frames.h"
#include "tests/support/listener.h"
#include "tests/support/pty.h"
#include "tests/support/wait_until.h"

namespace marshdash {
namespace {

using namespace test;

// One live TCP sign, one that accepts and never reads, a serial port and a
// pixel matrix, all driven at once: every live sign gets every frame whole
// and in order, and the hung one gets nothing torn.
TEST(SignSet, AHungSignCostsTheOthersNothing) {
    Listener live;
    Listener hung(4, 1);   // the smallest receive buffer: it fills at once
    PtyPair serial;
    ASSERT_NE(live.port, 0);
    ASSERT_NE(hung.port, 0);
    ASSERT_FALSE(serial.path.empty());
    const GlyphBits glyphs = loadConsoleGlyphs(16);
    if (!glyphs.loaded()) GTEST_SKIP() << "no console font " << consoleFontPath(16);
    const int matrix = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int big = 64 << 20;   // room for the datagrams, whatever the reads lag
    setsockopt(matrix, SOL_SOCKET, SO_RCVBUFFORCE, &big, sizeof big);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    ASSERT_EQ(bind(matrix, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(getsockname(matrix, reinterpret_cast<sockaddr*>(&a), &length), 0);

    std::vector<SignConfig> signs(4);
    signs[0].host = "127.0.0.1";
    signs[0].port = live.port;
    signs[1].host = "127.0.0.1";
    signs[1].port = hung.port;
    signs[2].kind = SignKind::SERIAL;
    signs[2].device = serial.path;
    signs[2].line.baud = 115200;
    signs[3].kind = SignKind::MATRIX;
    signs[3].host = "127.0.0.1";
    signs[3].port = ntohs(a.sin_port);
    SignSet set;
    std::vector<std::string> lines;
    set.setReporter([&lines](const std::string& line) { lines.push_back(line); });
    set.open(signs);
    ASSERT_EQ(set.size(), 4u);
    EXPECT_EQ(set.name(0), "127.0.0.1:" + std::to_string(live.port));
    EXPECT_EQ(set.name(2), serial.path);
    EXPECT_EQ(set.name(3), "matrix 127.0.0.1:" + std::to_string(ntohs(a.sin_port)));
    ASSERT_TRUE(live.acceptClient(3000));
    ASSERT_TRUE(hung.acceptClient(3000));
    waitUntil([&] { return set.connectedCount() == 4; }, [&] { set.checkConnections(); });
    ASSERT_EQ(set.connectedCount(), 4u);

    // Each frame is handed over once the live signs have had the one before
    // (the newest replaces a frame its link has not yet taken) and the serial
    // line is free again (the link skips a frame that comes while the line
    // still carries the packet before: 20 ms is past one packet's time at
    // this rate, however late it ends); the hung sign is never waited for.
    constexpr uint32_t FRAMES = 150;
    Bytes liveBytes, serialBytes;
    std::vector<Bytes> datagrams;
    long slowest = 0;
    for (uint32_t n = 0; n < FRAMES; ++n) {
        const auto t = Clock::now();
        set.sendFrame(numberedFrame(n));
        slowest = std::max(slowest, msSince(t));
        ASSERT_TRUE(waitUntil([&] {
            readSome(live.clientFd, liveBytes, 1);
            serial.readSome(serialBytes, 1);
            Bytes datagram(70000);
            const ssize_t got = recv(matrix, datagram.data(), datagram.size(), MSG_DONTWAIT);
            if (got > 0) {
                datagram.resize(static_cast<size_t>(got));
                datagrams.push_back(std::move(datagram));
            }
            return cutPackets(liveBytes).packets > n && cutPackets(serialBytes).packets > n && datagrams.size() > n;
        })) << "frame "
            << n << " did not reach every live sign";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::cout << "slowest tick " << slowest << " ms, hung sign "
              << (set.state(1) == LinkState::CONNECTED ? "held" : "lost") << "\n";

    for (const Bytes* got : {&liveBytes, &serialBytes}) {
        const char* which = got == &liveBytes ? "tcp" : "serial";
        const PacketCut cut = cutPackets(*got);
        ASSERT_TRUE(cut.whole) << which << ": " << cut.why;
        EXPECT_EQ(cut.tail, 0u) << which;
        ASSERT_EQ(cut.packets, FRAMES) << which;
        for (uint32_t n = 0; n < FRAMES; ++n) EXPECT_EQ(numberOf(cut.cells[n]), n) << which;
    }
    std::vector<uint8_t> expected;
    ASSERT_EQ(datagrams.size(), FRAMES);
    for (uint32_t n = 0; n < FRAMES; ++n) {
        renderMatrixDatagram(numberedFrame(n), glyphs, MatrixPlacement{}, expected);
        ASSERT_EQ(datagrams[n], expected) << "matrix datagram " << n;
    }
    close(matrix);
    set.close();
    const PacketCut hungCut = cutPackets(hung.receiveToEnd(20000));   // to the close
    EXPECT_TRUE(hungCut.whole) << hungCut.why;
    EXPECT_LT(hungCut.packets, FRAMES);
}

// A sign that accepted and never reads, first in the order, its link let to
// fill the socket so that it waits out its send budget: every frame reaches
// the live sign after it before the next is handed over, and the hung sign's
// wait goes on beside them on its own thread: let the hung sign read, and its
// link finishes the frame it was waiting with, though no frame came since.
TEST(SignSet, AHungSignFirstHoldsUpNoFrameOfTheSignAfterIt) {
    Listener hung(4, 1);
    Listener live;
    std::vector<SignConfig> signs(2);
    signs[0].host = signs[1].host = "127.0.0.1";
    signs[0].port = hung.port;
    signs[1].port = live.port;
    LinkLimits loose;
    loose.queueLimit = 1 << 30;
    SignSet set(loose);
    set.setReporter([](const std::string&) {});
    set.open(signs);
    ASSERT_TRUE(hung.acceptClient(3000));
    ASSERT_TRUE(live.acceptClient(3000));
    ASSERT_TRUE(waitUntil([&] {
        set.checkConnections();
        return set.connectedCount() == 2;
    }));

    constexpr uint32_t FRAMES = 400;   // far past what the hung sign's buffers hold
    Bytes bytes;
    Bytes hungBytes;
    uint32_t n = 0;
    const auto sendOne = [&] {
        set.sendFrame(numberedFrame(n));
        const bool reached = waitUntil([&] {
            readSome(live.clientFd, bytes, 5);
            return cutPackets(bytes).packets > n;
        });
        ++n;
        return reached;
    };
    // Until the hung sign has taken nothing for 150 frames in a row: twice what
    // the link's own socket holds (8 KB), so its link is stuck in its wait.
    int queued = -1;
    for (int still = 0; still < 150 && n < FRAMES;) {
        ASSERT_TRUE(sendOne()) << "frame " << n << " never reached the live sign";
        int now = 0;
        ASSERT_EQ(ioctl(hung.clientFd, FIONREAD, &now), 0);
        still = now == queued ? still + 1 : 0;
        queued = now;
    }
    ASSERT_LT(n, FRAMES) << "the hung sign never filled";
    // The newest frame was handed over while the hung sign's link waited; it
    // reaches the hung sign once it reads, with no frame handed over since.
    const uint32_t newest = n - 1;
    EXPECT_TRUE(waitUntil([&] {
        readSome(hung.clientFd, hungBytes, 5);
        const PacketCut sofar = cutPackets(hungBytes);
        return !sofar.cells.empty() && numberOf(sofar.cells.back()) == newest;
    })) << "the hung sign's link did not wait on a thread of its own";

    while (n < FRAMES) ASSERT_TRUE(sendOne()) << "frame " << n << " never reached the live sign";
    const PacketCut cut = cutPackets(bytes);
    ASSERT_TRUE(cut.whole) << cut.why;
    ASSERT_EQ(cut.packets, FRAMES);
    for (uint32_t k = 0; k < FRAMES; ++k) EXPECT_EQ(numberOf(cut.cells[k]), k);
    set.close();
    readToEnd(hung.clientFd, hungBytes, 20000);   // to the close
    const PacketCut hungCut = cutPackets(hungBytes);
    EXPECT_TRUE(hungCut.whole) << hungCut.why;
}

// A new list keeps the link of every sign configured as before, in its new
// place; a sign left out is closed and a new one opened, and a changed sign
// is a new one.
TEST(SignSet, OpeningANewListTouchesOnlyTheSignsThatChanged) {
    Listener a, b, c;
    const auto tcp = [](uint16_t port) {
        SignConfig sign;
        sign.host = "127.0.0.1";
        sign.port = port;
        return sign;
    };
    const auto waiting = [](const Listener& l) {
        pollfd p{l.listenFd, POLLIN, 0};
        return poll(&p, 1, 0) == 1;   // a connection attempt reaches loopback's queue at once
    };
    SignSet set;
    set.setReporter([](const std::string&) {});
    set.open({tcp(a.port), tcp(b.port)});
    ASSERT_TRUE(a.acceptClient());
    ASSERT_TRUE(b.acceptClient());
    ASSERT_TRUE(waitUntil([&] {
        set.checkConnections();
        return set.connectedCount() == 2;
    }));

    set.open({tcp(c.port), tcp(a.port)});
    EXPECT_TRUE(b.peerClosed());
    ASSERT_TRUE(c.acceptClient());
    EXPECT_FALSE(waiting(a));
    EXPECT_EQ(set.name(1), "127.0.0.1:" + std::to_string(a.port));
    EXPECT_EQ(set.state(1), LinkState::CONNECTED);   // as its link last saw it, at once
    set.sendFrame(numberedFrame(7));
    const PacketCut cut = cutPackets(a.receive(FRAME_PACKET_SIZE));
    ASSERT_EQ(cut.packets, 1u);   // on the first connection still
    EXPECT_EQ(numberOf(cut.cells[0]), 7u);

    SignConfig changed = tcp(a.port);
    changed.host = "127.0.0.2";   // another address of the same listener's machine is another sign
    set.open({tcp(c.port), changed});
    EXPECT_TRUE(a.peerClosed());
    EXPECT_FALSE(waiting(c));
    set.close();
    EXPECT_TRUE(c.peerClosed());
}

TEST(SignSet, TakesAtMostEightSigns) {
    std::vector<SignConfig> signs(MAX_SIGNS + 2);
    for (SignConfig& s : signs) {
        s.kind = SignKind::MATRIX;
        s.host = "127.0.0.1";
        s.port = closedPort();
    }
    SignSet set;
    set.setReporter([](const std::string&) {});
    set.open(signs);
    EXPECT_EQ(set.size(), static_cast<size_t>(MAX_SIGNS));
    EXPECT_EQ(set.state(MAX_SIGNS), LinkState::CLOSED);
    EXPECT_EQ(set.name(MAX_SIGNS), "");
    set.close();
    EXPECT_EQ(set.size(), 0u);
}

}   // namespace
}   // namespace marshdash
