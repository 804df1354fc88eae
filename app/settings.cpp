#include "app/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/profile.h"
#include "game/path.h"

namespace marshdash {

namespace {

constexpr char DEFAULT_ADDRESS[] = "127.0.0.1";   // the sign simulator on this machine
constexpr int32_t DEFAULT_PORT = 2001;
constexpr int32_t DEFAULT_UPDATE_SPEED = 300;

// programDir followed by "Settings.ini"; false when it does not fit.
bool settingsPath(const GameState& game, char (&path)[PATH_SIZE]) {
    return programDirPath(game.programDir, SETTINGS_FILE_NAME, path);
}

AppSettings readSettings(GameState& game, const char* path) {
    AppSettings settings;
    std::memset(settings.ipAddress, 0, sizeof settings.ipAddress);
    getProfileString("Settings", "IPAddress", DEFAULT_ADDRESS, settings.ipAddress, 99, path);
    settings.ipPort = static_cast<int32_t>(getProfileInt("Settings", "IPPort", DEFAULT_PORT, path));
    settings.updateSpeed = static_cast<int32_t>(getProfileInt("Settings", "UpdateSpeed", DEFAULT_UPDATE_SPEED, path));
    game.highScore = static_cast<int32_t>(getProfileInt("GameInfo", "HighScore", 0, path));
    return settings;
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

// Creates the folder and its missing parents; the new ones with `mode`.
bool makeFolders(const std::string& path, mode_t mode) {
    struct stat info;
    if (::stat(path.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
    const size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !makeFolders(path.substr(0, slash), mode)) return false;
    return ::mkdir(path.c_str(), mode) == 0 || errno == EEXIST;
}

bool writeNewFile(const std::string& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    size_t done = 0;
    bool ok = true;
    while (ok && done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok) ::unlink(path.c_str());
    return ok;
}

}   // namespace

AppSettings loadSettings(GameState& game, const char* programPath) {
    setProgramDir(game, programPath);
    char pathBuffer[PATH_SIZE];
    const char* path = settingsPath(game, pathBuffer) ? pathBuffer : nullptr;

    return readSettings(game, path);
}

void saveHighScore(const GameState& game) {
    char path[PATH_SIZE];
    if (!settingsPath(game, path)) return;
    saveHighScore(game, std::string(path));
}

AppSettings loadSettings(GameState& game, const FileLocations& files) {
    // The data folder as the program path: its file name is cut off.
    setProgramDir(game, (files.dataDir + "marshdash").c_str());
    if (files.settingsPath.empty()) return readSettings(game, nullptr);
    removeStaleTempFiles(files.settingsPath.c_str());
    return readSettings(game, files.settingsPath.c_str());
}

bool saveHighScore(const GameState& game, const std::string& settingsPath) {
    char value[16];
    std::snprintf(value, sizeof value, "%d", static_cast<int>(game.highScore));
    if (!settingsPath.empty() && writeProfileString("GameInfo", "HighScore", value, settingsPath.c_str())) return true;
    std::fprintf(stderr, "marshdash: could not save the high score %s in %s\n", value,
                 settingsPath.empty() ? "a settings file (no home folder)" : settingsPath.c_str());
    return false;
}

std::string defaultSettingsText() {
    return std::string("[Settings]\nIPAddress=") + DEFAULT_ADDRESS + "\nIPPort=" + std::to_string(DEFAULT_PORT) +
           "\nUpdateSpeed=" + std::to_string(DEFAULT_UPDATE_SPEED) + "\n";
}

bool prepareSettingsFile(const FileLocations& files) {
    if (files.settingsPath.empty()) return false;
    if (files.settingsPath == files.programDir + SETTINGS_FILE_NAME) return true;
    struct stat info;
    if (::lstat(files.settingsPath.c_str(), &info) == 0) return true;   // there already, whatever it is
    const std::string folder = files.settingsPath.substr(0, files.settingsPath.rfind('/'));
    if (!makeFolders(folder, 0700)) return false;
    std::string text;
    if (files.defaultSettings.empty() || !readProfileFile(files.defaultSettings.c_str(), text))
        text = defaultSettingsText();
    return writeNewFile(files.settingsPath, text) || errno == EEXIST;
}

WindowSettings loadWindowSettings(const std::string& settingsPath) {
    WindowSettings settings;
    if (settingsPath.empty()) return settings;
    const char* path = settingsPath.c_str();
    settings.zoom = readBounded("Window", "Zoom", 1, MAX_ZOOM, 0, path);
    settings.zoomSaved = settings.zoom != 0;
    if (!settings.zoomSaved) settings.zoom = 1;
    settings.fullScreen = readFlag("Window", "FullScreen", settings.fullScreen, path);
    settings.statusBar = readFlag("Window", "StatusBar", settings.statusBar, path);
    settings.muted = readFlag("Sound", "Muted", settings.muted, path);
    const int32_t percent =
        readBounded("Sound", "Volume", VOLUME_PERCENT_STEP, 100, (settings.volumeStep + 1) * VOLUME_PERCENT_STEP, path);
    if (percent % VOLUME_PERCENT_STEP == 0) settings.volumeStep = percent / VOLUME_PERCENT_STEP - 1;
    return settings;
}

void saveWindowSettings(const std::string& settingsPath, const WindowSettings& before, const WindowSettings& now) {
    if (settingsPath.empty()) return;
    const char* path = settingsPath.c_str();
    if (now.zoom != before.zoom) writeNumber("Window", "Zoom", now.zoom, path);
    if (now.fullScreen != before.fullScreen) writeNumber("Window", "FullScreen", now.fullScreen, path);
    if (now.statusBar != before.statusBar) writeNumber("Window", "StatusBar", now.statusBar, path);
    if (now.muted != before.muted) writeNumber("Sound", "Muted", now.muted, path);
    if (now.volumeStep != before.volumeStep)
        writeNumber("Sound", "Volume", (now.volumeStep + 1) * VOLUME_PERCENT_STEP, path);
}

}   // namespace marshdash

namespace marshdash {

std::string unreadableSettingsReason(const std::string& settingsPath) {
    struct stat info;
    if (settingsPath.empty() || ::stat(settingsPath.c_str(), &info) != 0) return {};
    if (!S_ISREG(info.st_mode)) return "not a regular file";
    if (static_cast<uintmax_t>(info.st_size) > PROFILE_SIZE_LIMIT) {
        return "too large (" + std::to_string(info.st_size) + " bytes; at most " + std::to_string(PROFILE_SIZE_LIMIT) +
               ")";
    }
    return {};
}

}   // namespace marshdash
