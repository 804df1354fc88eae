// Speed of the engine's steps, and the heap allocations they make.
//
// Every allocation in the process is counted: the global operator new family,
// and (outside sanitizer builds, which own malloc themselves) the C allocator.
// The benchmarks report allocations per iteration, for reading, not checking:
// a tick is meant to make none, and nothing here fails when one does.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>

#include "game/engine.h"

namespace {
std::atomic<uint64_t> allocations{0};
}

#if defined(__SANITIZE_ADDRESS__)
#define COUNT_MALLOC 0
#else
#define COUNT_MALLOC 1
#endif

#if COUNT_MALLOC
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);

void* malloc(size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}
void free(void* p) { __libc_free(p); }
}
#endif

namespace {
void* countedNew(size_t size) {
#if !COUNT_MALLOC
    allocations.fetch_add(1, std::memory_order_relaxed);
#endif
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(size_t size) { return countedNew(size); }
void* operator new[](size_t size) { return countedNew(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    try {
        return countedNew(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace {

using namespace marshdash;

// A host whose clock the benchmark moves by hand; sounds are only counted.
class BenchHost : public Host {
public:
    uint32_t clock = 100000;
    int sounds = 0;
    uint32_t tickCount() override { return clock; }
    void playSound(const char*) override { ++sounds; }
    uint32_t calendarSeconds() override { return 1'700'000'000; }
    uint32_t lastMessageCursorPos() override { return 0x00C80190; }
    LocalTime localTime() override { return LocalTime{22, 17, 345}; }
};

// Every hazard at once: moving lanes with divers, crocodile heads, vanishing
// and diving shades and fly cells; flies in every lane; a long time limit so
// the remaining time is shown throughout. The frog stands on a still lane.
const char* BUSY_SCENE =
    "Busy\n"
    "0^000^000^000^000^00\n"
    "\xAE\xB2\xB2\xB2\x38\x38  \xAF\xB1\xB1\xB0   \xB2\xB2\xB2  8888   \xAE\xAF\xB1\xB1\n"
    "  \xB1\xB1\xB1\xB1   \xB2\xB2\xB2\xB2\xB2   8888   \xAE\xAE  \xB0\xB0\xB0   \n"
    "\xAF\xB2\xB2  \xB1\xB1\xB1\xB1\xB1   888  \xAE\xB2\xB2\xB2   \xB0\xB0    \n"
    "\xB2\xB2\xB2\x30\x30\x30\x30\x30\x30\x30\x30\x30\x30\x30\x30\x30\x30\x30\x30\x30\x30\x30\x30\n"
    "TIME: 2000000\n"
    "HOMES: 5\n"
    "FROG-X: 5\n"
    "FLY-BONUS: 50\n"
    "LINE: 1\nSPEED: 250\nCROC-EAT: 5000\nCROC-ABOVE: 7000\nCROC-DIVE: 3000\nFLY-APPEAR: 12000\n"
    "LINE: 2\nSPEED: -300\nCROC-EAT: 6000\nCROC-ABOVE: 9000\nCROC-DIVE: 4000\nFLY-APPEAR: 15000\n"
    "LINE: 3\nSPEED: 180\nCROC-EAT: 4000\nCROC-ABOVE: 5000\nCROC-DIVE: 2000\nFLY-APPEAR: 10000\n"
    "LINE: 4\nSPEED: 0\nFLY-APPEAR: 9000\n";

class SceneFiles {
public:
    SceneFiles() {
        std::string pattern = (std::filesystem::temp_directory_path() / "marshdash-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) dir_ = pattern;
        if (std::FILE* f = std::fopen((dir_ + "/scene1.txt").c_str(), "wb")) {
            std::fputs(BUSY_SCENE, f);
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
        benchmark::Counter(static_cast<double>(allocations.load() - before), benchmark::Counter::kAvgIterations);
}

void BM_PlayingTick(benchmark::State& state) {
    static GameState g{};   // large: keep it off the stack
    g = GameState{};
    BenchHost host;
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
    const uint64_t before = allocations.load();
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
    BenchHost host;
    g.gameMode = ATTRACT;
    const uint64_t before = allocations.load();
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
    BenchHost host;
    sceneFiles().useFor(g);
    g.gameMode = PLAYING;
    g.stage = 1;
    const uint64_t before = allocations.load();
    for (auto _ : state) {
        loadScene(g, host);
        benchmark::DoNotOptimize(g.lanes);
    }
    reportAllocations(state, before);
    if (g.sceneLoaded != 1) state.SkipWithError("the scene file was not read");
}
BENCHMARK(BM_LoadScene);

}  // namespace

BENCHMARK_MAIN();
