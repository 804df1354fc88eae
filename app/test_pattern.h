#pragma once
// The Signs dialog's test pattern: every cell lit, then each row's number
// and each column's letter, so a sign shows whether it is whole and the
// right way round.

#include <array>

#include "game/state.h"

namespace marshdash {

constexpr uint8_t FULL_BLOCK = 0xDB;   // code page 437

// [0]: all 100 cells FULL_BLOCK. [1]: row r reads its number '1' + r, then
// the letters of columns 2 to 20 ("1BCD...T").
std::array<DisplayFrame, 2> testPatternFrames();

}   // namespace marshdash
