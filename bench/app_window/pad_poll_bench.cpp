// One round of gamepad polling with no pad attached, the round the window's
// timer runs 1000 / pollInterval() times a second.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>
#include <cstdlib>

#include "app/gamepad.h"

namespace {

void BM_PadPollNoPad(benchmark::State& state) {
    QWidget window;
    marshdash::Gamepads pads(&window);
    for (auto _ : state) pads.poll();
    state.counters["rounds/s"] = 1000.0 / pads.pollInterval();
    state.counters["pads"] = pads.padCount();
}
BENCHMARK(BM_PadPollNoPad);

}   // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
