/*
 * Checks the lane side of the engine on a bare GameState: scrolling by the clock, diving, snapping
 * jaws and flies. Lane text sits in the state, scrolling copies a looping window of it into the
 * display frame, and the effects then rewrite bytes already in that frame, so a test tick runs in
 * the order clear, scroll, effect. The tests are mainly tables whose rows share one state object,
 * so the loops reset it, or the fields that matter, before each row. Lane n is drawn in row n + 1,
 * and clock readings are unsigned and may wrap.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "engine_helpers.h"
#include "game/engine.h"

namespace marshdash::test {
namespace {

class Lanes : public ::testing::Test {
protected:
    GameState g_{};

    // The text must fit in LANE_TEXT_SIZE, since its full length is copied. Zeroing first matters
    // when a shorter text replaces a longer one, because the old tail would otherwise still follow
    // the new bytes.
    void setText(int lane, const std::string& text) {
        std::memset(g_.laneText[lane], 0, LANE_TEXT_SIZE);
        std::memcpy(g_.laneText[lane], text.data(), text.size());
    }
    // Every lane shows `text`, standing still, unless a test says otherwise.
    void SetUp() override {
        // Table tests also call this by hand before each row, so no scroll position or fly
        // position carries over from the row before.
        g_ = GameState{};
        for (int i = 0; i < LANE_COUNT; ++i) setText(i, "0123456789\n");
        clearDisplay(g_);
    }
    void scroll(uint32_t now) {
        clearDisplay(g_);
        scrollLanes(g_, now);
    }
};

TEST_F(Lanes, ScrollingFollowsTheTimeSinceLoad) {
    struct Case {
        std::string text;
        int32_t speed;
        uint32_t start, now;
        // The position is not reduced to the length of the text. 1800 ms at 300 ms per cell gives
        // 6 on a five-cell text, and only the drawn row wraps it, 6 mod 5 = 1, so that it starts
        // at B.
        int32_t expectedPos;
        std::string expectedRow;
    };
    // The position is the signed time since sceneStartTick divided by speed, cut toward zero: -5 /
    // 300 is 0 and -5 / 2 is -2. A negative position wraps from the end of the text, so -1 starts
    // at E and -2 at D. A clock that passes zero still gives the right difference: 0x100 -
    // 0xFFFFFF00 is 512, and 512 / 256 = 2. INT32_MIN / -1 does not fit in 32 bits, so that row
    // expects the result to wrap back to INT32_MIN.
    const Case cases[] = {
        {"ABCDE\n", 0, 0, 99999, 0, "ABCDEABCDEABCDEABCDE"},
        {"ABCDE\n", 300, 1000, 1299, 0, "ABCDEABCDEABCDEABCDE"},
        {"ABCDE\n", 300, 1000, 1300, 1, "BCDEABCDEABCDEABCDEA"},
        {"ABCDE\n", 300, 1000, 2800, 6, "BCDEABCDEABCDEABCDEA"},
        {"ABCDE\n", -300, 1000, 1300, -1, "EABCDEABCDEABCDEABCD"},
        {"ABCDE\n", -300, 1000, 4000, -10, "ABCDEABCDEABCDEABCDE"},
        {"ABCDE\n", -300, 1000, 4300, -11, "EABCDEABCDEABCDEABCD"},
        {"0123456789abcdefghijklmn\n", 100, 0, 2200, 22, "mn0123456789abcdefgh"},
        {"ABCDE", 0, 0, 0, 0, "ABCDABCDABCDABCDABCD"},   // the final byte is never a cell
        {"A\n", 7, 0, 70000, 10000, "AAAAAAAAAAAAAAAAAAAA"},
        // The loading tick reads its clock a little before the scene's start.
        {"ABCDE\n", 300, 1000, 995, 0, "ABCDEABCDEABCDEABCDE"},
        {"ABCDE\n", 2, 1000, 995, -2, "DEABCDEABCDEABCDEABC"},
        {"ABCDE\n", -1, 1000, 995, 5, "ABCDEABCDEABCDEABCDE"},
        // Across the clock's wrap, and at the extremes of the signed difference.
        {"ABCDE\n", 256, 0xFFFFFF00u, 0x100u, 2, "CDEABCDEABCDEABCDEAB"},
        {"ABCDE\n", -1, 0x80000000u, 0, INT32_MIN, "CDEABCDEABCDEABCDEAB"},
        {"ABCDE\n", 1, 0x80000000u, 0, INT32_MIN, "CDEABCDEABCDEABCDEAB"},
        {"ABCDE\n", INT32_MIN, 0, 0x7FFFFFFFu, 0, "ABCDEABCDEABCDEABCDE"},
    };
    for (const Case& c : cases) {
        SetUp();
        setText(1, c.text);
        g_.lanes[1].speed = c.speed;
        g_.sceneStartTick = c.start;
        scroll(c.now);
        SCOPED_TRACE(testing::Message() << c.text << " speed " << c.speed << " now " << c.now);
        EXPECT_EQ(g_.lanes[1].scrollPos, c.expectedPos);
        EXPECT_EQ(rowText(g_, 2), c.expectedRow);
        // Lane 0 keeps its default text and speed 0, so a change here would mean that lane 1 had
        // written into its neighbour's row.
        EXPECT_EQ(rowText(g_, 1), "01234567890123456789");
        // The frame is wider than the visible field, and scrolling must leave the columns past the
        // right edge blank.
        EXPECT_EQ(fullRow(g_, 2).substr(VISIBLE_COLUMNS), std::string(FRAME_STRIDE - VISIBLE_COLUMNS, ' '));
    }
}

TEST_F(Lanes, StillLaneKeepsItsPosition) {
    g_.lanes[0].scrollPos = 3;
    // The previous position starts out different on purpose. Scrolling has to bring it up to 3
    // even though the lane stands still, or laneShift would go on reporting a jump of 2 to
    // whatever rides the lane.
    g_.lanes[0].prevScrollPos = 1;
    scroll(5000);
    EXPECT_EQ(g_.lanes[0].scrollPos, 3);
    EXPECT_EQ(laneShift(g_, 0), 0);
    EXPECT_EQ(rowText(g_, 1), "34567890123456789012");
}

TEST_F(Lanes, ShiftIsTheJumpSinceTheLastTick) {
    struct Case {
        int32_t speed;
        uint32_t first, second;
        int32_t shift;
    };
    // A shift is the difference of two positions: at speed 300 the clock readings 300 and 2100
    // give positions 1 and 7, hence 6. It is negative for a lane with negative speed or a clock
    // that ran backwards, as 900 to 0 goes from 3 to 0.
    const Case cases[] = {
        {300, 0, 300, 1},   {300, 300, 2100, 6}, {-300, 0, 600, -2},
        {300, 600, 600, 0}, {0, 0, 9000, 0},     {300, 900, 0, -3},   // a clock that went back
    };
    for (const Case& c : cases) {
        SetUp();
        g_.lanes[3].speed = c.speed;
        g_.lanes[3].scrollPos = g_.lanes[3].prevScrollPos = 0;
        scroll(c.first);
        scroll(c.second);
        EXPECT_EQ(laneShift(g_, 3), c.shift) << c.speed << " " << c.first << " -> " << c.second;
    }
    // A jump from one end of the signed range to the other wraps instead of overflowing.
    g_.lanes[2].scrollPos = INT32_MIN;
    g_.lanes[2].prevScrollPos = INT32_MAX;
    // INT32_MIN - INT32_MAX is -2^32 + 1, which is 1 in 32-bit arithmetic.
    EXPECT_EQ(laneShift(g_, 2), 1);
}

TEST_F(Lanes, LaneWithoutCellsShowsBlanksAndStandsStill) {
    // Both an empty text and a bare line end hold zero cells, so taking a position modulo the cell
    // count would divide by zero.
    for (const char* text : {"", "\n"}) {
        SetUp();
        setText(2, text);
        g_.lanes[2].speed = 100;
        g_.lanes[2].divePeriod = 1000;
        g_.lanes[2].diveLength = 1000;
        g_.lanes[2].crocEatPeriod = 1000;
        g_.lanes[2].flyPeriod = 20000;
        scroll(100);
        // With cells in the text, the two ticks would give positions 1 and 7 and a shift of 6. At
        // 700 the dive, jaws and fly cycles are all in their active part too, so the row stays
        // blank for want of cells and not because of the timing.
        scroll(700);
        EXPECT_EQ(rowText(g_, 3), std::string(20, ' '));
        EXPECT_EQ(laneShift(g_, 2), 0);
        applyDives(g_, 700);
        applyJaws(g_, 700);
        moveFlies(g_, 700);
        EXPECT_EQ(rowText(g_, 3), std::string(20, ' '));
        EXPECT_EQ(rowText(g_, 2), "01234567890123456789");
    }
}

// Writes one byte into a lane's row, applies one effect and returns what the cell became.
class Effects : public Lanes {
protected:
    // The byte is put straight into the frame, past the lane text and scrolling, so an effect can
    // be tried on a value at an exact time. Column 7 is just one visible cell; the lane's speed
    // and periods must be set before the call.
    uint8_t after(void (*effect)(GameState&, uint32_t), int lane, uint8_t byte, uint32_t now) {
        clearDisplay(g_);
        g_.displayFrame.cells[lane + 1][7] = byte;
        effect(g_, now);
        return cellAt(g_, lane + 1, 7);
    }
};

TEST_F(Effects, DivingFollowsTheWindowOfTheRawClock) {
    struct Case {
        uint8_t byte;
        int32_t length;
        int32_t t;   // phase of the cycle
        uint8_t expected;
    };
    // The phase is compared with both ends of the window. 0x38, 0xAE and 0xAF show an edge glyph
    // for the first 700 ms and again once the phase exceeds length - 700, so with length 3000 they
    // are blank from 700 to 2300 inclusive. 0xB1 has edges of 500 ms, and 0xB0 is blank for the
    // whole window. At length 1400 the blank part shrinks to the single reading 700.
    const Case cases[] = {
        {0x38, 3000, 0, 0x3B},
        {0x38, 3000, 699, 0x3B},
        {0x38, 3000, 700, 0x20},
        {0x38, 3000, 2300, 0x20},
        {0x38, 3000, 2301, 0x3B},
        {0x38, 3000, 2999, 0x3B},
        {0x38, 3000, 3000, 0x38},
        {0x38, 3000, 9999, 0x38},
        {0xAE, 3000, 699, 0x2D},
        {0xAE, 3000, 700, 0x20},
        {0xAE, 3000, 2301, 0x2D},
        {0xAF, 3000, 0, 0x2D},
        {0xAF, 3000, 1500, 0x20},
        {0xAF, 3000, 3000, 0xAF},
        {0xB1, 3000, 499, 0xB0},
        {0xB1, 3000, 500, 0x20},
        {0xB1, 3000, 2500, 0x20},
        {0xB1, 3000, 2501, 0xB0},
        {0xB1, 3000, 3000, 0xB1},
        {0xB0, 3000, 0, 0x20},
        {0xB0, 3000, 2999, 0x20},
        {0xB0, 3000, 3000, 0xB0},
        {'A', 3000, 1000, 'A'},
        {0xB2, 3000, 1000, 0xB2},
        {'9', 3000, 1000, '9'},
        {0x3B, 3000, 1000, 0x3B},
        // A window shorter than both edges never goes blank.
        {0x38, 1000, 500, 0x3B},
        {0x38, 1399, 699, 0x3B},
        {0x38, 1400, 700, 0x20},
        {0xB1, 1000, 499, 0xB0},
        {0xB1, 1000, 500, 0x20},
        {0xB1, 1000, 501, 0xB0},
        // No window at all.
        {0x38, 0, 0, 0x38},
        {0x38, -5, 0, 0x38},
        {0xB0, 0, 0, 0xB0},
    };
    for (const Case& c : cases) {
        g_.lanes[1].speed = 100;
        g_.lanes[1].divePeriod = 10000;
        g_.lanes[1].diveLength = c.length;
        // Diving adds 1234 to the clock before taking the remainder by the period. Subtracting it
        // here makes the phase exactly t, and the extra 10000, one full cycle, keeps the sum from
        // going below zero.
        const uint32_t now = static_cast<uint32_t>(c.t) + 10000 - 1234;
        EXPECT_EQ(after(applyDives, 1, c.byte, now), c.expected)
            << "byte 0x" << std::hex << int(c.byte) << std::dec << " L " << c.length << " t " << c.t;
    }
}

TEST_F(Effects, DivingNeedsAPeriodAndAMovingLane) {
    struct Case {
        int32_t speed, period, length;
        uint32_t now;
        uint8_t expected;
    };
    // Any nonzero speed allows diving, in either direction, while a period of zero or less turns
    // it off before it could be used as a divisor. For the window longer than its cycle, (12345 +
    // 1234) mod 2000 = 1579, which lies between 700 and 4300, so the cell is blank.
    const Case cases[] = {
        {100, 10000, 3000, 10000 - 1234 + 1000, 0x20},
        {-100, 10000, 3000, 10000 - 1234 + 1000, 0x20},
        {0, 10000, 3000, 10000 - 1234 + 1000, 0x38},
        {100, 0, 3000, 1000, 0x38},
        {100, -10000, 3000, 1000, 0x38},
        {100, 2000, 5000, 12345, 0x20},   // window longer than the cycle: always diving
        {100, 10000, 3000, 0xFFFFFFFFu - 100, 0x20},   // now + 1234 wraps to 1133
        {100, INT32_MAX, INT32_MAX, 0xFFFFFFFFu, 0x20},
    };
    for (const Case& c : cases) {
        g_.lanes[2].speed = c.speed;
        g_.lanes[2].divePeriod = c.period;
        g_.lanes[2].diveLength = c.length;
        EXPECT_EQ(after(applyDives, 2, 0x38, c.now), c.expected) << c.speed << " " << c.period << " " << c.now;
    }
}

TEST_F(Effects, JawsSnapInTheFirstThreeSecondsOfTheirCycle) {
    struct Case {
        uint8_t byte;
        uint32_t u;
        uint8_t expected;
    };
    // During the first 3000 ms the jaws change every 500 ms, open on even steps and '=' on odd
    // ones: 2500 / 500 = 5 is odd. After that the head byte stays as it is. 0x2D, the edge glyph
    // of a diving head, is left alone.
    const Case cases[] = {
        {0xAE, 0, '>'},    {0xAE, 499, '>'},  {0xAE, 500, '='},   {0xAE, 999, '='}, {0xAE, 1000, '>'},
        {0xAE, 2500, '='}, {0xAE, 2999, '='}, {0xAE, 3000, 0xAE}, {0xAF, 0, '<'},   {0xAF, 500, '='},
        {0xAF, 2000, '<'}, {0xAF, 2999, '='}, {0xAF, 5000, 0xAF}, {0x38, 0, 0x38},  {0x2D, 0, 0x2D},
    };
    for (const Case& c : cases) {
        g_.lanes[0].speed = -50;
        g_.lanes[0].crocEatPeriod = 10000;
        EXPECT_EQ(after(applyJaws, 0, c.byte, 20000 + c.u), c.expected) << std::hex << int(c.byte) << " u " << c.u;
    }
    // Jaws, like dives, need a lane that moves, and a period of zero switches them off.
    g_.lanes[0].speed = 0;
    EXPECT_EQ(after(applyJaws, 0, 0xAE, 20000), 0xAE);
    g_.lanes[0].speed = 50;
    g_.lanes[0].crocEatPeriod = 0;
    EXPECT_EQ(after(applyJaws, 0, 0xAE, 20000), 0xAE);
}

TEST_F(Effects, EachLaneActsOnItsOwnRow) {
    for (int lane = 0; lane < LANE_COUNT; ++lane) {
        g_ = GameState{};
        clearDisplay(g_);
        // Every visible cell of every row holds a head, so an effect that strayed into a wrong row
        // would show up at once.
        for (int r = 0; r < FRAME_ROWS; ++r) std::memset(g_.displayFrame.cells[r], 0xAE, VISIBLE_COLUMNS);
        g_.lanes[lane].speed = 1;
        g_.lanes[lane].crocEatPeriod = 4000;
        applyJaws(g_, 0);
        for (int r = 0; r < FRAME_ROWS; ++r)
            EXPECT_EQ(rowText(g_, r), std::string(20, r == lane + 1 ? '>' : '\xAE')) << "lane " << lane;
        EXPECT_EQ(cellAt(g_, lane + 1, 20), ' ');
    }
}

class Flies : public Lanes {
protected:
    // Lane 2 is all fly-bearing cells.
    void SetUp() override {
        // The base set-up has to run first, because it replaces the whole state and would wipe the
        // fly settings.
        Lanes::SetUp();
        setText(2, "\xB2\n");
        g_.lanes[2].flyPeriod = 20000;
        g_.flySeed = 0;
    }
    // Scrolling must come first: moveFlies drifts a fly by the lane's latest shift and draws it
    // only over a cell that scrolling has put in the frame.
    void step(uint32_t now) {
        scroll(now);
        moveFlies(g_, now);
    }
    int flyColumn() const {
        for (int c = 0; c < VISIBLE_COLUMNS; ++c)
            if (cellAt(g_, 3, c) == 0xA9 || cellAt(g_, 3, c) == 0xB8) return c;
        return -1;
    }
};

TEST_F(Flies, FlyPositionEntersUpstreamAndDriftsWithTheLane) {
    struct Case {
        const char* what;
        int32_t speed;
        int32_t startPos;
        uint32_t first, second;   // clock of each tick; second 0: one tick only
        int32_t firstPos, secondPos;
    };
    // flyPos is a column counted from 1, and 0 means that no fly is out. A tick lets a fly enter
    // if the position is 0 and then subtracts the lane's shift: entering at 23 on a tick with
    // shift 3 gives 20. A fly at 2 with shift 2 lands on 0, and so enters again on the next tick
    // at 23 - 1 = 22. Negative positions do not enter again, they drift on.
    const Case cases[] = {
        {"still lane: the fly sits in column 0", 0, 0, 100, 500, 1, 1},
        {"moving right: enters at column 0", -200, 0, 100, 500, 1, 3},
        {"moving left: enters three columns beyond the right edge", 200, 0, 100, 500, 23, 21},
        {"moving left, on past the left edge", 200, 0, 100, 5100, 23, -2},
        {"entering on a tick that moved three columns drifts at once", 100, 0, 300, 0, 20, 0},
        {"reaching position 0 enters again on the next tick", 100, 2, 200, 300, 0, 22},
        {"past the left edge it drifts on", 100, -3, 100, 0, -4, 0},
    };
    // Positions 1 to 20 map to columns 0 to 19; a fly at 23 or -2 exists but cannot be seen.
    const auto shownAt = [](int32_t pos) { return pos >= 1 && pos <= VISIBLE_COLUMNS ? pos - 1 : -1; };
    for (const Case& c : cases) {
        SetUp();
        SCOPED_TRACE(c.what);
        g_.lanes[2].speed = c.speed;
        g_.lanes[2].flyPos = c.startPos;
        step(c.first);
        EXPECT_EQ(g_.lanes[2].flyPos, c.firstPos);
        EXPECT_EQ(flyColumn(), shownAt(c.firstPos));
        if (c.second == 0) continue;
        step(c.second);
        EXPECT_EQ(g_.lanes[2].flyPos, c.secondPos);
        EXPECT_EQ(flyColumn(), shownAt(c.secondPos));
    }
}

TEST_F(Flies, FlyGlyphAlternatesEvery400Milliseconds) {
    struct Case {
        uint32_t now;
        uint8_t glyph;
    };
    for (const Case& c : {Case{0, 0xA9}, Case{399, 0xA9}, Case{400, 0xB8}, Case{799, 0xB8}, Case{800, 0xA9}}) {
        SetUp();
        step(c.now);
        EXPECT_EQ(cellAt(g_, 3, 0), c.glyph) << c.now;
    }
}

TEST_F(Flies, FlyLivesForTheFirstEightSecondsOfItsCycle) {
    struct Case {
        int32_t period, seed;
        uint32_t now;
        bool present;
    };
    // A fly is out while (clock + seed) mod period is below 8000: 2999 + 5000 = 7999 is in, 3000 +
    // 5000 is out. The sum is taken in 32 bits, so seed -1 with clock 2000 gives 1999.
    const Case cases[] = {
        {20000, 0, 7999, true},
        {20000, 0, 8000, false},
        {20000, 0, 19999, false},
        {20000, 0, 20000, true},
        {20000, 5000, 2999, true},
        {20000, 5000, 3000, false},
        {20000, -1, 2000, true},   // the seed and the clock wrap together
        {8000, 0, 12345, true},   // a cycle of 8 s or less always has its fly
        {20000, INT32_MIN, 0x80000000u + 100, true},
    };
    for (const Case& c : cases) {
        SetUp();
        g_.lanes[2].flyPeriod = c.period;
        g_.flySeed = c.seed;
        g_.lanes[2].flyPos = 9;
        step(c.now);
        // When its time is over the fly's position is cleared to 0, so that the next fly enters
        // afresh.
        EXPECT_EQ(g_.lanes[2].flyPos, c.present ? 9 : 0) << c.period << " " << c.seed << " " << c.now;
        EXPECT_EQ(flyColumn(), c.present ? 8 : -1);
    }
}

TEST_F(Flies, FlyIsSeenOnlyOverItsCell) {
    setText(2, "0\xB2\xB2\n");
    g_.lanes[2].flyPos = 1;   // over the 0
    step(100);
    EXPECT_EQ(flyColumn(), -1);
    // The literal is split because a hex escape takes in every hex digit after it, and "\xB20"
    // would be read as one character.
    EXPECT_EQ(rowText(g_, 3),
              "0\xB2\xB2"
              "0\xB2\xB2"
              "0\xB2\xB2"
              "0\xB2\xB2"
              "0\xB2\xB2"
              "0\xB2\xB2"
              "0\xB2");
    g_.lanes[2].flyPos = 2;
    step(100);
    EXPECT_EQ(flyColumn(), 1);
}

TEST_F(Flies, NoFliesWithoutAPeriod) {
    for (int32_t period : {0, -20000}) {
        SetUp();
        g_.lanes[2].flyPeriod = period;
        g_.lanes[2].flyPos = 5;
        step(100);
        // Without a period the position is left untouched, unlike that of a fly whose time has run
        // out.
        EXPECT_EQ(g_.lanes[2].flyPos, 5);
        EXPECT_EQ(flyColumn(), -1);
    }
}

}   // namespace
}   // namespace marshdash::test
