// Speed of the engine's steps, and the heap allocations they make.
//
// Every allocation in the process is counted (tests/support/allocation_count);
// the benchmarks report allocations per iteration. The engine tests check
// that a tick makes none.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "game/engine.h"
#include "tests/support/allocation_count.h"
#include "tests/support/busy_scene.h"

namespace {

using namespace marshdash;

using test::CountingHost;

class SceneFiles {
public:
    SceneFiles() {
        std::string pattern = (std::filesystem::temp_directory_path() / "marshdash-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) dir_ = pattern;
        if (std::FILE* f = std::fopen((dir_ + "/scene1.txt").c_str(), "wb")) {
            std::fputs(test::BUSY_SCENE, f);
            std::fclose(f);
        }
    }
    ~SceneFiles() {
        std::error_code ignored;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
    }
    void useFor(GameState& g) const { std::snprintf(g.programDir, sizeof g.programDir, "%s/", dir_.c_str()); }

private:
    std::string dir_;
};

const SceneFiles& sceneFiles() {
    static const SceneFiles files;
    return files;
}

void reportAllocations(benchmark::State& state, uint64_t before) {
    state.counters["allocs"] =
        benchmark::Counter(static_cast<double>(test::allocationCount() - before), benchmark::Counter::kAvgIterations);
}

void BM_PlayingTick(benchmark::State& state) {
    static GameState g{};   // large: keep it off the stack
    g = GameState{};
    CountingHost host;
    sceneFiles().useFor(g);
    g.gameMode = PLAYING;
    g.stage = 1;
    g.lives = 3;
    for (int i = 0; i < 100; ++i) {   // load the scene and settle
        tick(g, host);
        host.clock += 37;
    }
    if (g.gameMode != PLAYING || g.frogState != FROG_ALIVE) {
        state.SkipWithError("the busy scene did not reach a steady playing state");
        return;
    }
    const uint64_t before = test::allocationCount();
    for (auto _ : state) {
        tick(g, host);
        host.clock += 37;
        benchmark::DoNotOptimize(g.displayFrame);
    }
    reportAllocations(state, before);
    if (g.gameMode != PLAYING || g.frogState != FROG_ALIVE) state.SkipWithError("the frog left its steady state");
}
BENCHMARK(BM_PlayingTick);

void BM_AttractTick(benchmark::State& state) {
    static GameState g{};
    g = GameState{};
    CountingHost host;
    g.gameMode = ATTRACT;
    const uint64_t before = test::allocationCount();
    for (auto _ : state) {
        tick(g, host);
        host.clock += 300;
        benchmark::DoNotOptimize(g.displayFrame);
    }
    reportAllocations(state, before);
}
BENCHMARK(BM_AttractTick);

void BM_LoadScene(benchmark::State& state) {
    static GameState g{};
    g = GameState{};
    CountingHost host;
    sceneFiles().useFor(g);
    g.gameMode = PLAYING;
    g.stage = 1;
    const uint64_t before = test::allocationCount();
    for (auto _ : state) {
        loadScene(g, host);
        benchmark::DoNotOptimize(g.lanes);
    }
    reportAllocations(state, before);
    if (g.sceneLoaded != 1) state.SkipWithError("the scene file was not read");
}
BENCHMARK(BM_LoadScene);

}   // namespace

BENCHMARK_MAIN();
