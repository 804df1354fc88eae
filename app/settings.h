#pragma once
// The settings file next to the program: the terminal's address and port, the
// tick period and the high score.

#include <cstdint>

#include "game/state.h"

namespace marshdash {

struct AppSettings {
    char ipAddress[100];   // at most 98 characters and a terminating zero
    int32_t ipPort;
    int32_t updateSpeed;   // milliseconds
};

// Sets programDir from the program file's full path, reads the settings and
// the high score. A program directory too long for programDir leaves every
// file unopened: the defaults apply.
AppSettings loadSettings(GameState& game, const char* programPath);

// Writes the high score into the settings file; a failure is ignored.
void saveHighScore(const GameState& game);

}  // namespace marshdash
