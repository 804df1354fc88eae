#pragma once
// The playfield step: the frog, its time, its fate.

#include "host.h"
#include "state.h"

namespace marshdash {

void playingTick(GameState&, Host&);

}  // namespace marshdash
