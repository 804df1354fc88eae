#pragma once
// Cuts the byte stream from the game into frame packets: header, 100 cells, trailer.
// Anything that cannot be part of a packet is skipped up to the next header.

#include <cstdint>

#include "terminal/packet.h"

namespace marshdash {

class PacketReader {
public:
    // Takes one byte; true when it completes a good packet, whose cells() are then valid
    // until the next push.
    bool push(uint8_t byte);
    // The stream ended: a partial packet is dropped and its bytes count as skipped.
    void endOfStream();

    const uint8_t* cells() const { return lastCells; }
    uint64_t framesReceived() const { return frames; }
    uint64_t bytesSkipped() const { return skipped; }

private:
    uint8_t pending[FRAME_PACKET_SIZE] = {};
    int pendingLength = 0;
    uint8_t lastCells[FRAME_CELL_COUNT] = {};
    uint64_t frames = 0;
    uint64_t skipped = 0;
};

}  // namespace marshdash
