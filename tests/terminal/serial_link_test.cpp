#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "terminal/serial_link.h"
#include "tests/support/frames.h"
#include "tests/support/processes.h"
#include "tests/support/pty.h"
#include "tests/support/quiet_link.h"
#include "tests/support/temp_dir.h"

namespace marshdash {
namespace {

using namespace test;
using Clock = std::chrono::steady_clock;

long msSince(Clock::time_point start) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

using QuietSerial = Quiet<SerialLink>;

TEST(SerialLink, SetsTheLineAndSendsExactPackets) {
    const struct {
        SerialLine line;
        speed_t speed;
        tcflag_t size;
    } cases[] = {
        {{9600, 8, Parity::NONE, 1, FlowControl::NONE}, B9600, CS8},
        {{1200, 7, Parity::EVEN, 2, FlowControl::RTS_CTS}, B1200, CS7},
        {{115200, 5, Parity::ODD, 1, FlowControl::XON_XOFF}, B115200, CS5},
        {{57600, 6, Parity::NONE, 2, FlowControl::NONE}, B57600, CS6},
    };
    for (const auto& c : cases) {
        const std::string which = std::to_string(c.line.baud) + " " + std::to_string(c.line.dataBits);
        PtyPair pty;
        ASSERT_FALSE(pty.path.empty());
        QuietSerial q;
        q.link.openLink(pty.path, c.line);
        ASSERT_EQ(q.link.state(), LinkState::CONNECTED) << which << ": " << (q.lines.empty() ? "" : q.lines[0]);
        // The master end reads the settings the link gave the slave.
        termios tio{};
        ASSERT_EQ(tcgetattr(pty.master, &tio), 0);
        EXPECT_EQ(cfgetospeed(&tio), c.speed) << which;
        EXPECT_EQ(cfgetispeed(&tio), c.speed) << which;
        // A pseudo-terminal keeps everything but the character size and parity (always 8N).
        EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, c.line.stopBits == 2) << which;
        EXPECT_EQ((tio.c_cflag & CRTSCTS) != 0, c.line.flow == FlowControl::RTS_CTS) << which;
        EXPECT_EQ((tio.c_iflag & (IXON | IXOFF)) != 0, c.line.flow == FlowControl::XON_XOFF) << which;
        // Raw: nothing echoed, translated or held back for a line.
        EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u) << which;
        EXPECT_EQ(tio.c_oflag & OPOST, 0u) << which;
        EXPECT_EQ(tio.c_iflag & (ICRNL | INLCR | ISTRIP), 0u) << which;
        // Not our controlling terminal: the slave belongs to no session.
        EXPECT_EQ(tcgetsid(pty.master), -1) << which;

        termios wanted{};
        ASSERT_TRUE(applyLineSettings(c.line, wanted));
        EXPECT_EQ(wanted.c_cflag & CSIZE, c.size) << which;
        EXPECT_EQ((wanted.c_cflag & PARENB) != 0, c.line.parity != Parity::NONE) << which;
        EXPECT_EQ((wanted.c_cflag & PARODD) != 0, c.line.parity == Parity::ODD) << which;

        const DisplayFrame frame = countingFrame(0, 0xEE);   // covers 0x00..0x63, CR, LF and XON/XOFF among them
        q.link.sendFrame(frame);
        EXPECT_EQ(pty.receive(PACKET), packetOf(frame)) << which;
        q.link.closeLink();
        EXPECT_EQ(q.lines, std::vector<std::string>{"sign " + pty.path + " connected"}) << which;
    }
}

TEST(SerialLink, RefusesALineItCannotSet) {
    PtyPair pty;
    QuietSerial q;
    q.link.openLink(pty.path, {12345, 8, Parity::NONE, 1, FlowControl::NONE});
    EXPECT_EQ(q.link.state(), LinkState::RETRYING);
    EXPECT_EQ(q.lines, std::vector<std::string>{"sign " + pty.path + " cannot run at 12345 baud; retrying"});
    EXPECT_TRUE(serialBaudOffered(1200));
    EXPECT_TRUE(serialBaudOffered(115200));
    EXPECT_FALSE(serialBaudOffered(12345));
}

