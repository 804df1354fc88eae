#pragma once
// The playfield step: the frog, its time, its fate.

#include "host.h"
#include "state.h"

namespace marshdash {

void playingTick(GameState&, Host&);

// The arrow keys, which move the frog.
bool isMoveKey(int8_t key);

// Row 0: the first 20 bytes of the home row text, zero bytes after its end,
// and the frog marker on every filled home.
void drawHomeRow(GameState&);

}  // namespace marshdash
