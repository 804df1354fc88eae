#include "tools/scene/prove.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <utility>

#include "game/cell_role.h"
#include "game/engine.h"
#include "game/keys.h"
#include "tools/scene/host_fixed.h"

namespace marshdash::scenetool {
namespace {

constexpr int MAX_SCREEN_TICKS = 2000;   // ticks allowed for the well-done screen to pass

// One tick with a key, the clock advanced by a period first.
void step(GameState& g, FixedHost& host, uint32_t period, int8_t key) {
    host.now += period;
    g.lastKey = key;
    tick(g, host);
}

// Lets the well-done screen run until play resumes or the stage is over;
// returns the ticks it took.
int passHomeScreen(GameState& g, FixedHost& host, uint32_t period) {
    int ticks = 0;
    for (; ticks < MAX_SCREEN_TICKS && g.gameMode == HOME_REACHED; ++ticks) step(g, host, period, KEY_NONE);
    return ticks;
}

uint32_t filledMask(const GameState& g) {
    uint32_t mask = 0;
    for (int i = 0; i < g.homesFilled && i < MAX_HOMES; ++i)
        if (g.homeColumns[i] >= 0 && g.homeColumns[i] < VISIBLE_COLUMNS) mask |= 1u << g.homeColumns[i];
    return mask;
}

std::string ticks(int first, int last) {
    return first == last ? "tick " + std::to_string(first)
                         : "ticks " + std::to_string(first) + "-" + std::to_string(last);
}

std::string causeText(const DeathCause& d) {
    char byte[8];
    std::snprintf(byte, sizeof byte, "0x%02X", d.byte);
    switch (d.kind) {
    case DeathCause::WATER: return "water";
    case DeathCause::JAWS: return "jaws";
    case DeathCause::EDGE: return "the side (carried off)";
    case DeathCause::CELL: break;
    }
    if (d.byte == cell::FROG) return std::string("a filled home (") + byte + ")";
    return std::string("deadly byte ") + byte;
}

// The deaths met in one row, with when they happened.
std::string causesIn(const AttemptGraph& graph, int row) {
    std::string causes;
    for (const DeathCause& d : graph.deaths()) {
        if (row >= 0 && d.row != row) continue;
        causes += causes.empty() ? "" : ", ";
        causes += causeText(d) + " (" + ticks(d.firstTick, d.lastTick) + ")";
    }
    return causes;
}

// Where the frog gets stuck in an attempt that reaches no home.
std::string describeStuck(const AttemptGraph& graph) {
    const int row = graph.furthestRow();
    std::string text;
    if (row >= FRAME_ROWS) {
        text = "the frog dies on the tick that loads the scene, on " + causesIn(graph, -1);
    } else {
        text = "the frog gets no further than row " + std::to_string(row) + " (first at tick " +
               std::to_string(graph.furthestTick()) + ")";
        const std::string wall = causesIn(graph, row - 1);
        const std::string own = causesIn(graph, row);
        if (!wall.empty())
            text += "; every hop into row " + std::to_string(row - 1) + " meets " + wall;
        else if (!own.empty())
            text += "; in row " + std::to_string(row) + " it meets " + own;
    }
    if (graph.limited())
        text += "; the search limit was reached at tick " + std::to_string(graph.lastTick());
    else if (graph.outOfTimeTick() > 0)
        text += "; the time runs out at tick " + std::to_string(graph.outOfTimeTick());
    else if (row < FRAME_ROWS)
        text += "; every way has died by tick " + std::to_string(graph.lastTick() + 1);
    return text;
}

// The search of one phase: attempt after attempt, every home outcome of an
// attempt tried in order of time, with the attempts already known to fail
// (same clock, same homes filled) skipped.
class PhaseSearch {
public:
    PhaseSearch(uint32_t period, const SearchLimits& limits) : period_(period), limits_(limits) {
        budget_ = limits.maxStates;
    }

