#include "game/text.h"

#include <cstring>

namespace marshdash {
namespace {

void put(GameState& g, int row, int col, const char* text, size_t count) {
    if (row < 0 || row >= FRAME_ROWS || col < 0) return;
    uint8_t* cells = g.displayFrame.cells[row];
    for (size_t i = 0; i < count && col + static_cast<int>(i) < FRAME_STRIDE; ++i)
        cells[col + i] = static_cast<uint8_t>(text[i]);
}

}   // namespace

void putText(GameState& g, int row, int col, const char* text) { put(g, row, col, text, std::strlen(text)); }

void putTextWithZero(GameState& g, int row, int col, const char* text) {
    put(g, row, col, text, std::strlen(text) + 1);
}

}   // namespace marshdash
