#pragma once
// The settings file next to the program: the terminal's address and port, the
// tick period and the high score.

#include <cstdint>
#include <cstdio>
#include <string>

#include "app/locations.h"
#include "app/settings_keys.h"
#include "game/state.h"

namespace marshdash {

struct AppSettings {
    char ipAddress[100];   // at most 98 characters and a terminating zero
    int32_t ipPort;
    int32_t updateSpeed;   // milliseconds
};

// Sets programDir to files.dataDir, removes leftover temporary files of the
// settings file and reads it (files.settingsPath; empty: the defaults).
AppSettings loadSettings(GameState& game, const FileLocations& files);

// Makes the per-user settings file on the first run: its folder with mode
// 0700, the file a copy of defaultSettings (or a fresh file). Does nothing when the
// settings file is the one beside the program or already exists. False when
// it could not be made.
bool prepareSettingsFile(const FileLocations& files);

// A fresh settings file holding every setting at its default, for a player
// to edit.
std::string defaultSettingsText();

constexpr int32_t MAX_ZOOM = 8;
constexpr int32_t VOLUME_PERCENT_STEP = 25;

// The window's own choices: [Window] Zoom, FullScreen, StatusBar and
// [Sound] Muted, Volume (25, 50, 75 or 100 per cent). A missing or bad
// value gives its default.
struct WindowSettings {
    int32_t zoom = setting::ZOOM.number;   // 1..MAX_ZOOM
    bool fullScreen = setting::FULL_SCREEN.number != 0;
    bool statusBar = setting::STATUS_BAR.number != 0;
    bool muted = setting::MUTED.number != 0;
    int32_t volumeStep = setting::VOLUME.number / VOLUME_PERCENT_STEP - 1;   // 0..3, a quarter of full loudness each
    bool zoomSaved = false;   // the file holds a zoom of its own
};

// Reads them from the settings file at `settingsPath`.
WindowSettings loadWindowSettings(const std::string& settingsPath);
// Writes the values that differ from `before`; a failure is ignored.
void saveWindowSettings(const std::string& settingsPath, const WindowSettings& before, const WindowSettings& now);

}   // namespace marshdash

namespace marshdash {

// Why the settings file at `settingsPath` is not read (and so never
// written): "too large (N bytes; at most 1048576)", "not a regular file",
// "a loop of symbolic links" or why it cannot be opened. Empty when it is
// fine or missing.
std::string unreadableSettingsReason(const std::string& settingsPath);

// The same, said in one line on `err` when there is a reason.
std::string reportUnreadableSettings(const std::string& settingsPath, std::FILE* err);

}   // namespace marshdash
