// The shared test helpers themselves: a temporary folder lies under TMPDIR and
// goes away whole, the listener hands over exactly what was sent, and the
// packet checks tell a torn stream from a whole one.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/listener.h"
#include "tests/support/packets.h"
#include "tests/support/temp_dir.h"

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
    EXPECT_FALSE(sign.peerClosed(100));
    send(client, "abc", 3, 0);
    close(client);
    EXPECT_TRUE(sign.peerClosed());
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
