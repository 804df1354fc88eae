#include "app/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/profile.h"
#include "app/settings_keys.h"

namespace marshdash {

namespace {

// A number key as the INI layer reads it, its default when missing.
int32_t readNumber(const SettingKey& key, const char* path) {
    return static_cast<int32_t>(getProfileInt(key.section, key.name, key.number, path));
}

AppSettings readSettings(GameState& game, const char* path) {
    AppSettings settings;
    std::memset(settings.ipAddress, 0, sizeof settings.ipAddress);
    getProfileString(setting::IP_ADDRESS.section, setting::IP_ADDRESS.name, setting::IP_ADDRESS.text,
                     settings.ipAddress, 99, path);
    settings.ipPort = readNumber(setting::IP_PORT, path);
    settings.updateSpeed = readNumber(setting::UPDATE_SPEED, path);
    game.highScore = readNumber(setting::HIGH_SCORE, path);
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

// A value that is a plain decimal number in [low, high], or `fallback`.
int32_t readBounded(const SettingKey& key, int32_t low, int32_t high, int32_t fallback, const char* path) {
    char text[16];
    const uint32_t length = getProfileString(key.section, key.name, "", text, sizeof text, path);
    if (length == 0 || length >= sizeof text - 1) return fallback;
    int32_t value = 0;
    for (uint32_t i = 0; i < length; ++i) {
        if (text[i] < '0' || text[i] > '9') return fallback;
        value = value * 10 + (text[i] - '0');
        if (value > high) return fallback;
    }
    return value < low ? fallback : value;
}

bool readFlag(const SettingKey& key, bool fallback, const char* path) {
    return readBounded(key, 0, 1, fallback ? 1 : 0, path) == 1;
}

void writeNumber(const SettingKey& key, int32_t value, const char* path) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    writeProfileString(key.section, key.name, text, path);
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

AppSettings loadSettings(GameState& game, const FileLocations& files) {
    // The data folder as the program path: its file name is cut off.
    setProgramDir(game, (files.dataDir + "marshdash").c_str());
    if (files.settingsPath.empty()) return readSettings(game, nullptr);
    removeStaleTempFiles(files.settingsPath.c_str());
    return readSettings(game, files.settingsPath.c_str());
}

std::string defaultSettingsText() {
    std::string text;
    const char* section = nullptr;
    for (const SettingKey* key : setting::ALL) {
        if (!key->inFreshFile) continue;
        if (section == nullptr || std::strcmp(section, key->section) != 0) {
            section = key->section;
            text += std::string("[") + section + "]\n";
        }
        text += std::string(key->name) + "=" + (key->text != nullptr ? key->text : std::to_string(key->number)) + "\n";
    }
    return text;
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
    settings.zoom = readBounded(setting::ZOOM, 1, MAX_ZOOM, 0, path);
    settings.zoomSaved = settings.zoom != 0;
    if (!settings.zoomSaved) settings.zoom = setting::ZOOM.number;
    settings.fullScreen = readFlag(setting::FULL_SCREEN, settings.fullScreen, path);
    settings.statusBar = readFlag(setting::STATUS_BAR, settings.statusBar, path);
    settings.muted = readFlag(setting::MUTED, settings.muted, path);
    const int32_t percent =
        readBounded(setting::VOLUME, VOLUME_PERCENT_STEP, 100, (settings.volumeStep + 1) * VOLUME_PERCENT_STEP, path);
    if (percent % VOLUME_PERCENT_STEP == 0) settings.volumeStep = percent / VOLUME_PERCENT_STEP - 1;
    return settings;
}

void saveWindowSettings(const std::string& settingsPath, const WindowSettings& before, const WindowSettings& now) {
    if (settingsPath.empty()) return;
    const char* path = settingsPath.c_str();
    if (now.zoom != before.zoom) writeNumber(setting::ZOOM, now.zoom, path);
    if (now.fullScreen != before.fullScreen) writeNumber(setting::FULL_SCREEN, now.fullScreen, path);
    if (now.statusBar != before.statusBar) writeNumber(setting::STATUS_BAR, now.statusBar, path);
    if (now.muted != before.muted) writeNumber(setting::MUTED, now.muted, path);
    if (now.volumeStep != before.volumeStep)
        writeNumber(setting::VOLUME, (now.volumeStep + 1) * VOLUME_PERCENT_STEP, path);
}

}   // namespace marshdash

namespace marshdash {

std::string unreadableSettingsReason(const std::string& settingsPath) {
    struct stat info;
    if (settingsPath.empty()) return {};
    if (::stat(settingsPath.c_str(), &info) != 0) {
        if (errno == ELOOP) return "a loop of symbolic links";
        return errno == ENOENT ? std::string() : std::strerror(errno);
    }
    if (!S_ISREG(info.st_mode)) return "not a regular file";
    if (static_cast<uintmax_t>(info.st_size) > PROFILE_SIZE_LIMIT) {
        return "too large (" + std::to_string(info.st_size) + " bytes; at most " + std::to_string(PROFILE_SIZE_LIMIT) +
               ")";
    }
    if (::access(settingsPath.c_str(), R_OK) != 0) return std::strerror(errno);
    return {};
}

std::string reportUnreadableSettings(const std::string& settingsPath, std::FILE* err) {
    const std::string reason = unreadableSettingsReason(settingsPath);
    if (!reason.empty()) {
        std::fprintf(err, "marshdash: %s is not read and will not be written: %s; the defaults apply\n",
                     settingsPath.c_str(), reason.c_str());
    }
    return reason;
}

}   // namespace marshdash
