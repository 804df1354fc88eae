#pragma once
// The chance of completing a whole stage from a fresh game, exactly: the
// state graph of every attempt, weighted by a player's choices, each
// outcome played on through the game's died and well-done screens to the
// attempt after it. The attempts multiply with every death and home, so
// this is affordable for small scenes only.

#include <cstddef>
#include <string>

#include "tools/scene/attempt_graph.h"
#include "tools/scene/players.h"

namespace marshdash::scenetool {

struct ExactStage {
    bool affordable = false;   // every phase stayed within the state budget
    double chance = 0;   // mean over the start phases
};

// At the start phases of `options`, with at most `stateBudget` live states
// over all the graphs of one phase.
ExactStage exactStage(const std::string& sceneBytes, Player player, const SearchOptions& options, size_t stateBudget);

}   // namespace marshdash::scenetool