    // Searches on from `pre`, the game just before the attempt at home `home`.
    // The first attempt is searched whole, for the report on each home; later
    // ones tick by tick, each home trying its way on as soon as it is found.
    bool solve(const GameState& pre, const FixedHost& host, int home, std::vector<HomeRun>& path,
               std::vector<HomeColumn>* columns) {
        AttemptGraph graph(pre, host, host.now + period_, period_, limits_, budget_);
        if (columns != nullptr) {
            graph.growAll();
            for (size_t h = 0; h < graph.homes().size(); ++h) {
                const AttemptGraph::Home& at = graph.homes()[h];
                for (HomeColumn& c : *columns)
                    if (c.column == at.column && (c.keys.empty() || static_cast<int>(c.keys.size()) > at.tick))
                        c.keys = graph.homeKeys(h);
            }
        }
        std::set<std::tuple<int, int, int32_t>> tried;
        size_t done = 0;
        do {
            std::vector<size_t> fresh;
            for (size_t h = done; h < graph.homes().size(); ++h) fresh.push_back(h);
            done = graph.homes().size();
            std::stable_sort(fresh.begin(), fresh.end(), [&](size_t a, size_t b) {
                const auto& x = graph.homes()[a];
                const auto& y = graph.homes()[b];
                return std::make_pair(x.tick, x.column) < std::make_pair(y.tick, y.column);
            });
            for (size_t h : fresh) {
                const AttemptGraph::Home& at = graph.homes()[h];
                if (!tried.insert({at.tick, at.column, at.pendingPoints}).second) continue;
                if (tryHome(graph, h, host, home, path)) return true;
                if (budget_ == 0) {
                    limited_ = true;
                    return false;
                }
            }
        } while (graph.grow());
        if (graph.limited()) limited_ = true;
        if (graph.homes().empty()) noteFailure(home, describeStuck(graph));
        return false;
    }

    bool limited() const { return limited_; }
    const std::string& failure() const { return failure_; }
    int failureHome() const { return failureHome_; }

private:
    // Plays home h's screen and searches on from the attempt after it.
    bool tryHome(const AttemptGraph& graph, size_t h, const FixedHost& host, int home, std::vector<HomeRun>& path) {
        const AttemptGraph::Home& at = graph.homes()[h];
        std::unique_ptr<GameState> g = graph.homeState(h);
        FixedHost next = host;
        next.now = graph.layers()[at.tick].clock;
        // The screen's ticks count against the budget as states do (five ticks each).
        const size_t cost = 1 + static_cast<size_t>(passHomeScreen(*g, next, period_)) / KEY_CHOICES;
        budget_ = budget_ > cost ? budget_ - cost : 0;
        HomeRun run;
        run.home = home;
        run.reached = true;
        run.column = at.column;
        run.keys = graph.homeKeys(h);
        for (char letter : run.keys) run.hops += letter != '.';
        if (g->gameMode == PLAYING && g->homesFilled == 0 && g->stage == 2) {
            path.insert(path.begin(), run);
            return true;
        }
        if (g->gameMode != PLAYING) {
            // Points that take longer to count than the search waits.
            if (g->gameMode == HOME_REACHED) limited_ = true;
            return false;
        }
        const auto key = std::make_pair(next.now, filledMask(*g));
        if (failed_.count(key) != 0) return false;
        if (solve(*g, next, home + 1, path, nullptr)) {
            path.insert(path.begin(), run);
            return true;
        }
        if (!limited_) failed_.insert(key);
        return false;
    }

    void noteFailure(int home, const std::string& why) {
        if (home <= failureHome_) return;
        failureHome_ = home;
        failure_ = why;
    }

