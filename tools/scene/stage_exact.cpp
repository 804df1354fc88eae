#include "tools/scene/stage_exact.h"

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "game/engine.h"
#include "tools/scene/host_fixed.h"

namespace marshdash::scenetool {
namespace {

constexpr long MAX_SCREEN_TICKS = 100'000;   // a screen still running after this many ticks counts as the end

enum class Next { ATTEMPT, COMPLETE, OVER };

// Plays on without keys until the next attempt is due (a game in PLAYING
// whose scene is not loaded), the stage is complete or the game is over.
Next playOn(GameState& g, FixedHost& host, uint32_t period) {
    for (long t = 0; t < MAX_SCREEN_TICKS; ++t) {
        if (g.stage != 1) return Next::COMPLETE;
        if (!gameInProgress(g)) return Next::OVER;
        if (g.gameMode == PLAYING && g.sceneLoaded == 0) return Next::ATTEMPT;
        tickWith(g, host, host.now + period, KEY_NONE);
    }
    return Next::OVER;
}

class Solver {
public:
    Solver(Player player, uint32_t period, const SearchLimits& limits, size_t budget)
        : player_(player), period_(period), limits_(limits), budget_(budget) {}

    bool over() const { return over_; }

    // The chance of completing the stage from `pre`, a game whose next tick
    // starts an attempt, at clock host.now + period.
    double solve(const GameState& pre, const FixedHost& host) {
        std::string key(sizeof host.now, '\0');
        std::memcpy(key.data(), &host.now, sizeof host.now);
        auto bare = std::make_unique<GameState>();
        copyChangeable(pre, *bare);
        key.append(reinterpret_cast<const char*>(bare.get()), sizeof(GameState));
        const auto known = memo_.find(key);
        if (known != memo_.end()) return known->second;
        if (over_ || budget_ == 0) {
            over_ = true;
            return 0;
        }
        AttemptGraph graph(pre, host, host.now + period_, period_, limits_, budget_);
        graph.growAll();
        if (graph.limited()) {
            over_ = true;
            return 0;
        }
        const double value = outcomes(graph, host);
        memo_.emplace(std::move(key), value);
        return value;
    }

private:
    struct End {
        size_t layer;
        int32_t node;   // -1: the start
        double mass;
        bool outOfTime;
    };

    // The player's chances over the graph: of each home, and of each state
    // in which the attempt ends without one.
    double outcomes(const AttemptGraph& graph, const FixedHost& host) {
        const auto& layers = graph.layers();
        std::vector<std::vector<double>> mass(layers.size());
        for (size_t t = 0; t < layers.size(); ++t) mass[t].assign(layers[t].nodes.size(), 0.0);
        std::vector<double> homes(graph.homes().size(), 0.0);
        std::vector<End> ends;
        auto spread = [&](const int32_t* next, double m, size_t layer, int32_t node) {
            if (m == 0) return;
            int32_t out[KEY_CHOICES];
            bool up = false;
            const int n = survivingOutcomes(next, out, up);
            if (n == 0) ends.push_back({layer, node, m, next[CHOICE_NONE] == OUT_OF_TIME});
            for (int k = 0; k < n; ++k) {
                const double share = m * outcomeShare(player_, n, up, k);
                if (out[k] <= HOME_BASE)
                    homes[static_cast<size_t>(HOME_BASE - out[k])] += share;
                else
                    mass[layer + 1][static_cast<size_t>(out[k])] += share;
            }
        };
        spread(graph.startNext(), 1.0, 0, -1);
        for (size_t t = 1; t < layers.size(); ++t)
            for (size_t i = 0; i < layers[t].nodes.size(); ++i)
                spread(layers[t].nodes[i].next, mass[t][i], t, static_cast<int32_t>(i));

        double value = 0;
        for (size_t h = 0; h < homes.size() && !over_; ++h) {
            if (homes[h] == 0) continue;
            std::unique_ptr<GameState> s = graph.homeState(h);
            FixedHost next = host;
            next.now = layers[static_cast<size_t>(graph.homes()[h].tick)].clock;
            value += homes[h] * onward(*s, next);
        }
        for (const End& end : ends) {
            if (over_) break;
            std::unique_ptr<GameState> s = graph.nodeState(end.layer, end.node);
            FixedHost next = host;
            next.now = layers[end.layer].clock;
            // Out of time, the frog leaves the hidden corner, if it sits there, and dies.
            const int8_t key = end.outOfTime ? KEY_UP : KEY_NONE;
            long ticks = 0;
            do {
                tickWith(*s, next, next.now + period_, key);
            } while (s->gameMode == PLAYING && s->frogState == FROG_ALIVE && ++ticks < MAX_SCREEN_TICKS);
            value += end.mass * onward(*s, next);
        }
        return value;
    }

    double onward(GameState& s, FixedHost& host) {
        switch (playOn(s, host, period_)) {
        case Next::COMPLETE: return 1;
        case Next::ATTEMPT: return solve(s, host);
        case Next::OVER: break;
        }
        return 0;
    }

    Player player_;
    uint32_t period_;
    SearchLimits limits_;
    size_t budget_;
    bool over_ = false;
    std::map<std::string, double> memo_;
};

}   // namespace

ExactStage exactStage(const std::string& sceneBytes, Player player, const SearchOptions& options, size_t stateBudget) {
    ExactStage exact;
    SceneFolder folder;
    std::string error;
    if (!folder.create(sceneBytes, error)) return exact;
    const uint32_t period = options.tickPeriod == 0 ? DEFAULT_TICK_PERIOD : options.tickPeriod;
    const std::vector<PhaseStart> phases = startPhases(options.phases < 1 ? 1 : options.phases);
    for (const PhaseStart& phase : phases) {
        FixedHost host;
        auto g = std::make_unique<GameState>();
        startGame(*g, host, folder.dir(), phase);
        Solver solver(player, period, options.limits, stateBudget);
        const double chance = solver.solve(*g, host);
        if (solver.over()) return exact;
        exact.chance += chance / static_cast<double>(phases.size());
    }
    exact.affordable = true;
    return exact;
}

}   // namespace marshdash::scenetool
