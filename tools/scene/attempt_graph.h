#pragma once
// The state graph of one attempt at a scene: every game state a live frog
// can be in, tick by tick from the tick that loads the scene until it dies,
// reaches a home or runs out of time, built with the real game tick. States
// are merged only when everything the tick reads of them is equal.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/flow.h"
#include "game/keys.h"
#include "game/state.h"
#include "tools/scene/host_fixed.h"

namespace marshdash::scenetool {

// The keys the search presses: the game's arrow keys and a start key.
constexpr int8_t KEY_NONE = key::NONE;
constexpr int8_t KEY_LEFT = key::LEFT;
constexpr int8_t KEY_UP = key::UP;
constexpr int8_t KEY_RIGHT = key::RIGHT;
constexpr int8_t KEY_DOWN = key::DOWN;
constexpr int8_t KEY_START = key::SPACE;

constexpr int KEY_CHOICES = 5;
// The order in which every state tries the keys; index 0 is no key.
constexpr int8_t CHOICE_KEYS[KEY_CHOICES] = {KEY_NONE, KEY_UP, KEY_LEFT, KEY_RIGHT, KEY_DOWN};
constexpr int CHOICE_NONE = 0;
constexpr int CHOICE_UP = 1;

// Path letters: '.' no key, 'U' up, 'D' down, 'L' left, 'R' right.
char letterOf(int8_t key);
int8_t keyOf(char letter);

struct SearchLimits {
    size_t maxStates = 1'000'000;   // live states of one phase's search
    int maxTicks = 20'000;   // ticks of one attempt
};

// The game's own default, as the tool's options name it.
using marshdash::DEFAULT_TICK_PERIOD;

// What prove and rate search: at which tick period, from how many start
// phases, within which limits.
struct SearchOptions {
    uint32_t tickPeriod = DEFAULT_TICK_PERIOD;
    int phases = 8;
    SearchLimits limits;
};

// How a phase of the game is started: the clock of the attract tick on which
// the start key is pressed, and the wall clock and calendar at that moment.
struct PhaseStart {
    uint32_t clock = 60'000;
    uint32_t wallSeconds = 1'700'000'000u;
    uint32_t wallMillis = 0;
    int32_t dayOfMonth = 1;
};

// The start phases the tools use: clock, calendar and day of month all vary,
// one phase starts shortly before the clock wraps.
std::vector<PhaseStart> startPhases(int count);

// Runs job(0) .. job(count - 1), on a few threads at once; each job must
// touch only its own results.
void forEachPhase(int count, const std::function<void(int)>& job);

// A host set to a phase's wall clock.
FixedHost phaseHost(const PhaseStart& phase);

// Successor codes of a state for each key.
constexpr int32_t DIES = -1;
constexpr int32_t OUT_OF_TIME = -2;   // alive, but the time is up before a home can be reached
constexpr int32_t NOT_EXPANDED = -3;   // the search stopped at a limit
// A home reached: HOME_BASE - outcome index.
constexpr int32_t HOME_BASE = -10;

// What a death looked like, for messages.
struct DeathCause {
    int row = 0;
    enum Kind { WATER, JAWS, CELL, EDGE } kind = CELL;
    uint8_t byte = 0;   // for CELL: the byte the frog landed on
    int firstTick = 0;   // ticks counted from the tick that loads the scene, which is tick 1
    int lastTick = 0;
    long count = 0;
};

class AttemptGraph {
public:
    // The fields of a live state that differ between states of one tick.
    struct Live {
        int32_t base;   // index of the layer's shared rest of the state
        int32_t frogX, frogY;
        int32_t flyPos[LANE_COUNT];
        int32_t bonusTicks, bonusRow, bonusCol;
        int32_t pendingPoints;
        bool operator==(const Live&) const = default;
    };
    struct Node {
        Live live;
        int32_t parent;   // index in the previous layer, -1 from the start
        int8_t key;
        int32_t next[KEY_CHOICES];
    };
    struct Layer {
        uint32_t clock;   // clock of the tick that made these states
        std::vector<std::string> bases;   // the rest of the state, byte for byte
        std::vector<Node> nodes;
    };
    struct Home {
        int tick;   // 1 = the loading tick
        int32_t parent;   // node in layer tick - 1 (-1: the start state)
        int8_t key;
        int column;
        int32_t pendingPoints;
    };

