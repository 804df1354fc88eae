#pragma once
// Frames for link and window tests: counting cells, frames that carry their
// own number so a receiver can tell which frame a packet came from, and the
// game as the window starts it. Includes the game's frame record (header
// only).

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "game/state.h"
#include "tests/support/packets.h"

namespace marshdash::test {

// A game on the attract screen with a cleared frame, as the window makes it.
inline std::unique_ptr<GameState> attractGame() {
    auto game = std::make_unique<GameState>();
    game->gameMode = ATTRACT;
    clearDisplay(*game);
    return game;
}

// A frame whose visible cells count up from `first` and whose unseen columns hold `unseen`.
inline DisplayFrame countingFrame(int first, uint8_t unseen) {
    DisplayFrame f;
    std::memset(f.cells, unseen, sizeof f.cells);
    for (int r = 0; r < FRAME_ROWS; ++r)
        for (int c = 0; c < VISIBLE_COLUMNS; ++c) f.cells[r][c] = static_cast<uint8_t>(first + r * VISIBLE_COLUMNS + c);
    return f;
}

// The packet of a frame's visible cells.
inline Bytes packetOf(const DisplayFrame& f) {
    Bytes cells;
    for (int r = 0; r < FRAME_ROWS; ++r) cells.insert(cells.end(), f.cells[r], f.cells[r] + VISIBLE_COLUMNS);
    return packet(cells);
}

// Frame n of a run: its number in the first eight cells, a pattern of it in the rest.
inline DisplayFrame numberedFrame(uint32_t n) {
    DisplayFrame f = countingFrame(static_cast<int>(n * 7), 0x55);
    for (int i = 0; i < 8; ++i) f.cells[0][i] = static_cast<uint8_t>("0123456789ABCDEF"[(n >> (28 - 4 * i)) & 0xF]);
    return f;
}

// The number of the frame whose cells these are.
inline uint32_t numberOf(const Bytes& cells) {
    return static_cast<uint32_t>(std::stoul(std::string(cells.begin(), cells.begin() + 8), nullptr, 16));
}

}   // namespace marshdash::test