// Held alone: a second link is refused (root included, which the kernel's own
// exclusive hold lets through) until the first lets go.
TEST(SerialLink, ASecondOpenerIsRefusedUntilTheFirstLetsGo) {
    PtyPair pty;
    QuietSerial first;
    first.link.openLink(pty.path, {});
    ASSERT_EQ(first.link.state(), LinkState::CONNECTED);
    QuietSerial second;
    second.link.openLink(pty.path, {});
    EXPECT_EQ(second.link.state(), LinkState::RETRYING);
    EXPECT_EQ(second.lines,
              std::vector<std::string>{"sign " + pty.path + " busy (another program has it open); retrying"});
    // Another program that asks for the lock is refused too.
    const int other = open(pty.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (other >= 0) {
        EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
        close(other);
    }
    first.link.closeLink();
    ASSERT_TRUE(second.reach(LinkState::CONNECTED, 10000));
    const DisplayFrame frame = countingFrame(3, 0);
    second.link.sendFrame(frame);
    EXPECT_EQ(pty.receive(PACKET), packetOf(frame));
}

// A by-id style link to the port; the adapter is pulled out and comes back
// under another name, the link re-pointed as udev would.
TEST(SerialLink, APortThatVanishesIsPickedUpAgainThroughItsLink) {
    TempDir dir;
    const std::string byId = dir.file("usb-Test_Adapter-if00-port0");
    auto pointAt = [&](const std::string& target) {
        const std::string fresh = byId + ".new";
        std::filesystem::remove(fresh);
        std::filesystem::create_symlink(target, fresh);
        std::filesystem::rename(fresh, byId);
    };
    auto first = std::make_unique<PtyPair>();
    pointAt(first->path);
    QuietSerial q;
    q.link.openLink(byId, {});
    ASSERT_EQ(q.link.state(), LinkState::CONNECTED);
    const DisplayFrame before = countingFrame(1, 0);
    q.link.sendFrame(before);
    EXPECT_EQ(first->receive(PACKET), packetOf(before));

    first.reset();   // pulled out
    std::filesystem::remove(byId);
    const DisplayFrame after = countingFrame(2, 0);
    ASSERT_TRUE(q.reach(LinkState::RETRYING, 5000, &after));
    PtyPair second;   // back, under another name
    ASSERT_NE(second.path, "");
    pointAt(second.path);
    ASSERT_TRUE(q.reach(LinkState::CONNECTED, 15000, &after));
    q.link.sendFrame(after);
    const Bytes got = second.receive(PACKET);
    EXPECT_EQ(got, packetOf(after));
    ASSERT_GE(q.lines.size(), 3u);
    EXPECT_EQ(q.lines.front(), "sign " + byId + " connected");
    EXPECT_EQ(q.lines[1], "sign " + byId + " lost (unplugged or hung up); retrying");
    EXPECT_EQ(q.lines.back(), "sign " + byId + " connected");
}

// Frames every few milliseconds down a 1200 baud line (under a second per
// packet), until the far end has had a few packets: it gets whole packets of
// frames really sent, in order, and no more of them than the line carries in
// the time the frames took, by the link's own clock. How long the frames of
// two packets in a row lay apart is printed (about a packet's time on the wire).
TEST(SerialLink, ASlowLineGetsWholeRecentPackets) {
    PtyPair pty;
    QuietSerial q;
    const SerialLine line{1200, 8, Parity::NONE, 1, FlowControl::NONE};
    q.link.openLink(pty.path, line);
    ASSERT_EQ(q.link.state(), LinkState::CONNECTED);
    std::vector<Clock::time_point> made;
    Bytes got;
    const auto start = Clock::now();
    for (uint32_t n = 0; got.size() < 5 * PACKET && msSince(start) < 60000; ++n) {
        made.push_back(Clock::now());
        q.link.sendFrame(numberedFrame(n));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        pty.readSome(got, 0);
    }
    // Closed, the port's far end reads what is left, then the hang-up.
    q.link.closeLink();
    for (const auto closed = Clock::now(); pty.readSome(got, 1000) && msSince(closed) < 20000;) {
    }
    const PacketCut cut = cutPackets(got);
    ASSERT_TRUE(cut.whole) << cut.why;
    EXPECT_EQ(cut.tail, 0u);
    ASSERT_GE(cut.packets, 5u);
    const auto wire = std::chrono::microseconds(PACKET * 10 * 1000000 / 1200);
    // The line carries one packet per `wire`; one may wait behind the one on
    // it. The link paces by the same clock that stamped the frames.
    const auto lasted = made.back() - made.front();
    EXPECT_LE(cut.packets, static_cast<size_t>(lasted / wire) + 2);
    uint32_t last = 0;
    Clock::duration widest{};
    for (size_t i = 0; i < cut.cells.size(); ++i) {
        const uint32_t k = numberOf(cut.cells[i]);
        ASSERT_LT(k, made.size());
        EXPECT_EQ(cut.cells[i], slice(packetOf(numberedFrame(k)), 5, 105)) << "packet " << i;
        if (i > 0) {
            ASSERT_GT(k, last);
            widest = std::max(widest, made[k] - made[last]);
        }
        last = k;
    }
    std::cout << cut.packets << " packets of " << made.size() << " frames; frames of packets in a row at most "
              << std::chrono::duration_cast<std::chrono::milliseconds>(widest).count() << " ms apart, "
              << std::chrono::duration_cast<std::chrono::milliseconds>(wire).count() << " ms a packet on the wire\n";
}

// Another program, not root, that opens the port while the link holds it is
// refused by the kernel outright, even when the port's mode would let it in.
TEST(SerialLink, AnotherProgramCannotOpenThePortWhileItIsHeld) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to try the port as another user";
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "no user 'nobody' to try the port as";
    PtyPair pty;
    ASSERT_EQ(chmod(pty.path.c_str(), 0666), 0);
    QuietSerial q;
    q.link.openLink(pty.path, {});
    ASSERT_EQ(q.link.state(), LinkState::CONNECTED);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) _exit(3);
        const int fd = open(pty.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        _exit(fd < 0 && errno == EBUSY ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the second opener was not refused as busy";
}

// A user who is not root opens the port, closes it and opens it again, as a
// change in Options > Signs does: the exclusive hold ends with the link, so
// the second open finds the port free.
TEST(SerialLink, AUserWhoIsNotRootOpensThePortAgainAfterClosingIt) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run the link as another user";
    PtyPair pty;
    ASSERT_FALSE(pty.path.empty());
    ASSERT_EQ(chown(pty.path.c_str(), 65534, 65534), 0);   // the port is the user's to open
    const ChildSaid child = runChild([&](int said) {
        if (!becomeUnprivileged()) return CANNOT_DROP_ROOT;
        SerialLink link;
        link.setReporter([&](const std::string& line) {
            const std::string out = line + "\n";
            (void)!write(said, out.data(), out.size());
        });
        for (int round = 1; round <= 3; ++round) {
            link.openLink(pty.path, {});
            if (link.state() != LinkState::CONNECTED) return round;
            link.closeLink();
        }
        return 0;
    });
    const int result = child.status;
    const std::string& lines = child.text;
    ASSERT_NE(result, CANNOT_DROP_ROOT);
    EXPECT_EQ(result, 0) << "open number " << result << " failed:\n" << lines;
    const std::string connected = "sign " + pty.path + " connected\n";
    EXPECT_EQ(lines, connected + connected + connected);
}

