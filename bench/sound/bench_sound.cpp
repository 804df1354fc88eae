// From a cue request to the moment the cue's first samples reach the output,
// on SDL's disk driver (which consumes in real time and writes what it plays
// to a file, a buffer right after the device's thread has filled it): with
// the device closed, so that it opens for the cue, and over a cue still
// sounding. A real driver adds its own output latency after that.

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "app/sound.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wave_file.h"

namespace {

using namespace marshdash;
using namespace marshdash::test;
using Clock = std::chrono::steady_clock;

constexpr int LONG_LEVEL = 1000;
constexpr int SHORT_LEVEL = 20000;

// The cues' files, read by each benchmark's own player, and the file the
// disk driver writes (anew each time the device opens). 16-bit stereo at
// 44100 Hz: a device buffer is then 8 KiB, more than the C library buffers
// for a file, so each one reaches the file as soon as it is played.
struct CueFiles {
    TempDir dir;
    std::string programDir = dir.path + "/";
    std::string output = dir.file("output.raw");
    const char* names[2] = {"long.wav", "short.wav"};
    explicit CueFiles(const char* driver = "dummy") {
        setenv("SDL_AUDIODRIVER", driver, 1);
        setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
        writeFile(dir.file("long.wav"), waveFile(44100, 2, 16, 44100 * 5, LONG_LEVEL));   // 5 s
        writeFile(dir.file("short.wav"), waveFile(44100, 2, 16, 4410, SHORT_LEVEL));   // 0.1 s
    }

    size_t outputSize() const {
        std::error_code error;
        const auto size = std::filesystem::file_size(output, error);
        return error ? 0 : static_cast<size_t>(size);
    }
    // Whether the output from byte `from` on holds a sample at about `level`.
    bool outputHolds(size_t from, int level) const {
        std::ifstream in(output, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(from));
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
            const auto v =
                static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8));
            if (std::abs(v - level) < level / 4) return true;
        }
        return false;
    }
    // Waits until the output from `from` on holds a sample at about `level`;
    // false after two seconds.
    bool waitForOutput(size_t from, int level) const {
        const auto start = Clock::now();
        while (!outputHolds(from, level)) {
            if (Clock::now() - start > std::chrono::seconds(2)) return false;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        return true;
    }
};

// Requests the short cue; returns the seconds until its first samples are in
// the output, or -1.
double requestToFirstSamples(SoundPlayer& player, const CueFiles& files) {
    const size_t from = files.outputSize();
    const auto start = Clock::now();
    player.playCue(files.programDir.c_str(), "short.wav");
    if (!files.waitForOutput(from, SHORT_LEVEL)) return -1;
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void closeDevice(SoundPlayer& player) {
    while (!player.idle()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void BM_CueWithTheDeviceClosed(benchmark::State& state) {
    const CueFiles files("disk");
    SoundPlayer player;
    player.loadCues(files.programDir.c_str(), files.names, 2);
    for (auto _ : state) {
        closeDevice(player);
        std::filesystem::remove(files.output);   // the last round's cue is not this one's
        const double seconds = requestToFirstSamples(player, files);
        if (seconds < 0) state.SkipWithError("the device never took the cue");
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_CueWithTheDeviceClosed)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_CueOverACueSounding(benchmark::State& state) {
    const CueFiles files("disk");
    SoundPlayer player;
    player.loadCues(files.programDir.c_str(), files.names, 2);
    int round = 0;
    for (auto _ : state) {
        const size_t from = files.outputSize();
        player.playCue(files.programDir.c_str(), "long.wav");
        // The long cue sounding (what follows in the output is its), then
        // somewhere into a device period.
        if (!files.waitForOutput(from, LONG_LEVEL)) state.SkipWithError("the device never took the long cue");
        std::this_thread::sleep_for(std::chrono::milliseconds(30 + 3 * (round++ % 8)));
        const double seconds = requestToFirstSamples(player, files);
        if (seconds < 0) state.SkipWithError("the device never took the cue");
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_CueOverACueSounding)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The window's thread's own CPU time for one short cue with the device
// closed: the request alone, since the player's own thread opens and closes
// the device. Neither that thread nor the device's is counted.
void BM_CueCostToTheCallingThread(benchmark::State& state) {
    CueFiles files;
    SoundPlayer player;
    player.loadCues(files.programDir.c_str(), files.names, 2);
    for (auto _ : state) {
        double spent = threadCpuSeconds();
        player.playCue(files.programDir.c_str(), "short.wav");
        spent = threadCpuSeconds() - spent;
        closeDevice(player);
        state.SetIterationTime(spent);
    }
}
BENCHMARK(BM_CueCostToTheCallingThread)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);

// The sound library's device threads' CPU time (ns) and voluntary context
// switches so far, summed.
struct DeviceThreads {
    uint64_t cpuNs = 0;
    uint64_t wakeups = 0;
};
DeviceThreads deviceThreads() {
    DeviceThreads sum;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name.rfind("SDLAudio", 0) != 0) continue;
        std::ifstream schedstat(task.path() / "schedstat");
        uint64_t ns = 0;
        schedstat >> ns;
        sum.cpuNs += ns;
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) sum.wakeups += std::stoull(line.substr(24));
        }
    }
    return sum;
}

// The other way to keep a cue from waiting for the device: the device open
// all along and paused between cues. What the paused device's thread costs
// per second, which the player's own thread, asleep between cues, does not.
void BM_PausedDeviceAtRest(benchmark::State& state) {
    CueFiles files;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_InitSubSystem(SDL_INIT_AUDIO);
    SDL_AudioSpec wanted{};
    wanted.freq = 22050;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = 512;
    wanted.callback = [](void*, Uint8* stream, int length) { std::memset(stream, 0, static_cast<size_t>(length)); };
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (device == 0) state.SkipWithError("no device");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const DeviceThreads before = deviceThreads();
    const auto start = Clock::now();
    for (auto _ : state) std::this_thread::sleep_for(std::chrono::seconds(2));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const DeviceThreads after = deviceThreads();
    state.counters["wakeups/s"] = static_cast<double>(after.wakeups - before.wakeups) / seconds;
    state.counters["cpu-us/s"] = static_cast<double>(after.cpuNs - before.cpuNs) / 1e3 / seconds;
    if (device != 0) SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
BENCHMARK(BM_PausedDeviceAtRest)->Iterations(1)->Unit(benchmark::kMillisecond);

}   // namespace

BENCHMARK_MAIN();
