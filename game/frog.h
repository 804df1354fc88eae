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

// The frog's squares: columns 0..LAST_COLUMN, rows 0 (the home row) ..START_ROW.
constexpr int32_t LAST_COLUMN = VISIBLE_COLUMNS - 1;
constexpr int32_t START_ROW = FRAME_ROWS - 1;

// A hop with key `pressed` from column x, row y: one square the arrow's way, a left
// hop only from a column above 0, a right one only from below LAST_COLUMN,
// up only from below row 0, down only from above START_ROW; any other key
// stays. True when the frog moved.
bool hop(int32_t& x, int32_t& y, uint8_t pressed);

// The column a frog at column x, row y is carried to by its lane this tick
// (rows 1..START_ROW ride; the home row stands still).
int32_t riddenColumn(const GameState&, int32_t x, int32_t y);

// The seconds left, "%02d" at TIME_COLUMN of TIME_ROW, drawn before the frog
// moves while it is alive; a frog in TIME_ROW from HIDDEN_FROM_COLUMN on
// hides them.
constexpr int32_t TIME_ROW = 4;
constexpr int TIME_COLUMN = 18;
constexpr int32_t HIDDEN_FROM_COLUMN = 13;
constexpr bool hidesTime(int32_t frogX, int32_t frogY) { return frogY >= TIME_ROW && frogX >= HIDDEN_FROM_COLUMN; }

// Frames of a death animation, 800 ms each.
constexpr uint32_t DEATH_FRAMES = 4;
// The frog's glyph in frame `frame` of its death as `state`; a blank where
// it blinks out, after the last frame and for a frog not dying.
uint8_t deathGlyph(FrogState state, uint32_t frame);

// Row 0: the first 20 bytes of the home row text, zero bytes after its end,
// and the frog marker on every filled home.
void drawHomeRow(GameState&);
// The terrain the frog meets, before the time and the lanes' timed effects:
// a cleared frame, the home row and the lanes scrolled to `now`.
void drawTerrain(GameState&, uint32_t now);

}   // namespace marshdash