    // Starts the attempt that begins with the next tick of `start` (a game
    // in PLAYING whose scene is not loaded), due at clock `firstTick`, and
    // plays that loading tick. `stateBudget` is shared by the caller's
    // searches, is drawn down by every state admitted, and must outlive the graph.
    AttemptGraph(const GameState& start, const FixedHost& host, uint32_t firstTick, uint32_t period,
                 const SearchLimits& limits, size_t& stateBudget);

    // Plays one more tick from every state of the last layer; false once the
    // attempt is over (no live state, out of time, or a limit reached).
    bool grow();
    void growAll();

    bool limited() const { return limited_; }
    // layers_[t] holds the states at the end of tick t; layer 0 is empty, the start.
    const std::vector<Layer>& layers() const { return layers_; }
    const int32_t* startNext() const { return startNext_; }
    const std::vector<Home>& homes() const { return homes_; }
    size_t stateCount() const { return states_; }
    int furthestRow() const { return furthestRow_; }
    int furthestTick() const { return furthestTick_; }
    int outOfTimeTick() const { return outOfTimeTick_; }   // 0 when the time never ran out
    int lastTick() const { return static_cast<int>(layers_.size()) - 1; }
    const std::vector<DeathCause>& deaths() const { return deaths_; }

    // The keys from the start up to and including the tick that reached home h.
    std::string homeKeys(size_t h) const;
    // The full game state right after home h was reached.
    std::unique_ptr<GameState> homeState(size_t h) const;
    // The full game state of a node: at the end of tick `layer`; layer 0 and
    // node -1 stand for the start, before the loading tick.
    std::unique_ptr<GameState> nodeState(size_t layer, int32_t node) const;

private:
    void expand(size_t layer, uint32_t now);
    bool outOfTime(size_t layer, uint32_t now);
    Live split(GameState& s, size_t layer);
    int32_t admit(const Live& live, size_t layer, int32_t parent, int8_t key);
    void restore(GameState& s, size_t layer, const Live& live) const;
    void noteDeath(const GameState& after, int choice, int tick, int preX, int preY);
    std::string pathTo(size_t layer, int32_t node) const;

    std::unique_ptr<GameState> start_;
    std::unique_ptr<GameState> scratch_[KEY_CHOICES];
    mutable FixedHost host_;
    uint32_t period_;
    SearchLimits limits_;
    size_t* budget_;
    bool finished_ = false;
    std::vector<Layer> layers_;
    int32_t startNext_[KEY_CHOICES];
    std::vector<Home> homes_;
    std::vector<DeathCause> deaths_;
    size_t states_ = 0;
    bool limited_ = false;
    int furthestRow_ = FRAME_ROWS;
    int furthestTick_ = 0;
    int outOfTimeTick_ = 0;
};

// One tick at clock `now` with a key.
void tickWith(GameState& g, FixedHost& host, uint32_t now, int8_t key);

// Zeroes what no later tick reads: the fly position of a lane without
// flies, the place of a bonus text that has run out.
void dropUnread(GameState&);
// Copies, and compares, the part of the game state a tick can change,
// apart from the frame (which every tick clears) and the key: the counters
// before the scene texts, and everything from the lanes on. The texts and
// the directory stay as loaded.
void copyChangeable(const GameState& from, GameState& to);
bool sameChangeable(const GameState&, const GameState&);
// Whether the tick at `now` finds the time up for `s`, a loaded scene with
// a live frog: a frog moved to row 1 sees the game's own time display show
// 00 there, and no frog alive then can still reach a home (it needs a tick
// outside the hidden corner first). `probe` holds the scene's texts and may
// be `s` itself.
bool timeUpAt(const GameState& s, GameState& probe, FixedHost& host, uint32_t now);

// Starts a game at a phase: the attract tick with the start key, leaving a
// game in PLAYING whose next tick, one period later, loads stage 1.
void startGame(GameState& g, FixedHost& host, const std::string& dir, const PhaseStart& phase);

}   // namespace marshdash::scenetool
