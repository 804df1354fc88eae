#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sign/packet_reader.h"
#include "tests/support/packets.h"

namespace marshdash {
namespace {

using namespace test;

// Cells free of header bytes, so a rejected packet holds no false start.
const Bytes A = cellsFrom(0x40);
const Bytes B = cellsFrom(0x90);
const Bytes NUL_CELLS(100, 0x00);
// Cells that repeat the header and trailer bytes are still just cells.
const Bytes LOOKALIKE = [] {
    Bytes c;
    while (c.size() < 100) c = join({c, WIRE_HEADER, WIRE_TRAILER});
    c.resize(100);
    return c;
}();

struct Case {
    std::string name;
    std::vector<Bytes> streams;   // each stream ends as a connection closing
    std::vector<Bytes> frames;
    uint64_t skipped;
    uint64_t resyncs;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class PacketReaderCase : public ::testing::TestWithParam<Case> {};

TEST_P(PacketReaderCase, YieldsExactlyTheGoodPackets) {
    PacketReader reader;
    std::vector<Bytes> got;
    for (const Bytes& stream : GetParam().streams) {
        for (uint8_t b : stream)
            if (reader.push(b)) got.emplace_back(reader.cells(), reader.cells() + 100);
        reader.endOfStream();
    }
    EXPECT_EQ(got, GetParam().frames);
    EXPECT_EQ(reader.framesReceived(), GetParam().frames.size());
    EXPECT_EQ(reader.bytesSkipped(), GetParam().skipped);
    EXPECT_EQ(reader.resyncs(), GetParam().resyncs);
}

const Bytes BAD_TRAILER = join({WIRE_HEADER, A, Bytes{0x03, 0x09, 0x01}});
const Bytes STRETCHED = join({WIRE_HEADER, slice(A, 0, 50), Bytes{0x11, 0x22}, slice(A, 50, 100), WIRE_TRAILER});

INSTANTIATE_TEST_SUITE_P(
    Streams, PacketReaderCase,
    ::testing::Values(
        Case{"OnePacket", {packet(A)}, {A}, 0, 0},
        Case{"BackToBack", {join({packet(A), packet(B), packet(A)})}, {A, B, A}, 0, 0},
        Case{"ZeroAndLookalikeCells", {join({packet(NUL_CELLS), packet(LOOKALIKE)})}, {NUL_CELLS, LOOKALIKE}, 0, 0},
        Case{"GarbageBefore", {join({Bytes{0x41, 0x0F, 0x0F, 0x20, 0x99}, packet(A)})}, {A}, 5, 1},
        Case{"GarbageBetween", {join({packet(A), Bytes(7, 0xFF), packet(B)})}, {A, B}, 7, 1},
        Case{"HeaderCutShort", {join({slice(WIRE_HEADER, 0, 3), packet(B)})}, {B}, 3, 1},
        Case{"BytesInsertedInsidePacket", {join({STRETCHED, packet(B)})}, {B}, 110, 1},
        Case{"BadTrailer", {join({BAD_TRAILER, packet(B)})}, {B}, 108, 1},
        Case{"PacketCutShortThenWhole", {join({slice(packet(A), 0, 45), packet(B)})}, {B}, 45, 1},
        Case{"TwoLossesBetweenGoodPackets",
             {join({Bytes{0x41, 0x42}, packet(A), Bytes(3, 0xFF), Bytes{0x0F, 0x20}, packet(B)})},
             {A, B},
             7,
             2},
        Case{"CloseMidPacket", {join({packet(A), slice(packet(B), 0, 60)})}, {A}, 60, 1},
        // The rest of a packet on a new connection must not complete the old one.
        Case{"RestOnNextConnection",
             {slice(packet(A), 0, 55), join({slice(packet(A), 55, 108), packet(B)})},
             {B},
             108,
             1}),
    [](const auto& info) { return info.param.name; });

}   // namespace
}   // namespace marshdash
