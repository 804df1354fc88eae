// The sign's packet reader over any byte stream. Every byte is either part of
// a good packet or counted as skipped, and each good packet's cells are the
// 100 bytes after its header.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "sign/packet_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    marshdash::PacketReader reader;
    for (size_t i = 0; i < size; ++i) {
        if (!reader.push(data[i])) continue;
        // The packet just completed ends at byte i.
        const size_t start = i + 1 - marshdash::FRAME_PACKET_SIZE;
        if (std::memcmp(data + start, marshdash::FRAME_HEADER, marshdash::FRAME_HEADER_SIZE) != 0) std::abort();
        if (std::memcmp(reader.cells(), data + start + marshdash::FRAME_HEADER_SIZE, marshdash::FRAME_CELL_COUNT) != 0)
            std::abort();
    }
    reader.endOfStream();
    if (reader.framesReceived() * marshdash::FRAME_PACKET_SIZE + reader.bytesSkipped() != size) std::abort();
    return 0;
}