// A path that is no serial port says what it is instead.
TEST(SerialLink, APathThatIsNoPortSaysWhatItIs) {
    TempDir dir;
    const struct {
        std::string path;
        std::string why;
    } cases[] = {
        {dir.file("ttyUSB9"), "not found (unplugged?)"},
        {"/dev/tty", "is not a serial port (it stands for the program's own terminal)"},
        {"/dev/null", "is not a serial port"},
        {dir.path, "cannot be opened (is a directory)"},
    };
    for (const auto& c : cases) {
        QuietSerial q;
        q.link.openLink(c.path, {});
        EXPECT_EQ(q.link.state(), LinkState::RETRYING) << c.path;
        EXPECT_EQ(q.lines, std::vector<std::string>{"sign " + c.path + " " + c.why + "; retrying"});
    }
}

// Run as an unprivileged user: the port is the pseudo-terminal's slave,
// which only root and its group may open.
TEST(SerialLink, APortItMayNotOpenSaysOnceWhatToDo) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run the link as another user";
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "no user 'nobody' to run the link as";
    PtyPair pty;
    const ChildSaid child = runChild([&](int lines) {
        if (setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) return 3;
        SerialLink link;
        link.setReporter([&](const std::string& line) {
            const std::string out = line + "\n";
            (void)!write(lines, out.data(), out.size());
        });
        link.openLink(pty.path, {});
        driveRetries(link, 2, countingFrame(0, 0));   // two more attempts, each refused at once
        return link.state() == LinkState::RETRYING ? 0 : 4;
    });
    const std::string& said = child.text;
    ASSERT_EQ(child.status, 0);
    // The group named is the port's own (dialout for a USB adapter on Debian).
    struct stat info {};
    ASSERT_EQ(stat(pty.path.c_str(), &info), 0);
    const group* owner = getgrgid(info.st_gid);
    const std::string name = info.st_gid != 0 && owner != nullptr ? owner->gr_name : "dialout";
    EXPECT_EQ(said, "sign " + pty.path + " permission denied; add your user to the " + name +
                        " group (sudo adduser $USER " + name + ") and log in again; retrying\n");
}

}   // namespace
}   // namespace marshdash

