#pragma once
// What the signs show while the game is paused: the frozen frame with
// PAUSED across its middle row, as the window writes it over its own.

#include "game/state.h"

namespace marshdash {

// The word the window and the signs show while paused.
constexpr char PAUSED_TEXT[] = "PAUSED";

// A copy of `frozen` with " PAUSED " centred on its middle row (a blank cell
// either side keeps the word apart from the field); `frozen` is untouched.
DisplayFrame pausedFrame(const DisplayFrame& frozen);

}   // namespace marshdash
