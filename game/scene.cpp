#include "game/scene.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "game/path.h"

namespace marshdash {
namespace {

// The file's bytes for the scene reader.
class FileSource : public SceneSource {
public:
    explicit FileSource(std::FILE* file) : file_(file) {}
    int get() override {
        const int c = std::fgetc(file_);
        return c == EOF ? -1 : c;
    }

private:
    std::FILE* file_;
};

// The phase offset of the fly cycles: a wrapping sum of clock and calendar readings.
int32_t computeFlySeed(Host& host) {
    uint32_t seed = host.calendarSeconds();
    seed += host.lastMessageCursorPos();
    seed += host.tickCount();
    const LocalTime local = host.localTime();
    seed += static_cast<uint32_t>(local.dayOfMonth) * static_cast<uint32_t>(local.second);
    seed += static_cast<uint32_t>(local.millisecond);
    return static_cast<int32_t>(seed);
}

}   // namespace

void sceneFileName(int32_t stage, char (&name)[SCENE_NAME_SIZE]) {
    std::snprintf(name, sizeof name, "scene%ld.txt", static_cast<long>(stage));
}

void loadScene(GameState& g, Host& host) {
    clearSceneForLoad(g);

    // A path that does not fit counts as missing.
    char name[SCENE_NAME_SIZE];
    sceneFileName(g.stage, name);
    char path[PATH_SIZE];
    const bool fits = programDirPath(g.programDir, name, path);
    // Only a regular file is a scene: a directory or device would load empty,
    // and a pipe or endless device would hold the game in the open or the read.
    std::error_code statusError;
    const bool regular = fits && std::filesystem::is_regular_file(std::filesystem::status(path, statusError));
    std::FILE* file = regular ? std::fopen(path, "rb") : nullptr;
    if (file == nullptr) {
        g.gameMode = ALL_DONE;
        return;
    }

    FileSource source(file);
    SceneReader reader(source);
    readScene(reader, g);
    std::fclose(file);

    g.sceneLoaded = 1;
    g.frogState = FROG_ALIVE;
    g.flySeed = computeFlySeed(host);
    const uint32_t loadedAt = host.tickCount();
    g.stateTick = loadedAt;
    g.sceneStartTick = loadedAt;
}

}   // namespace marshdash
