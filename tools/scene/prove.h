#pragma once
// Proving that a stage can be finished: a breadth-first search over the
// frog's position tick by tick, played through the real game tick.

#include <cstdint>
#include <string>
#include <vector>

namespace marshdash::scenetool {

constexpr uint32_t DEFAULT_TICK_PERIOD = 300;

struct ProveOptions {
    uint32_t tickPeriod = DEFAULT_TICK_PERIOD;
    int phases = 8;   // how many different clock readings the game starts at
};

// Key letters of a path: '.' no key, 'U' up, 'D' down, 'L' left, 'R' right.
struct HomeRun {
    int home = 0;            // 1-based, in the order filled
    bool reached = false;
    int column = -1;         // the home's column when reached
    std::string keys;        // one letter per tick, from the tick that loads the scene
    int hops = 0;
};

struct PhaseRun {
    uint32_t startClock = 0;   // clock of the attract tick on which the game was started
    std::vector<HomeRun> homes;
    bool complete = false;     // every home needed was reached and the stage ended
    std::string failure;
};

// One free home of the home row, searched for on its own.
struct HomeColumn {
    int column = 0;
    int reachedPhases = 0;   // of the clock phases tried, in how many some path gets there
    std::string keys;        // the shortest of those paths
};

struct Proof {
    bool readable = false;
    std::string error;
    int homesNeeded = 0;
    std::vector<PhaseRun> phases;
    std::vector<HomeColumn> columns;
    // Every phase filled all the homes needed and ended the stage.
    bool proven() const;
};

// The clock readings the search starts the game at: spread over several
// seconds, and one shortly before the clock wraps.
std::vector<uint32_t> clockPhases(int count);

Proof proveScene(const std::string& sceneBytes, const ProveOptions& options = {});

// Plays keys (letters as above) through the game from a start at startClock
// and returns the keys' outcome: homes reached, in order, as columns; stops at
// the first death. For checking a path by hand or in tests.
std::vector<int> replayKeys(const std::string& sceneBytes, uint32_t startClock, const std::string& keys,
                            uint32_t tickPeriod = DEFAULT_TICK_PERIOD);

}  // namespace marshdash::scenetool
