#include "tools/scene/prove.h"

#include <cstring>
#include <memory>
#include <unordered_set>

#include "game/engine.h"
#include "game/keys.h"
#include "tools/scene/host_fixed.h"

namespace marshdash::scenetool {
namespace {

constexpr int8_t KEY_NONE = key::NONE;
constexpr int8_t KEY_LEFT = key::LEFT;
constexpr int8_t KEY_UP = key::UP;
constexpr int8_t KEY_RIGHT = key::RIGHT;
constexpr int8_t KEY_DOWN = key::DOWN;
constexpr int8_t KEY_START = key::SPACE;

constexpr int8_t SEARCH_KEYS[] = {KEY_NONE, KEY_UP, KEY_LEFT, KEY_RIGHT, KEY_DOWN};
constexpr int MAX_SEARCH_TICKS = 6000;
constexpr int MAX_SCREEN_TICKS = 2000;   // ticks allowed for the well-done screen to pass

char letterOf(int8_t key) {
    switch (key) {
    case KEY_UP: return 'U';
    case KEY_DOWN: return 'D';
    case KEY_LEFT: return 'L';
    case KEY_RIGHT: return 'R';
    default: return '.';
    }
}

int8_t keyOf(char letter) {
    switch (letter) {
    case 'U': return KEY_UP;
    case 'D': return KEY_DOWN;
    case 'L': return KEY_LEFT;
    case 'R': return KEY_RIGHT;
    default: return KEY_NONE;
    }
}

// What decides a live frog's future besides the clock: where it is, whether
// the flies are gone, and where fly-bonus digits still cover cells.
uint64_t searchKey(const GameState& g) {
    uint64_t flies = 0;
    uint64_t bit = 1;
    for (const Lane& lane : g.lanes) {
        if (lane.flyPeriod > 0) flies |= bit;
        bit <<= 1;
    }
    const uint64_t bonus = g.bonusTicks > 0 ? static_cast<uint64_t>(g.bonusTicks & 0xFF) : 0;
    return (static_cast<uint64_t>(g.frogX & 0xFF)) | (static_cast<uint64_t>(g.frogY & 0xFF) << 8) |
           (flies << 16) | (bonus << 20) | (static_cast<uint64_t>(g.bonusRow & 0xFF) << 28) |
           (static_cast<uint64_t>(g.bonusCol & 0xFF) << 36);
}

struct Step {
    int parent;
    int8_t key;
};

// The shortest keys that take a live frog into a free home (the one at
// `targetColumn`, or any when it is negative). `start` is on the playfield,
// its next tick due at `firstTick`.
bool searchHome(const GameState& start, uint32_t firstTick, uint32_t period, int targetColumn, std::string& keys,
                std::string& why) {
    const int homesBefore = start.homesFilled;
    FixedHost host;
    std::vector<std::vector<Step>> layers;
    std::vector<GameState> current(1, start);
    layers.push_back({{-1, KEY_NONE}});
    int horizon = MAX_SEARCH_TICKS;

    for (int step = 0; step < horizon; ++step) {
        const uint32_t now = firstTick + static_cast<uint32_t>(step) * period;
        std::vector<GameState> next;
        std::vector<Step> nextSteps;
        std::unordered_set<uint64_t> seen;
        for (size_t i = 0; i < current.size(); ++i) {
            for (int8_t key : SEARCH_KEYS) {
                GameState s = current[i];
                s.lastKey = key;
                host.now = now;
                tick(s, host);
                if (step == 0 && i == 0 && key == KEY_NONE) {
                    // The first tick loads the scene: the time limit bounds the search.
                    const int64_t limitTicks = static_cast<int64_t>(s.timeLimit) * 1000 / period + 3;
                    horizon = limitTicks < 1 ? 1 : limitTicks < MAX_SEARCH_TICKS ? static_cast<int>(limitTicks)
                                                                                 : MAX_SEARCH_TICKS;
                }
                const bool home = s.gameMode == HOME_REACHED && s.homesFilled > homesBefore;
                if (home && targetColumn >= 0 && s.frogX != targetColumn) continue;
                if (home) {
                    keys.assign(1, letterOf(key));
                    for (int at = static_cast<int>(i), layer = step; layer > 0; --layer) {
                        keys.insert(keys.begin(), letterOf(layers[layer][at].key));
                        at = layers[layer][at].parent;
                    }
                    return true;
                }
                if (s.gameMode != PLAYING || s.frogState != FROG_ALIVE) continue;
                if (!seen.insert(searchKey(s)).second) continue;
                next.push_back(s);
                nextSteps.push_back({static_cast<int>(i), key});
            }
        }
        if (next.empty()) {
            why = "every way dies within " + std::to_string(step + 1) + (step == 0 ? " tick" : " ticks");
            return false;
        }
        current = std::move(next);
        layers.push_back(std::move(nextSteps));
    }
    why = "no free home reached before the time runs out";
    return false;
}

// One tick with a key, the clock advanced by a period first.
void step(GameState& g, FixedHost& host, uint32_t period, int8_t key) {
    host.now += period;
    g.lastKey = key;
    tick(g, host);
}

void startGame(GameState& g, FixedHost& host, const std::string& dir, uint32_t startClock) {
    std::memset(&g, 0, sizeof g);
    std::snprintf(g.programDir, sizeof g.programDir, "%s", dir.c_str());
    g.gameMode = ATTRACT;
    host.now = startClock;
    g.lastKey = KEY_START;
    tick(g, host);
}

// Lets the well-done screen run until play resumes or the stage is over.
void passHomeScreen(GameState& g, FixedHost& host, uint32_t period) {
    for (int i = 0; i < MAX_SCREEN_TICKS && g.gameMode == HOME_REACHED; ++i) step(g, host, period, KEY_NONE);
}

PhaseRun provePhase(const std::string& dir, uint32_t startClock, uint32_t period) {
    PhaseRun run;
    run.startClock = startClock;
    FixedHost host;
    auto g = std::make_unique<GameState>();
    startGame(*g, host, dir, startClock);
    int needed = 1;
    for (int home = 1; home <= needed; ++home) {
        HomeRun result;
        result.home = home;
        std::string why;
        const bool found = searchHome(*g, host.now + period, period, -1, result.keys, why);
        if (!found) {
            run.failure = "home " + std::to_string(home) + " cannot be reached: " + why;
            run.homes.push_back(result);
            return run;
        }
        // Play the path through the game again to confirm it.
        const int before = g->homesFilled;
        for (char letter : result.keys) step(*g, host, period, keyOf(letter));
        if (g->gameMode != HOME_REACHED || g->homesFilled != before + 1) {
            run.failure = "home " + std::to_string(home) + ": the found path did not reach it when played again";
            run.homes.push_back(result);
            return run;
        }
        if (home == 1) needed = g->homesNeeded < 1 ? 1 : g->homesNeeded;
        result.reached = true;
        result.column = g->homeColumns[(g->homesFilled - 1) % MAX_HOMES];
        for (char letter : result.keys) result.hops += letter != '.';
        run.homes.push_back(result);
        passHomeScreen(*g, host, period);
    }
    if (g->gameMode == PLAYING && g->stage == 2 && g->homesFilled == 0) {
        run.complete = true;
    } else {
        run.failure = "the stage did not end after its homes were filled";
    }
    return run;
}

// Each free home of the row on its own, from a fresh start of the game.
void proveColumns(const std::string& dir, const std::vector<uint32_t>& clocks, uint32_t period, Proof& proof) {
    FixedHost host;
    auto g = std::make_unique<GameState>();
    startGame(*g, host, dir, clocks.front());
    step(*g, host, period, KEY_NONE);
    std::vector<int> free;
    for (int c = 0; c < VISIBLE_COLUMNS; ++c)
        if (g->displayFrame.cells[0][c] == cell::HOME) free.push_back(c);
    for (int c : free) {
        HomeColumn column;
        column.column = c;
        for (uint32_t clock : clocks) {
            startGame(*g, host, dir, clock);
            std::string keys, why;
            if (!searchHome(*g, host.now + period, period, c, keys, why)) continue;
            ++column.reachedPhases;
            if (column.keys.empty() || keys.size() < column.keys.size()) column.keys = keys;
        }
        proof.columns.push_back(column);
    }
}

}  // namespace

bool Proof::proven() const {
    if (!readable || phases.empty()) return false;
    for (const PhaseRun& p : phases)
        if (!p.complete) return false;
    return true;
}

std::vector<uint32_t> clockPhases(int count) {
    std::vector<uint32_t> phases;
    for (int i = 0; i < count; ++i) phases.push_back(60'000u + static_cast<uint32_t>(i) * 1777u);
    if (count >= 2) phases.back() = 0xFFFFFFFFu - 2'500u;
    return phases;
}

Proof proveScene(const std::string& sceneBytes, const ProveOptions& options) {
    Proof proof;
    SceneFolder folder;
    if (!folder.create(sceneBytes, proof.error)) return proof;
    proof.readable = true;
    const uint32_t period = options.tickPeriod == 0 ? DEFAULT_TICK_PERIOD : options.tickPeriod;
    {
        FixedHost host;
        auto g = std::make_unique<GameState>();
        startGame(*g, host, folder.dir(), clockPhases(1).front());
        step(*g, host, period, KEY_NONE);
        proof.homesNeeded = g->homesNeeded < 1 ? 1 : g->homesNeeded;
    }
    const std::vector<uint32_t> clocks = clockPhases(options.phases < 1 ? 1 : options.phases);
    for (uint32_t clock : clocks) proof.phases.push_back(provePhase(folder.dir(), clock, period));
    proveColumns(folder.dir(), clocks, period, proof);
    return proof;
}

std::vector<int> replayKeys(const std::string& sceneBytes, uint32_t startClock, const std::string& keys,
                            uint32_t tickPeriod) {
    std::vector<int> homes;
    SceneFolder folder;
    std::string error;
    if (!folder.create(sceneBytes, error)) return homes;
    FixedHost host;
    auto g = std::make_unique<GameState>();
    startGame(*g, host, folder.dir(), startClock);
    for (char letter : keys) {
        if (letter == ' ') continue;
        step(*g, host, tickPeriod, keyOf(letter));
        if (g->gameMode == HOME_REACHED) {
            homes.push_back(g->homeColumns[(g->homesFilled - 1) % MAX_HOMES]);
            passHomeScreen(*g, host, tickPeriod);
        } else if (g->gameMode != PLAYING || g->frogState != FROG_ALIVE) {
            break;
        }
    }
    return homes;
}

}  // namespace marshdash::scenetool
