#include "tools/scene/rate.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "game/engine.h"
#include "tools/scene/host_fixed.h"
#include "tools/scene/players.h"

namespace marshdash::scenetool {
namespace {

struct PhaseFigures {
    double randomHome = 0, eagerHome = 0, winnableShare = 0;
    int idleTicks = 0;
};

PhaseFigures figures(const AttemptGraph& graph) {
    PhaseFigures f;
    const auto& layers = graph.layers();
    const size_t count = layers.size();

    // Forward: the chance of being in each state, for both players.
    std::vector<std::vector<double>> random(count), eager(count);
    for (size_t t = 0; t < count; ++t) {
        random[t].assign(layers[t].nodes.size(), 0.0);
        eager[t].assign(layers[t].nodes.size(), 0.0);
    }
    auto spread = [&](const int32_t* next, double r, double e, size_t into) {
        int32_t out[KEY_CHOICES];
        bool up = false;
        const int n = survivingOutcomes(next, out, up);
        for (int k = 0; k < n; ++k) {
            const double shareR = r * outcomeShare(Player::RANDOM, n, up, k);
            const double shareE = e * outcomeShare(Player::UP_EAGER, n, up, k);
            if (out[k] <= HOME_BASE) {
                f.randomHome += shareR;
                f.eagerHome += shareE;
            } else {
                random[into][out[k]] += shareR;
                eager[into][out[k]] += shareE;
            }
        }
    };
    spread(graph.startNext(), 1.0, 1.0, 1);
    for (size_t t = 1; t + 1 < count; ++t)
        for (size_t i = 0; i < layers[t].nodes.size(); ++i)
            spread(layers[t].nodes[i].next, random[t][i], eager[t][i], t + 1);

    // Backward: from which states a home can still be reached.
    std::vector<std::vector<char>> win(count);
    size_t live = 0, winnable = 0;
    for (size_t t = count; t-- > 1;) {
        win[t].assign(layers[t].nodes.size(), 0);
        for (size_t i = 0; i < layers[t].nodes.size(); ++i) {
            for (int32_t next : layers[t].nodes[i].next)
                if (next <= HOME_BASE || (next >= 0 && t + 1 < count && win[t + 1][next])) win[t][i] = 1;
            ++live;
            winnable += win[t][i];
        }
    }
    f.winnableShare = live == 0 ? 0.0 : static_cast<double>(winnable) / static_cast<double>(live);

    // Idling from the loading tick on.
    int32_t at = graph.startNext()[CHOICE_NONE];
    for (size_t t = 1; t < count && at >= 0 && win[t][at]; ++t) {
        ++f.idleTicks;
        at = layers[t].nodes[at].next[CHOICE_NONE];
    }
    return f;
}

}   // namespace

Rating rateScene(const std::string& sceneBytes, const RateOptions& options) {
    Rating rating;
    SceneFolder folder;
    if (!folder.create(sceneBytes, rating.error)) return rating;
    rating.readable = true;
    const uint32_t period = options.tickPeriod == 0 ? DEFAULT_TICK_PERIOD : options.tickPeriod;
    const std::vector<PhaseStart> phases = startPhases(options.phases < 1 ? 1 : options.phases);
    std::vector<PhaseFigures> each(phases.size());
    std::vector<char> limited(phases.size(), 0);
    std::vector<size_t> states(phases.size(), 0);
    forEachPhase(static_cast<int>(phases.size()), [&](int i) {
        FixedHost host;
        auto g = std::make_unique<GameState>();
        startGame(*g, host, folder.dir(), phases[i]);
        size_t budget = options.limits.maxStates;
        AttemptGraph graph(*g, host, host.now + period, period, options.limits, budget);
        graph.growAll();
        limited[i] = graph.limited();
        states[i] = graph.stateCount();
        each[i] = figures(graph);
    });
    rating.idleTicks = -1;
    for (size_t i = 0; i < phases.size(); ++i) {
        const PhaseFigures& f = each[i];
        rating.limited = rating.limited || limited[i] != 0;
        rating.states += states[i];
        rating.randomHome += f.randomHome / static_cast<double>(phases.size());
        rating.eagerHome += f.eagerHome / static_cast<double>(phases.size());
        rating.winnableShare += f.winnableShare / static_cast<double>(phases.size());
        rating.idleTicks = rating.idleTicks < 0 ? f.idleTicks : std::min(rating.idleTicks, f.idleTicks);
    }
    rating.phases = static_cast<int>(phases.size());
    return rating;
}

}   // namespace marshdash::scenetool
