// A scene file of any bytes, read by the game's loader from a file and by the
// scene reader from memory: both must fill the scene block alike. The game
// then plays a few seconds of it with the frog hopping about, so whatever
// values the scene holds go through the lanes, the frog and the screens.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/engine.h"
#include "tests/support/fake_host.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace marshdash;

constexpr int8_t MOVES[] = {0x26, 0, 0x25, 0x26, 0, 0x27, 0x28, 0, 0x26, 0x26};
constexpr int TICKS = 64;
constexpr uint32_t TICK_MS = 37;

const test::TempDir& folder() {
    static const test::TempDir dir;
    return dir;
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    folder().write("scene1.txt", bytes);

    static GameState fromFile;
    fromFile = GameState{};
    const std::string dir = folder().programDir();
    std::memcpy(fromFile.programDir, dir.c_str(), dir.size() + 1);
    fromFile.gameMode = PLAYING;
    fromFile.stage = 1;
    fromFile.lives = 3;
    static GameState fromMemory;
    fromMemory = fromFile;

    test::FakeHost host;
    host.clock = 10001;
    loadScene(fromFile, host);

    clearSceneForLoad(fromMemory);
    MemorySource source(bytes);
    SceneReader reader(source);
    readScene(reader, fromMemory);
    fromMemory.frogState = fromFile.frogState;
    const size_t block = offsetof(GameState, flySeed) - offsetof(GameState, sceneTitle);
    if (std::memcmp(fromFile.sceneTitle, fromMemory.sceneTitle, block) != 0) std::abort();

    for (int i = 0; i < TICKS; ++i) {
        host.clock += TICK_MS;
        fromFile.lastKey = MOVES[i % sizeof MOVES];
        tick(fromFile, host);
    }
    return 0;
}
