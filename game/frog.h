#pragma once
// The playfield step: the frog, its time, its fate.

#include "host.h"
#include "state.h"

namespace marshdash {

// A home earns the seconds left plus HOME_POINTS; the one that fills the
// last home needed earns LAST_HOME_POINTS more.
constexpr int32_t HOME_POINTS = 100;
constexpr int32_t LAST_HOME_POINTS = 100;

void playingTick(GameState&, Host&);

// Frames of a death animation, 800 ms each.
constexpr uint32_t DEATH_FRAMES = 4;
// The frog's glyph in frame `frame` of its death as `state`; a blank where
// it blinks out, after the last frame and for a frog not dying.
uint8_t deathGlyph(FrogState state, uint32_t frame);

// Row 0: the first 20 bytes of the home row text, zero bytes after its end,
// and the frog marker on every filled home.
void drawHomeRow(GameState&);

}   // namespace marshdash
