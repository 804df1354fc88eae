// One round of gamepad polling with no pad attached, the round the window's
// timer runs 1000 / pollInterval() times a second.

#include <benchmark/benchmark.h>

#include <QWidget>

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
