#include "game/text.h"

#include <cstring>

namespace marshdash {
namespace {

void put(DisplayFrame& frame, int row, int col, const char* text, size_t count) {
    if (row < 0 || row >= FRAME_ROWS || col < 0) return;
    uint8_t* cells = frame.cells[row];
    for (size_t i = 0; i < count && col + static_cast<int>(i) < FRAME_STRIDE; ++i)
        cells[col + i] = static_cast<uint8_t>(text[i]);
}

}   // namespace

void putText(GameState& g, int row, int col, const char* text) { putText(g.displayFrame, row, col, text); }

void putTextWithZero(GameState& g, int row, int col, const char* text) {
    put(g.displayFrame, row, col, text, std::strlen(text) + 1);
}

void putText(DisplayFrame& frame, int row, int col, const char* text) { put(frame, row, col, text, std::strlen(text)); }

}   // namespace marshdash
