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

    const uint8_t* cells() const { return lastCells_; }
    uint64_t framesReceived() const { return frames_; }
    uint64_t bytesSkipped() const { return skipped_; }
    // How often the reader lost step: bytes were skipped after a good packet, at the
    // start, or a stream ended mid-packet. A run of skipped bytes counts once.
    uint64_t resyncs() const { return resyncs_; }

private:
    void loseStep();

    uint8_t pending_[FRAME_PACKET_SIZE] = {};
    int pendingLength_ = 0;
    uint8_t lastCells_[FRAME_CELL_COUNT] = {};
    uint64_t frames_ = 0;
    uint64_t skipped_ = 0;
    uint64_t resyncs_ = 0;
    bool inStep_ = true;
};

}   // namespace marshdash
