// Ticks kept while cues play: a Qt precise timer at the game's period, as
// the playfield's, asking the window host for the hop cue every 1.5 s.
// Counts the ticks in each window of 10 s; every tick is kept when the
// fewest in any window is the period's count, within one.
//
// Run without arguments it runs, at once, one child per UpdateSpeed (10, 30)
// and sound driver (SDL's dummy, which opens a device as a sound card does,
// and SDL's default, which on a machine without sound finds no device),
// and prints a line for each:
//     bench_sound_ticks [WINDOWS [SECONDS]]     (12 windows of 10 s)
//     bench_sound_ticks --one DRIVER PERIOD_MS WINDOWS SECONDS

#include <SDL.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/window_host.h"
#include "game/cues.h"
#include "game/state.h"

namespace {

using namespace marshdash;

constexpr uint32_t CUE_EVERY_MS = 1500;

int runOne(const char* driver, int period, int windows, int seconds) {
    if (std::strcmp(driver, "default") == 0) {
        unsetenv("SDL_AUDIODRIVER");
    } else {
        setenv("SDL_AUDIODRIVER", driver, 1);
    }
    int argc = 1;
    char name[] = "bench_sound_ticks";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    GameState game{};
    const std::string program = programFilePath();
    std::snprintf(game.programDir, sizeof game.programDir, "%s", program.substr(0, program.rfind('/') + 1).c_str());
    WindowHost host(game);

    const uint32_t windowMs = static_cast<uint32_t>(seconds) * 1000u;
    const uint32_t start = monotonicMilliseconds();
    uint32_t lastCue = start;
    std::vector<int> counts(static_cast<size_t>(windows), 0);
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.callOnTimeout([&] {
        const uint32_t now = monotonicMilliseconds();
        const uint32_t window = (now - start) / windowMs;
        if (window >= counts.size()) {
            app.quit();
            return;
        }
        ++counts[window];
        if (now - lastCue >= CUE_EVERY_MS) {
            lastCue = now;
            host.playSound(cue::HOP);
        }
    });
    timer.start(period);
    app.exec();

    const int expected = static_cast<int>(windowMs / static_cast<uint32_t>(period));
    std::sort(counts.begin(), counts.end());
    const char* current = SDL_GetCurrentAudioDriver();
    std::printf("%-8s %-8s %6d %6d %8d %8d %8d %8u   %s\n", driver, current != nullptr ? current : "none", period,
                expected, counts.front(), counts[counts.size() / 2], counts.back(), host.sound().openAttempts(),
                counts.front() >= expected - 1 ? "yes" : "NO");
    return 0;
}

}   // namespace

int main(int argc, char** argv) {
    if (argc == 6 && std::strcmp(argv[1], "--one") == 0) {
        return runOne(argv[2], std::atoi(argv[3]), std::max(1, std::atoi(argv[4])), std::max(1, std::atoi(argv[5])));
    }
    const std::string windows = argc > 1 ? argv[1] : "12";
    const std::string seconds = argc > 2 ? argv[2] : "10";
    std::printf("ticks per %s s window over %s windows, a cue every %u ms\n", seconds.c_str(), windows.c_str(),
                CUE_EVERY_MS);
    std::printf("%-8s %-8s %6s %6s %8s %8s %8s %8s   %s\n", "driver", "in use", "period", "count", "min", "median",
                "max", "opens", "all kept");
    std::fflush(stdout);
    const std::string self = programFilePath();
    std::vector<pid_t> children;
    for (const char* driver : {"dummy", "default"}) {
        for (const char* period : {"10", "30"}) {
            const pid_t child = fork();
            if (child == 0) {
                execl(self.c_str(), self.c_str(), "--one", driver, period, windows.c_str(), seconds.c_str(), nullptr);
                _exit(127);
            }
            if (child > 0) children.push_back(child);
        }
    }
    int failed = 0;
    for (const pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        failed += !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    }
    return failed == 0 ? 0 : 1;
}