    uint32_t period_;
    SearchLimits limits_;
    size_t budget_ = 0;
    bool limited_ = false;
    std::set<std::pair<uint32_t, uint32_t>> failed_;
    int failureHome_ = 0;
    std::string failure_;
};

// The game after the tick that loads the stage, without a key.
std::unique_ptr<GameState> loadedStage(const std::string& dir, uint32_t period) {
    FixedHost host;
    auto g = std::make_unique<GameState>();
    startGame(*g, host, dir, PhaseStart{});
    step(*g, host, period, KEY_NONE);
    return g;
}

std::vector<int> replayIn(const std::string& dir, const PhaseStart& phase, const std::string& keys, uint32_t period,
                          bool* stageEnded) {
    std::vector<int> homes;
    FixedHost host;
    auto g = std::make_unique<GameState>();
    startGame(*g, host, dir, phase);
    for (char letter : keys) {
        if (letter == ' ') continue;
        step(*g, host, period, keyOf(letter));
        if (g->gameMode == HOME_REACHED) {
            homes.push_back(g->homeColumns[(g->homesFilled - 1) % MAX_HOMES]);
            passHomeScreen(*g, host, period);
        } else if (g->gameMode != PLAYING || g->frogState != FROG_ALIVE) {
            break;
        }
    }
    if (stageEnded != nullptr) *stageEnded = g->stage == 2 && g->homesFilled == 0;
    return homes;
}

// One phase: the search, then the replay of the way it found.
PhaseRun provePhase(const std::string& dir, const PhaseStart& phase, uint32_t period, const SearchLimits& limits,
                    std::vector<HomeColumn>& columns) {
    PhaseRun run;
    run.start = phase;
    FixedHost host;
    auto g = std::make_unique<GameState>();
    startGame(*g, host, dir, phase);
    PhaseSearch search(period, limits);
    run.complete = search.solve(*g, host, 1, run.homes, &columns);
    if (run.complete) {
        // Every path found is played once more, from the start, through the game.
        std::string keys;
        std::vector<int> expected;
        for (const HomeRun& home : run.homes) {
            keys += home.keys + " ";
            expected.push_back(home.column);
        }
        bool ended = false;
        if (replayIn(dir, phase, keys, period, &ended) != expected || !ended) {
            run.complete = false;
            run.failure = "the path found did not finish the stage when played again";
        }
        return run;
    }
    run.limited = search.limited();
    const std::string home = "home " + std::to_string(search.failureHome());
    if (!run.limited)
        run.failure = home + " cannot be reached: " + search.failure();
    else if (search.failureHome() > 0)
        run.failure = "search limit reached; so far, searching for " + home + ": " + search.failure();
    else
        run.failure = "search limit reached";
    return run;
}

}   // namespace

bool Proof::proven() const {
    if (!readable || phases.empty()) return false;
    for (const PhaseRun& p : phases)
        if (!p.complete) return false;
    return true;
}

bool Proof::limitReached() const {
    if (!readable || proven()) return false;
    for (const PhaseRun& p : phases)
        if (!p.complete && !p.limited) return false;
    return true;
}

Proof proveScene(const std::string& sceneBytes, const ProveOptions& options) {
    Proof proof;
    SceneFolder folder;
    if (!folder.create(sceneBytes, proof.error)) return proof;
    proof.readable = true;
    const uint32_t period = options.tickPeriod == 0 ? DEFAULT_TICK_PERIOD : options.tickPeriod;
    const std::unique_ptr<GameState> loaded = loadedStage(folder.dir(), period);
    proof.homesNeeded = loaded->homesNeeded < 1 ? 1 : loaded->homesNeeded;
    // The free homes, as the home row shows them.
    for (int c = 0; c < VISIBLE_COLUMNS; ++c)
        if (cellRole(loaded->displayFrame.cells[0][c]) == CellRole::HOME) proof.columns.push_back({c, 0, {}});

    const std::vector<PhaseStart> phases = startPhases(options.phases < 1 ? 1 : options.phases);
    std::vector<PhaseRun> runs(phases.size());
    std::vector<std::vector<HomeColumn>> reached(phases.size(), proof.columns);
    forEachPhase(static_cast<int>(phases.size()),
                 [&](int i) { runs[i] = provePhase(folder.dir(), phases[i], period, options.limits, reached[i]); });
    for (size_t p = 0; p < phases.size(); ++p) {
        for (size_t i = 0; i < proof.columns.size(); ++i) {
            if (reached[p][i].keys.empty()) continue;
            HomeColumn& total = proof.columns[i];
            ++total.reachedPhases;
            if (total.keys.empty() || reached[p][i].keys.size() < total.keys.size()) total.keys = reached[p][i].keys;
        }
        proof.phases.push_back(std::move(runs[p]));
    }
    return proof;
}

std::vector<int> replayKeys(const std::string& sceneBytes, const PhaseStart& phase, const std::string& keys,
                            uint32_t tickPeriod) {
    SceneFolder folder;
    std::string error;
    if (!folder.create(sceneBytes, error)) return {};
    return replayIn(folder.dir(), phase, keys, tickPeriod, nullptr);
}

}   // namespace marshdash::scenetool
