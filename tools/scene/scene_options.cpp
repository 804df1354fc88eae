#include "tools/scene/scene_options.h"

#include "tools/scene/attempt_graph.h"
#include "tools/scene/stage_play.h"

namespace marshdash::scenetool {

SceneArgs::SceneArgs()
    : period(DEFAULT_TICK_PERIOD),
      limit(static_cast<long>(SearchLimits{}.maxStates)),
      games(StageOptions{}.games),
      seed(static_cast<long>(StageOptions{}.seed)) {}

cli::Program sceneProgram() {
    return {"marshdash-scene",
            {"check FILE...", "prove [--phases N] [--period MS] [--limit STATES] [--all] FILE...",
             "rate [--phases N] [--period MS] [--limit STATES] [--games N] [--seed N] FILE...",
             "show [--frames N] [--period MS] FILE"},
            "\n  check   print the problems of each scene file\n"
            "  prove   show that every home of each scene can be reached\n"
            "  rate    how hard each scene is for two kinds of random player\n"
            "  show    print the frames of a scene's lanes",
            ""};
}

std::vector<cli::Option> sceneOptionTable(SceneArgs& args) {
    const auto byDefault = [](long value) { return " (default " + std::to_string(value) + ")"; };
    return {
        cli::number("--phases", "N", "clock phases to prove and rate at" + byDefault(args.phases), args.phases, 1,
                    100'000),
        cli::number("--period", "MS", "milliseconds per game step" + byDefault(args.period), args.period, 1, 60'000),
        cli::number("--limit", "STATES", "states a search may visit before it stops" + byDefault(args.limit),
                    args.limit, 1, 1'000'000'000),
        cli::flag("--all", "prove: print the key sequence of every phase and home", args.all),
        cli::number("--games", "N", "rate: games each random player plays" + byDefault(args.games), args.games, 1,
                    1'000'000'000),
        cli::number("--seed", "N", "rate: the random players' seed" + byDefault(args.seed), args.seed, 1,
                    1'000'000'000),
        cli::number("--frames", "N", "show: frames to print" + byDefault(args.frames), args.frames, 1, 100'000),
    };
}

}   // namespace marshdash::scenetool
