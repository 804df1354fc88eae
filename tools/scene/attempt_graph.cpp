#include "tools/scene/attempt_graph.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <thread>
#include <unordered_map>

#include "game/engine.h"

namespace marshdash::scenetool {
namespace {

// The two ranges of the game state a tick can change (see copyChangeable).
constexpr size_t FRONT_BEGIN = offsetof(GameState, gameMode);
constexpr size_t FRONT_END = offsetof(GameState, sceneTitle);
constexpr size_t BACK_BEGIN = offsetof(GameState, lanes);
constexpr size_t BACK_END = sizeof(GameState);

std::string restOf(const GameState& s) {
    const char* p = reinterpret_cast<const char*>(&s);
    std::string rest(p + FRONT_BEGIN, FRONT_END - FRONT_BEGIN);
    rest.append(p + BACK_BEGIN, BACK_END - BACK_BEGIN);
    return rest;
}

void putRest(GameState& s, const std::string& rest) {
    char* p = reinterpret_cast<char*>(&s);
    std::memcpy(p + FRONT_BEGIN, rest.data(), FRONT_END - FRONT_BEGIN);
    std::memcpy(p + BACK_BEGIN, rest.data() + (FRONT_END - FRONT_BEGIN), BACK_END - BACK_BEGIN);
}

// Takes the per-state fields out of `s` (leaving them zero there).
AttemptGraph::Live takeLive(GameState& s) {
    dropUnread(s);
    AttemptGraph::Live l{};
    l.frogX = s.frogX;
    l.frogY = s.frogY;
    s.frogX = s.frogY = 0;
    for (int i = 0; i < LANE_COUNT; ++i) {
        l.flyPos[i] = s.lanes[i].flyPos;
        s.lanes[i].flyPos = 0;
    }
    l.bonusTicks = s.bonusTicks;
    l.bonusRow = s.bonusRow;
    l.bonusCol = s.bonusCol;
    s.bonusTicks = s.bonusRow = s.bonusCol = 0;
    l.pendingPoints = s.pendingPoints;
    s.pendingPoints = 0;
    return l;
}

void putLive(GameState& s, const AttemptGraph::Live& l) {
    s.frogX = l.frogX;
    s.frogY = l.frogY;
    for (int i = 0; i < LANE_COUNT; ++i) s.lanes[i].flyPos = l.flyPos[i];
    s.bonusTicks = l.bonusTicks;
    s.bonusRow = l.bonusRow;
    s.bonusCol = l.bonusCol;
    s.pendingPoints = l.pendingPoints;
}

struct LiveHash {
    size_t operator()(const AttemptGraph::Live& l) const {
        uint64_t h = 1469598103934665603ull;
        const auto* p = reinterpret_cast<const unsigned char*>(&l);
        for (size_t i = 0; i < sizeof l; ++i) h = (h ^ p[i]) * 1099511628211ull;
        return static_cast<size_t>(h);
    }
};
static_assert(sizeof(AttemptGraph::Live) == 11 * sizeof(int32_t), "Live is hashed byte by byte");

}   // namespace

void tickWith(GameState& g, FixedHost& host, uint32_t now, int8_t key) {
    host.now = now;
    g.lastKey = key;
    tick(g, host);
}

void dropUnread(GameState& s) {
    for (Lane& lane : s.lanes)
        if (lane.flyPeriod <= 0) lane.flyPos = 0;
    if (s.bonusTicks <= 0) s.bonusRow = s.bonusCol = 0;
}

void copyChangeable(const GameState& from, GameState& to) {
    const char* p = reinterpret_cast<const char*>(&from);
    char* q = reinterpret_cast<char*>(&to);
    std::memcpy(q + FRONT_BEGIN, p + FRONT_BEGIN, FRONT_END - FRONT_BEGIN);
    std::memcpy(q + BACK_BEGIN, p + BACK_BEGIN, BACK_END - BACK_BEGIN);
}

bool sameChangeable(const GameState& a, const GameState& b) {
    const char* p = reinterpret_cast<const char*>(&a);
    const char* q = reinterpret_cast<const char*>(&b);
    return std::memcmp(p + FRONT_BEGIN, q + FRONT_BEGIN, FRONT_END - FRONT_BEGIN) == 0 &&
           std::memcmp(p + BACK_BEGIN, q + BACK_BEGIN, BACK_END - BACK_BEGIN) == 0;
}

bool timeUpAt(const GameState& s, GameState& probe, FixedHost& host, uint32_t now) {
    if (&probe != &s) copyChangeable(s, probe);
    constexpr int32_t SHOWN_X = 0, SHOWN_Y = 1;
    static_assert(!hidesTime(SHOWN_X, SHOWN_Y));
    probe.frogX = SHOWN_X;
    probe.frogY = SHOWN_Y;
    probe.bonusTicks = 0;
    tickWith(probe, host, now, KEY_NONE);
    const uint8_t* time = probe.displayFrame.cells[TIME_ROW] + TIME_COLUMN;
    return probe.frogState == FROG_SQUASHED && time[0] == '0' && time[1] == '0';
}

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

std::vector<PhaseStart> startPhases(int count) {
    std::vector<PhaseStart> phases;
    for (int i = 0; i < count; ++i) {
        PhaseStart p;
        const uint32_t k = static_cast<uint32_t>(i);
        p.clock = 60'000u + k * 1777u;
        // Calendar steps that move the fly cycles against the clock's cycles.
        p.wallSeconds = 1'700'000'000u + k * 86'413u;
        p.wallMillis = (k * 379u) % 1000u;
        p.dayOfMonth = 1 + static_cast<int32_t>((k * 11u) % 28u);
        phases.push_back(p);
    }
    if (count >= 2) phases.back().clock = 0xFFFFFFFFu - 2'500u;
    return phases;
}

void forEachPhase(int count, const std::function<void(int)>& job) {
    constexpr unsigned MAX_THREADS = 4;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const int threads = static_cast<int>(std::min({MAX_THREADS, cores, static_cast<unsigned>(std::max(count, 1))}));
    std::atomic<int> next{0};
    auto worker = [&] {
        for (int i = next++; i < count; i = next++) job(i);
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t) pool.emplace_back(worker);
    worker();
    for (std::thread& t : pool) t.join();
}

FixedHost phaseHost(const PhaseStart& phase) {
    FixedHost host;
    host.now = phase.clock;
    host.wallOrigin = phase.clock;
    host.wallSeconds = phase.wallSeconds;
    host.wallMillis = phase.wallMillis;
    host.dayOfMonth = phase.dayOfMonth;
    return host;
}

void startGame(GameState& g, FixedHost& host, const std::string& dir, const PhaseStart& phase) {
    std::memset(&g, 0, sizeof g);
    std::snprintf(g.programDir, sizeof g.programDir, "%s", dir.c_str());
    g.gameMode = ATTRACT;
    host = phaseHost(phase);
    tickWith(g, host, phase.clock, KEY_START);
}

AttemptGraph::AttemptGraph(const GameState& start, const FixedHost& host, uint32_t firstTick, uint32_t period,
                           const SearchLimits& limits, size_t& stateBudget)
    : start_(std::make_unique<GameState>(start)), host_(host), period_(period), limits_(limits), budget_(&stateBudget) {
    layers_.push_back({firstTick - period, {}, {}});
    for (int c = 0; c < KEY_CHOICES; ++c) {
        scratch_[c] = std::make_unique<GameState>(start);
        tickWith(*scratch_[c], host_, firstTick, CHOICE_KEYS[c]);
    }
    layers_.push_back({firstTick, {}, {}});
    for (int c = 0; c < KEY_CHOICES; ++c) {
        GameState& s = *scratch_[c];
        if (s.gameMode == HOME_REACHED) {
            homes_.push_back({1, -1, CHOICE_KEYS[c], s.frogX, s.pendingPoints});
            startNext_[c] = HOME_BASE - static_cast<int32_t>(homes_.size() - 1);
        } else if (s.gameMode == PLAYING && s.frogState == FROG_ALIVE) {
            const Live live = split(s, 1);
            startNext_[c] = -1;
            for (size_t i = 0; i < layers_[1].nodes.size(); ++i)
                if (layers_[1].nodes[i].live == live) startNext_[c] = static_cast<int32_t>(i);
            if (startNext_[c] < 0) startNext_[c] = admit(live, 1, -1, CHOICE_KEYS[c]);
        } else {
            startNext_[c] = DIES;
            // Before the load the frog has no place; the no-key outcome shows where it started.
            noteDeath(s, c, 1, scratch_[CHOICE_NONE]->frogX, scratch_[CHOICE_NONE]->frogY);
        }
    }
}

bool AttemptGraph::grow() {
    if (finished_) return false;
    const size_t t = layers_.size() - 1;
    if (layers_[t].nodes.empty()) {
        finished_ = true;
        return false;
    }
    if (static_cast<int>(t) >= limits_.maxTicks || *budget_ == 0) {
        limited_ = true;
        finished_ = true;
        return false;
    }
    const uint32_t now = layers_[t].clock + period_;
    if (outOfTime(t, now)) {
        for (Node& n : layers_[t].nodes)
            for (int32_t& next : n.next) next = OUT_OF_TIME;
        outOfTimeTick_ = static_cast<int>(t) + 1;
        finished_ = true;
        return false;
    }
    expand(t, now);
    return true;
}

void AttemptGraph::growAll() {
    while (grow()) {
    }
}

bool AttemptGraph::outOfTime(size_t layer, uint32_t now) {
    GameState& s = *scratch_[0];
    restore(s, layer, layers_[layer].nodes.front().live);
    return timeUpAt(s, s, host_, now);
}

void AttemptGraph::restore(GameState& s, size_t layer, const Live& live) const {
    putRest(s, layers_[layer].bases[live.base]);
    putLive(s, live);
}

// Splits a live state into its per-state fields and the shared rest, which
// is looked up among the layer's bases (or added).
AttemptGraph::Live AttemptGraph::split(GameState& s, size_t layer) {
    Layer& into = layers_[layer];
    Live live = takeLive(s);
    std::string rest = restOf(s);
    putLive(s, live);
    int32_t base = 0;
    while (base < static_cast<int32_t>(into.bases.size()) && into.bases[base] != rest) ++base;
    if (base == static_cast<int32_t>(into.bases.size())) into.bases.push_back(std::move(rest));
    live.base = base;
    return live;
}

int32_t AttemptGraph::admit(const Live& live, size_t layer, int32_t parent, int8_t key) {
    Layer& into = layers_[layer];
    into.nodes.push_back({live, parent, key, {NOT_EXPANDED, NOT_EXPANDED, NOT_EXPANDED, NOT_EXPANDED, NOT_EXPANDED}});
    ++states_;
    if (*budget_ > 0) --*budget_;
    if (live.frogY < furthestRow_) {
        furthestRow_ = live.frogY;
        furthestTick_ = static_cast<int>(layer);
    }
    return static_cast<int32_t>(into.nodes.size() - 1);
}

void AttemptGraph::expand(size_t layer, uint32_t now) {
    layers_.push_back({now, {}, {}});
    const int tickNumber = static_cast<int>(layer) + 1;
    std::unordered_map<Live, int32_t, LiveHash> seen;
    for (size_t i = 0; i < layers_[layer].nodes.size(); ++i) {
        const Live from = layers_[layer].nodes[i].live;
        for (int c = 0; c < KEY_CHOICES; ++c) {
            restore(*scratch_[c], layer, from);
            tickWith(*scratch_[c], host_, now, CHOICE_KEYS[c]);
        }
        for (int c = 0; c < KEY_CHOICES; ++c) {
            GameState& s = *scratch_[c];
            int32_t next;
            if (s.gameMode == HOME_REACHED) {
                homes_.push_back({tickNumber, static_cast<int32_t>(i), CHOICE_KEYS[c], s.frogX, s.pendingPoints});
                next = HOME_BASE - static_cast<int32_t>(homes_.size() - 1);
            } else if (s.gameMode == PLAYING && s.frogState == FROG_ALIVE) {
                const Live live = split(s, layer + 1);
                auto found = seen.find(live);
                if (found != seen.end()) {
                    next = found->second;
                } else {
                    next = admit(live, layer + 1, static_cast<int32_t>(i), CHOICE_KEYS[c]);
                    seen.emplace(live, next);
                }
            } else {
                next = DIES;
                noteDeath(s, c, tickNumber, from.frogX, from.frogY);
            }
            layers_[layer].nodes[i].next[c] = next;
        }
    }
}

void AttemptGraph::noteDeath(const GameState& after, int choice, int tick, int preX, int preY) {
    DeathCause d;
    d.row = after.frogY;
    if (after.frogState == FROG_DROWNED) {
        d.kind = DeathCause::WATER;
    } else if (after.frogState == FROG_EATEN) {
        d.kind = DeathCause::JAWS;
    } else {
        // Carried past the side: where riding and the key left the frog.
        int32_t x = riddenColumn(after, preX, preY);
        int32_t y = preY;
        hop(x, y, static_cast<uint8_t>(CHOICE_KEYS[choice]));
        if (x < 0 || x > LAST_COLUMN) {
            d.kind = DeathCause::EDGE;
        } else {
            // The byte it landed on, as another key's frame of the same tick shows it.
            d.kind = DeathCause::CELL;
            for (int c = 0; c < KEY_CHOICES; ++c) {
                const GameState& other = *scratch_[c];
                if (other.frogX == after.frogX && other.frogY == after.frogY) continue;
                d.byte = other.displayFrame.cells[after.frogY][after.frogX];
                break;
            }
        }
    }
    for (DeathCause& known : deaths_) {
        if (known.row == d.row && known.kind == d.kind && known.byte == d.byte) {
            known.lastTick = tick;
            ++known.count;
            return;
        }
    }
    d.firstTick = d.lastTick = tick;
    d.count = 1;
    deaths_.push_back(d);
}

std::string AttemptGraph::pathTo(size_t layer, int32_t node) const {
    std::string keys;
    for (size_t t = layer; t >= 1 && node >= 0; --t) {
        const Node& n = layers_[t].nodes[node];
        keys.insert(keys.begin(), letterOf(n.key));
        node = n.parent;
    }
    return keys;
}

std::string AttemptGraph::homeKeys(size_t h) const {
    const Home& home = homes_[h];
    return pathTo(static_cast<size_t>(home.tick - 1), home.parent) + letterOf(home.key);
}

std::unique_ptr<GameState> AttemptGraph::nodeState(size_t layer, int32_t node) const {
    auto s = std::make_unique<GameState>(node < 0 ? *start_ : *scratch_[0]);
    if (node >= 0) restore(*s, layer, layers_[layer].nodes[node].live);
    return s;
}

std::unique_ptr<GameState> AttemptGraph::homeState(size_t h) const {
    const Home& home = homes_[h];
    std::unique_ptr<GameState> s = nodeState(static_cast<size_t>(home.tick - 1), home.parent);
    tickWith(*s, host_, layers_[home.tick].clock, home.key);
    return s;
}

}   // namespace marshdash::scenetool
