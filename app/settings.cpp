#include "app/settings.h"

#include <cstdio>
#include <cstring>

#include "app/profile.h"
#include "game/path.h"

namespace marshdash {

namespace {

constexpr char DEFAULT_ADDRESS[] = "127.0.0.1";   // the sign simulator on this machine

// programDir followed by "Settings.ini"; false when it does not fit.
bool settingsPath(const GameState& game, char (&path)[PATH_SIZE]) {
    return programDirPath(game.programDir, "Settings.ini", path);
}

void setProgramDir(GameState& game, const char* programPath) {
    char* dir = game.programDir;
    std::memset(dir, 0, PATH_SIZE);
    const size_t length = programPath ? std::strlen(programPath) : 0;
    if (length == 0) {
        // No path at all: a directory that no file name fits behind.
        std::memset(dir, '/', PATH_SIZE - 1);
        return;
    }
    const char* slash = std::strrchr(programPath, '/');
    const size_t dirLength = slash ? static_cast<size_t>(slash - programPath) + 1 : 0;
    if (dirLength < PATH_SIZE) {
        std::memcpy(dir, programPath, dirLength);
    } else {
        // Too long: keep PATH_SIZE - 1 characters, so that every path built on
        // it overflows and is refused instead of opening a cut-off name.
        std::memcpy(dir, programPath, PATH_SIZE - 1);
    }
}

constexpr int32_t VOLUME_PERCENT_STEP = 25;

// A value that is a plain decimal number in [low, high], or `fallback`.
int32_t readBounded(const char* section, const char* key, int32_t low, int32_t high, int32_t fallback,
                    const char* path) {
    char text[16];
    const uint32_t length = getProfileString(section, key, "", text, sizeof text, path);
    if (length == 0 || length >= sizeof text - 1) return fallback;
    int32_t value = 0;
    for (uint32_t i = 0; i < length; ++i) {
        if (text[i] < '0' || text[i] > '9') return fallback;
        value = value * 10 + (text[i] - '0');
        if (value > high) return fallback;
    }
    return value < low ? fallback : value;
}

bool readFlag(const char* section, const char* key, bool fallback, const char* path) {
    return readBounded(section, key, 0, 1, fallback ? 1 : 0, path) == 1;
}

void writeNumber(const char* section, const char* key, int32_t value, const char* path) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    writeProfileString(section, key, text, path);
}

}  // namespace

AppSettings loadSettings(GameState& game, const char* programPath) {
    setProgramDir(game, programPath);
    char pathBuffer[PATH_SIZE];
    const char* path = settingsPath(game, pathBuffer) ? pathBuffer : nullptr;

    AppSettings settings;
    std::memset(settings.ipAddress, 0, sizeof settings.ipAddress);
    getProfileString("Settings", "IPAddress", DEFAULT_ADDRESS, settings.ipAddress, 99, path);
    settings.ipPort = static_cast<int32_t>(getProfileInt("Settings", "IPPort", 2001, path));
    settings.updateSpeed = static_cast<int32_t>(getProfileInt("Settings", "UpdateSpeed", 300, path));
    game.highScore = static_cast<int32_t>(getProfileInt("GameInfo", "HighScore", 0, path));
    return settings;
}

void saveHighScore(const GameState& game) {
    char path[PATH_SIZE];
    if (!settingsPath(game, path)) return;
    char value[16];
    std::snprintf(value, sizeof value, "%d", static_cast<int>(game.highScore));
    writeProfileString("GameInfo", "HighScore", value, path);
}

WindowSettings loadWindowSettings(const GameState& game) {
    WindowSettings settings;
    char path[PATH_SIZE];
    if (!settingsPath(game, path)) return settings;
    settings.zoom = readBounded("Window", "Zoom", 1, MAX_ZOOM, settings.zoom, path);
    settings.fullScreen = readFlag("Window", "FullScreen", settings.fullScreen, path);
    settings.statusBar = readFlag("Window", "StatusBar", settings.statusBar, path);
    settings.muted = readFlag("Sound", "Muted", settings.muted, path);
    const int32_t percent = readBounded("Sound", "Volume", VOLUME_PERCENT_STEP, 100,
                                        (settings.volumeStep + 1) * VOLUME_PERCENT_STEP, path);
    if (percent % VOLUME_PERCENT_STEP == 0) settings.volumeStep = percent / VOLUME_PERCENT_STEP - 1;
    return settings;
}

void saveWindowSettings(const GameState& game, const WindowSettings& before, const WindowSettings& now) {
    char path[PATH_SIZE];
    if (!settingsPath(game, path)) return;
    if (now.zoom != before.zoom) writeNumber("Window", "Zoom", now.zoom, path);
    if (now.fullScreen != before.fullScreen) writeNumber("Window", "FullScreen", now.fullScreen, path);
    if (now.statusBar != before.statusBar) writeNumber("Window", "StatusBar", now.statusBar, path);
    if (now.muted != before.muted) writeNumber("Sound", "Muted", now.muted, path);
    if (now.volumeStep != before.volumeStep)
        writeNumber("Sound", "Volume", (now.volumeStep + 1) * VOLUME_PERCENT_STEP, path);
}

}  // namespace marshdash
