#pragma once
// What a cell byte does to a frog that lands on it, for all 256 values.

#include <cstdint>

#include "state.h"

namespace marshdash {

enum class CellRole { WATER, SAFE, JAWS, HOME, FLY, DEADLY };

constexpr CellRole cellRole(uint8_t b) {
    if (b == cell::BLANK) return CellRole::WATER;
    if ((b >= 0x30 && b <= 0x39) || (b >= cell::HEAD_RIGHT && b <= cell::SHADE_DARK)) return CellRole::SAFE;
    if (b == cell::JAW_OPEN_LEFT || b == cell::JAW_CLOSED || b == cell::JAW_OPEN_RIGHT) return CellRole::JAWS;
    if (b == cell::HOME) return CellRole::HOME;
    if (b == cell::FLY_A || b == cell::FLY_B) return CellRole::FLY;
    return CellRole::DEADLY;
}

}   // namespace marshdash
