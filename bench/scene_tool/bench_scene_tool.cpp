// Speed of the scene tool's exhaustive searches on the shipped stages:
// rate and prove over all of them, as a level author runs them, and the
// whole-stage games rate plays.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "tools/scene/prove.h"
#include "tools/scene/rate.h"
#include "tools/scene/stage_play.h"
#include "tools/scene/stages.h"

using namespace marshdash::scenetool;

namespace {

std::vector<std::string> shippedStages() { return readStages(LEVELS_SOURCE_DIR); }

void BM_RateShippedStages(benchmark::State& state) {
    const std::vector<std::string> stages = shippedStages();
    size_t states = 0;
    for (auto _ : state)
        for (const std::string& stage : stages) states += rateScene(stage).states;
    state.counters["states/s"] = benchmark::Counter(static_cast<double>(states), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RateShippedStages)->Unit(benchmark::kMillisecond);

// One player's games of every stage in order, as rate plays them for its
// "from scene1.txt on" line (the fresh-game line plays as many again).
void BM_WholeStagesInOrder(benchmark::State& state) {
    const std::vector<std::string> stages = shippedStages();
    const Player player = state.range(0) == 0 ? Player::RANDOM : Player::UP_EAGER;
    StageOptions options;
    long games = 0;
    for (auto _ : state) {
        std::string error;
        for (const StageOdds& odds : playInOrder(stages, player, options, nullptr, error)) games += odds.games;
    }
    state.counters["games/s"] = benchmark::Counter(static_cast<double>(games), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WholeStagesInOrder)->Arg(0)->Arg(1)->ArgName("up-eager")->Unit(benchmark::kMillisecond);

void BM_ProveShippedStages(benchmark::State& state) {
    const std::vector<std::string> stages = shippedStages();
    for (auto _ : state)
        for (const std::string& stage : stages) benchmark::DoNotOptimize(proveScene(stage).proven());
}
BENCHMARK(BM_ProveShippedStages)->Unit(benchmark::kMillisecond);

}   // namespace

BENCHMARK_MAIN();
