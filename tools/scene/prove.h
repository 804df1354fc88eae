#pragma once
// Proving that a stage can be finished: an exhaustive search over the game
// states of each attempt, played through the real game tick, at several
// start phases of the clock and the calendar.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/scene/attempt_graph.h"

namespace marshdash::scenetool {

using ProveOptions = SearchOptions;

// Keys of a path, one letter per tick from the tick that loads the scene (see letterOf).
struct HomeRun {
    int home = 0;   // 1-based, in the order filled
    bool reached = false;
    int column = -1;   // the home's column when reached
    std::string keys;
    int hops = 0;
};

struct PhaseRun {
    PhaseStart start;
    std::vector<HomeRun> homes;   // the homes of one way through the stage, in order
    bool complete = false;   // every home needed was reached and the stage ended
    bool limited = false;   // the search stopped at its limit before it could decide
    std::string failure;
};

// One free home of the home row: can the first attempt get there?
struct HomeColumn {
    int column = 0;
    int reachedPhases = 0;   // of the phases tried, in how many some path gets there
    std::string keys;   // the shortest of those paths
};

struct Proof {
    bool readable = false;
    std::string error;
    int homesNeeded = 0;
    std::vector<PhaseRun> phases;
    std::vector<HomeColumn> columns;
    // Every phase filled all the homes needed and ended the stage.
    bool proven() const;
    // Not proven, but no phase was shown impossible: some search hit its limit.
    bool limitReached() const;
};

Proof proveScene(const std::string& sceneBytes, const ProveOptions& options = {});

// Plays keys (letters as above, blanks skipped) through the game from a start
// at `phase` and returns the homes reached, in order, as columns; the
// well-done screen is passed between homes; stops at the first death.
std::vector<int> replayKeys(const std::string& sceneBytes, const PhaseStart& phase, const std::string& keys,
                            uint32_t tickPeriod = DEFAULT_TICK_PERIOD);

}   // namespace marshdash::scenetool
