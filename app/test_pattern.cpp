#include "app/test_pattern.h"

#include <cstring>

namespace marshdash {

std::array<DisplayFrame, 2> testPatternFrames() {
    std::array<DisplayFrame, 2> frames{};
    for (int r = 0; r < FRAME_ROWS; ++r) {
        std::memset(frames[0].cells[r], FULL_BLOCK, VISIBLE_COLUMNS);
        frames[1].cells[r][0] = static_cast<uint8_t>('1' + r);
        for (int c = 1; c < VISIBLE_COLUMNS; ++c) frames[1].cells[r][c] = static_cast<uint8_t>('A' + c);
    }
    return frames;
}

}   // namespace marshdash
