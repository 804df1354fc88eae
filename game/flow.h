#pragma once
// The game step and the screens around the playfield.

#include "host.h"
#include "state.h"

namespace marshdash {

// Points counted into the score per tick of the well-done and all-done screens.
constexpr int32_t COUNT_UP_STEP = 75;

// Runs the handler of the current screen.
void tick(GameState&, Host&);

void attractTick(GameState&);
void gameOverTick(GameState&, Host&);
void diedTick(GameState&, Host&);
void homeReachedTick(GameState&, Host&);
void allDoneTick(GameState&, Host&);
// One step of counting pending points into the score.
void countUpPoints(GameState&, uint32_t now);

}  // namespace marshdash
