#pragma once
// Where the game finds its files: the scenes and cues, and the settings file
// with the high score.

#include <string>

namespace marshdash {

constexpr const char* SETTINGS_FILE_NAME = "Settings.ini";

struct FileLocations {
    std::string programDir;   // the program's own folder, ending with '/'
    std::string dataDir;   // scenes and cues, ending with '/'
    std::string settingsPath;   // the Settings.ini read and written; empty: none
    std::string defaultSettings;   // copied to settingsPath on the first run; may be empty
};

// The program folder and the files beside it, as in the build folder.
FileLocations programFolderLocations(const char* programPath);

// Scenes and cues from the first of the program folder and the installed
// data folder (`dataFromProgram`, relative to the program folder) that holds
// scene1.txt. Settings.ini beside the program while that folder is writable
// and holds one; else $XDG_CONFIG_HOME/marshdash/Settings.ini
// (~/.config/... when unset or not absolute).
FileLocations locateFiles(const char* programPath, const char* dataFromProgram);

// Whether the data folder holds scene1.txt; without it every game ends at once.
bool firstSceneFound(const FileLocations& files);

// The installed data folder relative to the program folder, as the build
// laid it out.
const char* installedDataFromProgram();

}   // namespace marshdash