namespace marshdash {
namespace {

TEST(SerialLine, FormatAndFlowText) {
    const struct {
        const char* text;
        bool ok;
        int dataBits;
        Parity parity;
        int stopBits;
    } formats[] = {
        {"8N1", true, 8, Parity::NONE, 1}, {"7E2", true, 7, Parity::EVEN, 2}, {"5o1", true, 5, Parity::ODD, 1},
        {"9N1", false, 0, {}, 0},          {"4N1", false, 0, {}, 0},          {"8X1", false, 0, {}, 0},
        {"8N3", false, 0, {}, 0},          {"8N", false, 0, {}, 0},           {"8N1 ", false, 0, {}, 0},
    };
    for (const auto& f : formats) {
        SerialLine line;
        ASSERT_EQ(parseLineFormat(f.text, line), f.ok) << f.text;
        if (!f.ok) continue;
        EXPECT_EQ(line.dataBits, f.dataBits) << f.text;
        EXPECT_EQ(line.parity, f.parity) << f.text;
        EXPECT_EQ(line.stopBits, f.stopBits) << f.text;
        SerialLine again;
        ASSERT_TRUE(parseLineFormat(lineFormatText(line), again));
        EXPECT_EQ(lineFormatText(again), lineFormatText(line));
    }
    for (const FlowControl flow : {FlowControl::NONE, FlowControl::RTS_CTS, FlowControl::XON_XOFF}) {
        FlowControl read = FlowControl::NONE;
        ASSERT_TRUE(parseFlowControl(flowControlText(flow), read));
        EXPECT_EQ(read, flow);
    }
    FlowControl flow = FlowControl::NONE;
    EXPECT_TRUE(parseFlowControl("RTSCTS", flow));
    EXPECT_EQ(flow, FlowControl::RTS_CTS);
    EXPECT_FALSE(parseFlowControl("hardware", flow));
}

}   // namespace
}   // namespace marshdash
