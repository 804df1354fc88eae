#pragma once
// Lane scrolling and the timed lane effects: dives, jaws and flies.

#include <cstdint>

#include "state.h"

namespace marshdash {

// The lane's cells: its text less the final byte, the line end; 0 or less
// for a lane without cells.
int32_t laneLength(const GameState&, int lane);

// Diving and jaws run only in a moving lane with a positive period.
inline bool divesRun(const Lane& lane) { return lane.divePeriod > 0 && lane.speed != 0; }
inline bool jawsRun(const Lane& lane) { return lane.crocEatPeriod > 0 && lane.speed != 0; }

void scrollLanes(GameState&, uint32_t now);
// Columns the lane's content moved left this tick (negative: right).
int32_t laneShift(const GameState&, int lane);
void applyDives(GameState&, uint32_t now);
void applyJaws(GameState&, uint32_t now);
void moveFlies(GameState&, uint32_t now);
// The three in the order the tick applies them: dives, jaws, flies.
void applyLaneEffects(GameState&, uint32_t now);

}   // namespace marshdash
