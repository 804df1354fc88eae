#pragma once
// Frame packets as the sign expects them on the wire, written out here on
// their own rather than taken from the builder under test.

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace marshdash::test {

using Bytes = std::vector<uint8_t>;

inline const Bytes WIRE_HEADER = {0x0F, 0x20, 0x0E, 0x02, 0x20};
inline const Bytes WIRE_TRAILER = {0x03, 0x09, 0x00};
constexpr size_t PACKET = 108;

inline Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline Bytes slice(const Bytes& b, size_t from, size_t to) { return Bytes(b.begin() + from, b.begin() + to); }

// 100 cells counting up from `first`, wrapping past 0xFF.
inline Bytes cellsFrom(int first) {
    Bytes c(100);
    for (int i = 0; i < 100; ++i) c[i] = static_cast<uint8_t>(first + i);
    return c;
}

// Header, the 100 cells, trailer.
inline Bytes packet(const Bytes& cells) { return join({WIRE_HEADER, cells, WIRE_TRAILER}); }

// How a stream falls apart into packets. `whole` holds when every packet sits
// in its 108 bytes with header and trailer in place, at most an unfinished last one
// after it.
struct PacketCut {
    bool whole = true;
    size_t packets = 0;
    size_t tail = 0;   // bytes of an unfinished last packet
    std::string why;
    std::vector<Bytes> cells;
};

inline PacketCut cutPackets(const Bytes& stream) {
    PacketCut cut;
    size_t at = 0;
    for (; at + PACKET <= stream.size(); at += PACKET) {
        if (!std::equal(WIRE_HEADER.begin(), WIRE_HEADER.end(), stream.begin() + at) ||
            !std::equal(WIRE_TRAILER.begin(), WIRE_TRAILER.end(), stream.begin() + at + PACKET - 3)) {
            cut.whole = false;
            cut.why = "packet " + std::to_string(cut.packets) + " at byte " + std::to_string(at) + " is torn";
            return cut;
        }
        cut.cells.emplace_back(stream.begin() + at + 5, stream.begin() + at + 105);
        ++cut.packets;
    }
    cut.tail = stream.size() - at;
    for (size_t i = 0; i < cut.tail; ++i) {
        const uint8_t b = stream[at + i];
        const bool fits = i < 5 ? b == WIRE_HEADER[i] : i < 105 || b == WIRE_TRAILER[i - 105];
        if (!fits) {
            cut.whole = false;
            cut.why = "the unfinished last packet is torn";
        }
    }
    return cut;
}

}   // namespace marshdash::test
