#include "sign/packet_reader.h"

#include <cstring>

namespace marshdash {

namespace {

constexpr int TRAILER_OFFSET = FRAME_HEADER_SIZE + FRAME_CELL_COUNT;

// Whether the bytes could be the start of a packet: the header and trailer positions
// they reach hold the right bytes; cell positions may hold anything.
bool couldStartPacket(const uint8_t* bytes, int length) {
    for (int i = 0; i < length; ++i) {
        if (i < FRAME_HEADER_SIZE) {
            if (bytes[i] != FRAME_HEADER[i]) return false;
        } else if (i >= TRAILER_OFFSET) {
            if (bytes[i] != FRAME_TRAILER[i - TRAILER_OFFSET]) return false;
        }
    }
    return true;
}

}   // namespace

bool PacketReader::push(uint8_t byte) {
    pending_[pendingLength_++] = byte;
    if (!couldStartPacket(pending_, pendingLength_)) {
        // Drop bytes from the front until what is left could again start a packet;
        // at worst everything goes.
        int drop = 1;
        while (drop < pendingLength_ && !couldStartPacket(pending_ + drop, pendingLength_ - drop)) ++drop;
        skipped_ += static_cast<uint64_t>(drop);
        loseStep();
        pendingLength_ -= drop;
        std::memmove(pending_, pending_ + drop, static_cast<size_t>(pendingLength_));
    }
    if (pendingLength_ < FRAME_PACKET_SIZE) return false;
    std::memcpy(lastCells_, pending_ + FRAME_HEADER_SIZE, FRAME_CELL_COUNT);
    pendingLength_ = 0;
    ++frames_;
    inStep_ = true;
    return true;
}

void PacketReader::loseStep() {
    if (inStep_) ++resyncs_;
    inStep_ = false;
}

void PacketReader::endOfStream() {
    skipped_ += static_cast<uint64_t>(pendingLength_);
    if (pendingLength_ > 0) loseStep();
    pendingLength_ = 0;
}

}   // namespace marshdash
