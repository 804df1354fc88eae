#include "app/locations.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "game/scene.h"

#ifndef MARSHDASH_DATA_FROM_PROGRAM
#define MARSHDASH_DATA_FROM_PROGRAM "../share/games/marshdash"
#endif

namespace marshdash {

namespace {

// The folder that holds the first stage holds the game's data.
std::string firstScene() {
    char name[SCENE_NAME_SIZE];
    sceneFileName(1, name);
    return name;
}

bool isRegularFile(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool isAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

// The folder holding the user's configuration, without a trailing '/'.
std::string configHome() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (isAbsolute(xdg)) return xdg;
    const char* home = std::getenv("HOME");
    if (!isAbsolute(home)) {
        const passwd* user = ::getpwuid(::getuid());
        home = user != nullptr ? user->pw_dir : nullptr;
    }
    if (!isAbsolute(home)) return {};
    return std::string(home) + "/.config";
}

}   // namespace

FileLocations programFolderLocations(const char* programPath) {
    FileLocations files;
    const std::string path = programPath != nullptr ? programPath : "";
    const size_t slash = path.rfind('/');
    files.programDir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    files.dataDir = files.programDir;
    files.settingsPath = files.programDir + SETTINGS_FILE_NAME;
    return files;
}

bool firstSceneFound(const FileLocations& files) {
    return isRegularFile((files.dataDir.empty() ? std::string("./") : files.dataDir) + firstScene());
}

const char* installedDataFromProgram() { return MARSHDASH_DATA_FROM_PROGRAM; }

FileLocations locateFiles(const char* programPath, const char* dataFromProgram) {
    FileLocations files = programFolderLocations(programPath);
    const std::string programDir = files.programDir.empty() ? std::string("./") : files.programDir;

    if (!isRegularFile(programDir + firstScene()) && dataFromProgram != nullptr && *dataFromProgram != '\0') {
        std::string installed = isAbsolute(dataFromProgram) ? dataFromProgram : programDir + dataFromProgram;
        if (installed.back() != '/') installed += '/';
        if (isRegularFile(installed + firstScene())) files.dataDir = installed;
    }

    const std::string besideProgram = programDir + SETTINGS_FILE_NAME;
    if (::access(programDir.c_str(), W_OK) == 0 && isRegularFile(besideProgram)) return files;

    const std::string config = configHome();
    files.settingsPath = config.empty() ? std::string() : config + "/marshdash/" + SETTINGS_FILE_NAME;
    // The seed for the per-user file: the one beside the program, else the installed default.
    if (isRegularFile(besideProgram))
        files.defaultSettings = besideProgram;
    else if (files.dataDir != files.programDir && isRegularFile(files.dataDir + SETTINGS_FILE_NAME))
        files.defaultSettings = files.dataDir + SETTINGS_FILE_NAME;
    return files;
}

}   // namespace marshdash
