#include "game/lanes.h"

#include <algorithm>
#include <cstring>

#include "game/arith.h"
#include "game/text.h"

namespace marshdash {
namespace {

constexpr uint32_t DIVE_CLOCK_OFFSET = 1234;
constexpr int32_t DIVE_EDGE = 700;   // for 0x38 and the crocodile heads
constexpr int32_t SHADE_DIVE_EDGE = 500;   // for 0xB1
constexpr uint32_t JAWS_WINDOW = 3000;
constexpr uint32_t JAW_STEP = 500;
constexpr uint32_t FLY_WINDOW = 8000;
constexpr uint32_t FLY_BLINK = 400;
constexpr int32_t FLY_ENTRY_STILL_OR_RIGHT = 1;
constexpr int32_t FLY_ENTRY_LEFT = 23;

uint8_t* laneRow(GameState& g, int lane) { return g.displayFrame.cells[lane + 1]; }

// The dive table: edge bytes near both ends of the window, blank inside it.
uint8_t divedByte(uint8_t original, int32_t t, int32_t length) {
    auto phase = [&](int32_t edge, uint8_t atEdge) -> uint8_t {
        if (t < edge) return atEdge;
        if (t <= length - edge) return cell::BLANK;
        return atEdge;
    };
    switch (original) {
    case cell::DIVER: return phase(DIVE_EDGE, cell::DIVER_EDGE);
    case cell::HEAD_RIGHT:
    case cell::HEAD_LEFT: return phase(DIVE_EDGE, cell::HEAD_DIVED);
    case cell::SHADE_MEDIUM: return phase(SHADE_DIVE_EDGE, cell::SHADE_LIGHT);
    case cell::SHADE_LIGHT: return cell::BLANK;
    default: return original;
    }
}

}   // namespace

int32_t laneLength(const GameState& g, int lane) {
    return static_cast<int32_t>(boundedLength(g.laneText[lane], LANE_TEXT_SIZE)) - 1;
}

void scrollLanes(GameState& g, uint32_t now) {
    for (int i = 0; i < LANE_COUNT; ++i) {
        Lane& lane = g.lanes[i];
        uint8_t* row = laneRow(g, i);
        const int32_t length = laneLength(g, i);
        if (length <= 0) {
            // A lane without cells stands still and shows blanks.
            lane.prevScrollPos = lane.scrollPos;
            std::memset(row, cell::BLANK, VISIBLE_COLUMNS);
            continue;
        }
        int32_t p = lane.scrollPos;
        if (lane.speed != 0) {
            const int32_t elapsed = static_cast<int32_t>(now - g.sceneStartTick);
            // Widened so that INT32_MIN / -1 stays defined; the result wraps.
            p = static_cast<int32_t>(static_cast<int64_t>(elapsed) / lane.speed);
        }
        lane.prevScrollPos = lane.scrollPos;
        lane.scrollPos = p;
        int32_t d = p % length;
        if (d < 0) d += length;
        // The visible stretch from cell d on, in runs up to the lane's end.
        const char* text = g.laneText[i];
        for (int c = 0; c < VISIBLE_COLUMNS; d = 0) {
            const int run = std::min(VISIBLE_COLUMNS - c, length - d);
            std::memcpy(row + c, text + d, static_cast<size_t>(run));
            c += run;
        }
    }
}

int32_t laneShift(const GameState& g, int lane) {
    if (lane < 0 || lane >= LANE_COUNT) return 0;
    return wrappingSub(g.lanes[lane].scrollPos, g.lanes[lane].prevScrollPos);
}

void applyDives(GameState& g, uint32_t now) {
    for (int i = 0; i < LANE_COUNT; ++i) {
        const Lane& lane = g.lanes[i];
        if (!divesRun(lane)) continue;
        const int32_t t = static_cast<int32_t>((now + DIVE_CLOCK_OFFSET) % static_cast<uint32_t>(lane.divePeriod));
        if (!(t < lane.diveLength)) continue;
        uint8_t* row = laneRow(g, i);
        for (int c = 0; c < VISIBLE_COLUMNS; ++c) row[c] = divedByte(row[c], t, lane.diveLength);
    }
}

void applyJaws(GameState& g, uint32_t now) {
    for (int i = 0; i < LANE_COUNT; ++i) {
        const Lane& lane = g.lanes[i];
        if (!jawsRun(lane)) continue;
        const uint32_t u = now % static_cast<uint32_t>(lane.crocEatPeriod);
        if (u >= JAWS_WINDOW) continue;
        const bool open = (u / JAW_STEP) % 2 == 0;
        uint8_t* row = laneRow(g, i);
        for (int c = 0; c < VISIBLE_COLUMNS; ++c) {
            if (row[c] == cell::HEAD_RIGHT)
                row[c] = open ? cell::JAW_OPEN_RIGHT : cell::JAW_CLOSED;
            else if (row[c] == cell::HEAD_LEFT)
                row[c] = open ? cell::JAW_OPEN_LEFT : cell::JAW_CLOSED;
        }
    }
}

void moveFlies(GameState& g, uint32_t now) {
    for (int i = 0; i < LANE_COUNT; ++i) {
        Lane& lane = g.lanes[i];
        if (lane.flyPeriod <= 0) continue;
        const uint32_t f = (static_cast<uint32_t>(g.flySeed) + now) % static_cast<uint32_t>(lane.flyPeriod);
        if (f >= FLY_WINDOW) {
            lane.flyPos = 0;
            continue;
        }
        if (lane.flyPos == 0) lane.flyPos = lane.speed > 0 ? FLY_ENTRY_LEFT : FLY_ENTRY_STILL_OR_RIGHT;
        lane.flyPos = saturatingAdd(lane.flyPos, -static_cast<int64_t>(laneShift(g, i)));
        const int64_t column = static_cast<int64_t>(lane.flyPos) - 1;
        uint8_t* row = laneRow(g, i);
        if (column >= 0 && column < VISIBLE_COLUMNS && row[column] == cell::SHADE_DARK)
            row[column] = (now / FLY_BLINK) % 2 != 0 ? cell::FLY_B : cell::FLY_A;
    }
}

void applyLaneEffects(GameState& g, uint32_t now) {
    applyDives(g, now);
    applyJaws(g, now);
    moveFlies(g, now);
}

}   // namespace marshdash
