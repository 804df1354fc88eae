#pragma once
// Lane scrolling and the timed lane effects: dives, jaws and flies.

#include <cstdint>

#include "state.h"

namespace marshdash {

void scrollLanes(GameState&, uint32_t now);
// Columns the lane's content moved left this tick (negative: right).
int32_t laneShift(const GameState&, int lane);
void applyDives(GameState&, uint32_t now);
void applyJaws(GameState&, uint32_t now);
void moveFlies(GameState&, uint32_t now);

}  // namespace marshdash
