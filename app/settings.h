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

constexpr int32_t MAX_ZOOM = 8;

// The window's own choices: [Window] Zoom, FullScreen, StatusBar and
// [Sound] Muted, Volume (25, 50, 75 or 100 per cent). A missing or bad
// value gives its default.
struct WindowSettings {
    int32_t zoom = 1;          // 1..MAX_ZOOM
    bool fullScreen = false;
    bool statusBar = true;
    bool muted = false;
    int32_t volumeStep = 3;    // 0..3, a quarter of full loudness each
};

// Reads them from the settings file in the game's programDir.
WindowSettings loadWindowSettings(const GameState& game);
// Writes the values that differ from `before`; a failure is ignored.
void saveWindowSettings(const GameState& game, const WindowSettings& before, const WindowSettings& now);

}  // namespace marshdash
