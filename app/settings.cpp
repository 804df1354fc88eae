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

}  // namespace marshdash
