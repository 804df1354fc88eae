#pragma once
// How hard a stage is: exact figures over the state graph of its first
// attempt, for two kinds of random player, averaged over start phases.

#include <cstdint>
#include <string>

#include "tools/scene/attempt_graph.h"

namespace marshdash::scenetool {

using RateOptions = SearchOptions;

struct Rating {
    bool readable = false;
    std::string error;
    bool limited = false;   // some phase's graph was cut at the search limit
    int phases = 0;
    // Chance that the first attempt reaches a home, mean over the phases:
    double randomHome = 0;   // uniform over the distinct outcomes of the keys that survive the tick
    double eagerHome = 0;   // Up half the time when it survives, the rest uniform over the others
    double winnableShare = 0;   // of the live states reachable, those from which a home can still be reached
    int idleTicks =
        0;   // the fewest, over the phases, of the ticks without a key after which a home is still reachable
    size_t states = 0;   // live states, all phases together
};

Rating rateScene(const std::string& sceneBytes, const RateOptions& options = {});

}   // namespace marshdash::scenetool
