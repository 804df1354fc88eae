// The shared test helpers themselves: a temporary folder lies under TMPDIR and
// goes away whole, the listener hands over exactly what was sent, and the
// packet checks tell a torn stream from a whole one, and what a session left
// running or mounted is found, wherever it went.

#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/mount.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "tests/support/listener.h"
#include "tests/support/packets.h"
#include "tests/support/processes.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_until.h"

namespace marshdash::test {
namespace {

TEST(TempDir, LiesUnderTmpdirAndIsRemovedWithItsContents) {
    const TempDir outer;
    const char* before = std::getenv("TMPDIR");
    const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
    setenv("TMPDIR", outer.path.c_str(), 1);
    std::string inner;
    {
        const TempDir dir;
        inner = dir.path;
        EXPECT_EQ(std::filesystem::path(dir.path).parent_path(), std::filesystem::path(outer.path));
        EXPECT_EQ(dir.programDir(), dir.path + "/");
        EXPECT_EQ(dir.write("a.txt", std::string("x\0y\n", 4)), dir.file("a.txt"));
        EXPECT_EQ(dir.read("a.txt"), std::string("x\0y\n", 4));
        dir.write("a.txt", "shorter");
        EXPECT_EQ(readFile(dir.file("a.txt")), "shorter");
        std::filesystem::create_directories(dir.file("deep/er"));
        writeFile(dir.file("deep/er/b.txt"), "b");
        dir.remove("a.txt");
        EXPECT_FALSE(std::filesystem::exists(dir.file("a.txt")));
    }
    if (saved) {
        setenv("TMPDIR", saved->c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }
    EXPECT_FALSE(std::filesystem::exists(inner));
    EXPECT_TRUE(std::filesystem::is_empty(outer.path));
}

// Starts `sleep` with `environment` (null: this one's), ignoring SIGTERM;
// with `detach`, in a session of its own under a parent that has ended, as
// a service a bus started does. The sleep's id.
pid_t stubborn(bool detach, const char* const* environment = environ) {
    int ids[2];
    if (pipe(ids) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(ids[0]);
        if (detach && (setsid() < 0 || fork() != 0)) _exit(0);
        signal(SIGTERM, SIG_IGN);   // ignored stays ignored through exec
        const pid_t self = getpid();
        (void)!write(ids[1], &self, sizeof self);
        close(ids[1]);
        execle("/bin/sleep", "sleep", "600", static_cast<char*>(nullptr), environment);
        _exit(127);
    }
    close(ids[1]);
    pid_t id = -1;
    if (read(ids[0], &id, sizeof id) != sizeof id) id = -1;
    close(ids[0]);
    if (detach) waitpid(child, nullptr, 0);
    return id;
}

TEST(Session, ItsProcessesAreFoundByEnvironmentOrParentAndEnded) {
    const TempDir dir;
    const std::string mark = "XDG_RUNTIME_DIR=" + dir.path;
    const char* const marked[] = {"PATH=/usr/bin:/bin", mark.c_str(), nullptr};
    const pid_t escaped = stubborn(true, marked);   // found by its environment alone
    ASSERT_GT(escaped, 0);
    const pid_t root = stubborn(false);
    ASSERT_GT(root, 0);
    const auto has = [](const std::vector<pid_t>& pids, pid_t pid) {
        return std::find(pids.begin(), pids.end(), pid) != pids.end();
    };
    // The sleep with the mark carries it only once it has started.
    waitUntil([&] { return has(sessionProcesses(mark), escaped); }, 30000);
    EXPECT_TRUE(has(sessionProcesses(mark), escaped));
    EXPECT_FALSE(has(sessionProcesses(mark), root));
    EXPECT_TRUE(has(sessionProcesses(mark, root), root));
    EXPECT_FALSE(has(sessionProcesses(mark, root), getpid()));
    EXPECT_TRUE(sessionProcesses("XDG_RUNTIME_DIR=" + dir.path + "x").empty());

    EXPECT_EQ(endSession(mark, root, std::chrono::milliseconds(100)), std::vector<pid_t>{});
    EXPECT_TRUE(sessionProcesses(mark, root).empty());
    EXPECT_EQ(kill(escaped, 0) == 0 ? detail::processState(escaped) : 'Z', 'Z');
    EXPECT_EQ(waitpid(root, nullptr, WNOHANG), -1);   // reaped
}

TEST(Session, MountsUnderAFolderAreListed) {
    const TempDir dir;
    const std::string point = dir.file("run time\\doc");
    std::filesystem::create_directories(point);
    std::filesystem::create_directories(dir.path + "-beside");
    if (mount("none", point.c_str(), "tmpfs", 0, nullptr) != 0) GTEST_SKIP() << "no mounting here (not root)";
    const bool beside = mount("none", (dir.path + "-beside").c_str(), "tmpfs", 0, nullptr) == 0;
    EXPECT_EQ(mountsUnder(dir.path), std::vector<std::string>{point});
    EXPECT_EQ(mountsUnder(point), std::vector<std::string>{point});
    EXPECT_EQ(umount(point.c_str()), 0);
    EXPECT_TRUE(mountsUnder(dir.path).empty());
    if (beside) umount((dir.path + "-beside").c_str());
    std::filesystem::remove(dir.path + "-beside");
}

TEST(Listener, ReceivesExactlyWhatWasAskedThenTheRestAndTheClose) {
    Listener sign;
    ASSERT_NE(sign.port, 0);
    EXPECT_FALSE(sign.acceptClient(50)) << "no client yet";
    const int client = connectTo(sign.port);
    ASSERT_GE(client, 0);
    ASSERT_TRUE(sign.acceptClient());
    const Bytes sent = join({packet(cellsFrom(0)), packet(cellsFrom(100))});
    ASSERT_EQ(send(client, sent.data(), sent.size(), 0), static_cast<ssize_t>(sent.size()));
    EXPECT_EQ(sign.receive(PACKET), slice(sent, 0, PACKET));
    EXPECT_EQ(sign.receive(10, 50), slice(sent, PACKET, PACKET + 10));
    close(client);
    EXPECT_EQ(sign.receiveToEnd(), slice(sent, PACKET + 10, sent.size()));
    EXPECT_TRUE(sign.receive(1, 50).empty());
}

TEST(Listener, PeerClosedOnlyOnceTheClientHasGone) {
    Listener sign;
    const int client = connectTo(sign.port);
    ASSERT_GE(client, 0);
    ASSERT_TRUE(sign.acceptClient());
    // Bytes from a client still there: read and passed over, no close seen.
    ASSERT_EQ(send(client, "abc", 3, 0), 3);
    int waiting = 0;
    for (const auto start = Clock::now(); waiting < 3 && msSince(start) < 10000;) {   // at the listener's socket
        ASSERT_EQ(ioctl(sign.clientFd, FIONREAD, &waiting), 0);
    }
    ASSERT_EQ(waiting, 3);
    EXPECT_FALSE(sign.peerClosed(0));
    uint8_t left = 0;
    EXPECT_EQ(recv(sign.clientFd, &left, 1, MSG_DONTWAIT), -1) << "the bytes were not looked at";
    send(client, "abc", 3, 0);
    close(client);
    EXPECT_TRUE(sign.peerClosed());
}

// Whether the far end of a loopback connection has read what was sent, from
// the kernel's table: not while the bytes wait in its socket.
TEST(Listener, ReadByPeerOnlyOnceTheListenerReadsTheBytes) {
    Listener sign;
    const int client = connectTo(sign.port);
    ASSERT_GE(client, 0);
    ASSERT_TRUE(sign.acceptClient());
    auto readWithin = [&] { return waitUntil([&] { return readByPeer(client); }, 10000); };
    EXPECT_TRUE(readWithin());   // nothing sent
    ASSERT_EQ(send(client, "abc", 3, 0), 3);
    EXPECT_FALSE(readByPeer(client));
    EXPECT_EQ(sign.receive(3), (Bytes{'a', 'b', 'c'}));
    EXPECT_TRUE(readWithin());
    close(client);
}

TEST(Packets, HeaderAndTrailerAsOnTheWire) {
    const Bytes p = packet(cellsFrom(0xFE));
    ASSERT_EQ(p.size(), PACKET);
    EXPECT_EQ(slice(p, 0, 5), (Bytes{0x0F, 0x20, 0x0E, 0x02, 0x20}));
    EXPECT_EQ(p[5], 0xFE);
    EXPECT_EQ(p[7], 0x00);   // the cells wrap past 0xFF
    EXPECT_EQ(slice(p, 105, 108), (Bytes{0x03, 0x09, 0x00}));
}

TEST(Packets, CutTellsTornStreamsFromWholeOnes) {
    const Bytes a = packet(cellsFrom(0)), b = packet(cellsFrom(100));
    Bytes badHeader = b, badTrailer = b;
    badHeader[2] = 0x00;
    badTrailer[106] = 0x00;
    const struct {
        const char* name;
        Bytes stream;
        bool whole;
        size_t packets;
        size_t tail;
    } cases[] = {
        {"nothing", {}, true, 0, 0},
        {"two packets", join({a, b}), true, 2, 0},
        {"an unfinished last one", join({a, slice(b, 0, 60)}), true, 1, 60},
        {"a torn header", join({a, badHeader}), false, 1, 0},
        {"a torn trailer", join({a, badTrailer}), false, 1, 0},
        {"a byte too many", join({a, Bytes{0x41}, b}), false, 1, 0},
        {"a torn unfinished one", join({a, slice(badHeader, 0, 10)}), false, 1, 10},
    };
    for (const auto& c : cases) {
        const PacketCut cut = cutPackets(c.stream);
        EXPECT_EQ(cut.whole, c.whole) << c.name;
        EXPECT_EQ(cut.packets, c.packets) << c.name;
        if (c.whole) {
            EXPECT_EQ(cut.tail, c.tail) << c.name;
        }
        EXPECT_EQ(cut.cells.size(), cut.packets) << c.name;
    }
    EXPECT_EQ(cutPackets(join({a, b})).cells[1], cellsFrom(100));
}

}   // namespace
}   // namespace marshdash::test
