#pragma once
// The frame packet sent to the LED sign: FRAME_HEADER, the 100 visible cells
// row by row, FRAME_TRAILER. Shared by the link and the sign simulator's reader.

#include <cstdint>
#include <cstring>

#include "game/state.h"

namespace marshdash {

inline constexpr uint8_t FRAME_HEADER[] = {0x0F, 0x20, 0x0E, 0x02, 0x20};   // SI, space, SO, STX, space
inline constexpr uint8_t FRAME_TRAILER[] = {0x03, 0x09, 0x00};   // ETX, HT, NUL
constexpr int FRAME_HEADER_SIZE = sizeof FRAME_HEADER;
constexpr int FRAME_TRAILER_SIZE = sizeof FRAME_TRAILER;
constexpr int FRAME_CELL_COUNT = FRAME_ROWS * VISIBLE_COLUMNS;
constexpr int FRAME_PACKET_SIZE = FRAME_HEADER_SIZE + FRAME_CELL_COUNT + FRAME_TRAILER_SIZE;

// The packet of one frame; columns beyond the visible ones are not sent.
inline void buildPacket(const DisplayFrame& frame, uint8_t (&packet)[FRAME_PACKET_SIZE]) {
    std::memcpy(packet, FRAME_HEADER, FRAME_HEADER_SIZE);
    for (int row = 0; row < FRAME_ROWS; ++row) {
        std::memcpy(packet + FRAME_HEADER_SIZE + row * VISIBLE_COLUMNS, frame.cells[row], VISIBLE_COLUMNS);
    }
    std::memcpy(packet + FRAME_HEADER_SIZE + FRAME_CELL_COUNT, FRAME_TRAILER, FRAME_TRAILER_SIZE);
}

}   // namespace marshdash
