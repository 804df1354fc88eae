/*
 * Drives whole playing ticks through playingTick against a scene file, a scripted clock and a list
 * of recorded sounds. Each test loads a scene, which itself costs one tick, then adjusts the
 * state, plays one or more ticks and checks the frame, the frog, the mode and the sounds. Much of
 * what is pinned down is order inside a tick: time and bonus digits enter the frame before the
 * frog reads the byte under it, and the frog rides its lane before a key moves it. State must be
 * changed after loading, because loading starts from a fresh GameState.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "engine_helpers.h"
#include "game/engine.h"

namespace marshdash::test {
namespace {

using Sounds = std::vector<std::string>;

const std::string SAFE_ROW = "00000000000000000000";
const std::string DIGITS = "0123456789";
// 10001 is itself a reading without a blink (remainder 1 by 4 and 5 by 7), so the loading tick
// draws the plain frog 0x94.
constexpr uint32_t LOAD_TIME = 10001;
// The values equal the Windows virtual-key codes of the arrow keys.
constexpr int8_t LEFT = 0x25, UP = 0x26, RIGHT = 0x27, DOWN = 0x28;

// A clock reading on which the frog does not blink (neither a multiple of 4 nor of 7).
uint32_t quiet(uint32_t t) {
    while (t % 4 == 0 || t % 7 == 0) ++t;
    // The result is at most 2 above the argument, since a multiple of 4 and one of 7 can stand
    // side by side but three in a row cannot occur. Case times therefore need a margin of 2 ms
    // before the next boundary.
    return t;
}

// Every cell safe: digits in the home row and in all four still lanes.
std::string safeScene(std::vector<std::string> settings) {
    // The default time goes in front so that a TIME given by the caller comes later in the file
    // and wins.
    settings.insert(settings.begin(), "TIME: 99");
    return sceneText(SAFE_ROW, {DIGITS, DIGITS, DIGITS, DIGITS}, settings);
}

// Two settings in one string, joined by a line break, so it fits where a single setting is
// expected.
std::string frogAt(int x, int y) { return "FROG-X: " + std::to_string(x) + "\nFROG-Y: " + std::to_string(y); }

class Playing : public ::testing::Test {
protected:
    SceneDir dir_;
    GameState g_{};
    FakeHost host_;

    // Starts over and plays the tick that loads `scene`.
    void load(const std::string& scene, uint32_t stepPerRead = 0) {
        g_ = GameState{};
        dir_.useFor(g_);
        g_.gameMode = PLAYING;
        g_.stage = 1;
        g_.lives = 3;
        dir_.writeScene(1, scene);
        host_.clock = LOAD_TIME;
        // With a step of 0 each clock reading in a tick returns the same value; with 1 the
        // readings count up, which lets a test tell which reading was stored. Loading sets this
        // again every time, so a test that wants steps in later ticks must ask for them after
        // start.
        host_.stepPerRead = stepPerRead;
        host_.clockReads = 0;
        host_.sounds.clear();
        playingTick(g_, host_);
        // A failed ASSERT leaves only this helper; the test that called it goes on.
        ASSERT_EQ(g_.sceneLoaded, 1);
    }
    // As load, then forgets the loading tick's sounds.
    void start(const std::string& scene) {
        load(scene);
        host_.sounds.clear();
    }
    void step(uint32_t now, int8_t key = 0) {
        host_.clock = now;
        g_.lastKey = key;
        playingTick(g_, host_);
    }
    // Makes the frog alive at (x, y) since `since`.
    void placeFrog(int x, int y, uint32_t since = LOAD_TIME) {
        // Moving the frog directly skips hops and sounds. stateTick is the origin of both the
        // remaining time and the idle animation, so `since` decides how much time is left at the
        // next step.
        g_.frogX = x;
        g_.frogY = y;
        g_.frogState = FROG_ALIVE;
        g_.stateTick = since;
    }
};

TEST_F(Playing, LoadingTickStartsTheAttempt) {
    load(sceneText(SAFE_ROW, {"abc", DIGITS, DIGITS, DIGITS}, {"TIME: 30"}), 1);
    // Readings: the tick's own, the fly seed's, the scene's start, and the fresh one at the end.
    EXPECT_EQ(host_.clockReads, 4);
    // The clock hands out LOAD_TIME, + 1, + 2 and + 3 in turn, so the third reading became the
    // scene's start and the fourth the frog's.
    EXPECT_EQ(g_.sceneStartTick, LOAD_TIME + 2);
    EXPECT_EQ(g_.stateTick, LOAD_TIME + 3);
    EXPECT_EQ(g_.frogState, FROG_ALIVE);
    EXPECT_EQ(g_.gameMode, PLAYING);
    EXPECT_EQ(rowText(g_, 0), SAFE_ROW);
    EXPECT_EQ(rowText(g_, 1), "abcabcabcabcabcabcab");
    EXPECT_EQ(rowText(g_, 4).substr(0, 19), "0123456789012345678");   // no time shown at the start
    // The scene names no start, so the frog stands at the default one, column 19 of row 4. That is
    // on top of the time display, which is why the lane's digits show there.
    EXPECT_EQ(cellAt(g_, 4, 19), 0x94);
    EXPECT_TRUE(host_.sounds.empty());
}

TEST_F(Playing, MissingSceneEndsTheTickAtOnce) {
    dir_.useFor(g_);
    g_.gameMode = PLAYING;
    // No scene is written in this test, so stage 3 has nothing to load.
    g_.stage = 3;
    g_.lastKey = UP;
    g_.stateTick = 777;
    host_.clock = 9000;
    playingTick(g_, host_);
    EXPECT_EQ(g_.gameMode, ALL_DONE);
    for (int r = 0; r < FRAME_ROWS; ++r) EXPECT_EQ(fullRow(g_, r), blankRow(r));
    // The key and stateTick keep their old values because the tick returns before it reaches the
    // part that uses them.
    EXPECT_EQ(g_.lastKey, UP);
    EXPECT_EQ(g_.stateTick, 777u);
    EXPECT_TRUE(host_.sounds.empty());
}

TEST_F(Playing, RemainingTimeIsShownAndRunsOut) {
    using namespace std::string_literals;
    struct Case {
        int32_t time;
        // A negative value is cast to unsigned and wraps when added to 50000, so -5000 puts the
        // clock at 45000.
        int32_t elapsed;   // since stateTick; negative for a stateTick in the future
        int x, y;
        std::string tail;   // columns 18..21 of row 4
        bool outOfTime;
    };
    // The time left is TIME minus the whole seconds since stateTick, held at 0 and written with at
    // least two digits and a zero byte from column 18. After 29999 ms of 30 s it is 30 - 29 = 1,
    // shown as 01, and at 30000 it is 0 and the frog dies. INT32_MAX plus five seconds must not
    // turn negative, which would read as out of time. The literals carry the s suffix because a
    // plain C string would end at the embedded zero byte.
    const Case cases[] = {
        {30, 0, 5, 4, "30\0 "s, false},
        {30, 999, 5, 4, "30\0 "s, false},
        {30, 1000, 5, 4, "29\0 "s, false},
        {30, 29999, 5, 4, "01\0 "s, false},
        {30, 30000, 5, 4, "00\0 "s, true},
        {30, 45000, 5, 4, "00\0 "s, true},
        {5, 0, 5, 4, "05\0 "s, false},
        {120, 0, 5, 4, "120\0"s, false},   // only the first two digits are seen
        {0, 0, 5, 4, "00\0 "s, true},
        {-5, 0, 5, 4, "00\0 "s, true},
        {30, -5000, 5, 4, "35\0 "s, false},
        {INT32_MAX, -5000, 5, 4, "2147"s, false},
        {30, 40000, 12, 4, "00\0 "s, true},
        {30, 40000, 13, 4, "89  "s, false},   // hidden behind the frog: cannot run out
        {30, 40000, 16, 4, "89  "s, false},
        {30, 1000, 19, 3, "29\0 "s, false},
        {30, 40000, 19, 0, "00\0 "s, true},
    };
    for (const Case& c : cases) {
        start(safeScene({"TIME: " + std::to_string(c.time), frogAt(c.x, c.y)}));
        const uint32_t since = 50000;
        placeFrog(c.x, c.y, since);
        step(since + static_cast<uint32_t>(c.elapsed));
        SCOPED_TRACE(testing::Message() << "time " << c.time << " elapsed " << c.elapsed << " frog " << c.x << ","
                                        << c.y);
        EXPECT_EQ(fullRow(g_, 4).substr(18, 4), c.tail);
        EXPECT_EQ(g_.frogState, c.outOfTime ? FROG_SQUASHED : FROG_ALIVE);
        EXPECT_EQ(host_.sounds, c.outOfTime ? Sounds{cue::DIE} : Sounds{});
        // A frog that ran out of time is not drawn on that tick.
        const uint8_t laneByte = c.y == 0 ? '0' : static_cast<uint8_t>(DIGITS[c.x % 10]);
        // Finding the lane's own byte under the frog shows that it was not drawn.
        if (c.outOfTime) {
            EXPECT_EQ(cellAt(g_, c.y, c.x), laneByte);
        } else {
            EXPECT_NE(cellAt(g_, c.y, c.x), laneByte);
        }
        // Nothing left of the digits changes.
        if (c.y != 4) {
            EXPECT_EQ(rowText(g_, 4).substr(0, 18), "012345678901234567");
        }
    }
}

TEST_F(Playing, KeysMoveTheFrogInsideThePlayfield) {
    struct Case {
        int x, y;
        int8_t key;
        int expectX, expectY;
        bool hop;
        uint8_t glyph;
    };
    // A move that would leave the field is refused without a sound, but the frog still turns: UP
    // in row 0 shows 0x7F. The key 0xA6 is UP with the top bit set and must count as no arrow at
    // all.
    const Case cases[] = {
        {5, 2, LEFT, 4, 2, true, 0x94},
        {0, 2, LEFT, 0, 2, false, 0x94},
        {5, 2, RIGHT, 6, 2, true, 0x94},
        {19, 2, RIGHT, 19, 2, false, 0x94},
        {5, 2, UP, 5, 1, true, 0x7F},
        {5, 0, UP, 5, 0, false, 0x7F},
        {5, 2, DOWN, 5, 3, true, 0x59},
        {5, 4, DOWN, 5, 4, false, 0x59},
        {5, 2, 0x41, 5, 2, false, 0x94},
        {5, 2, 0, 5, 2, false, 0x94},
        {5, 2, static_cast<int8_t>(0xA6), 5, 2, false, 0x94},
    };
    for (const Case& c : cases) {
        start(safeScene({frogAt(c.x, c.y)}));
        step(quiet(LOAD_TIME + 300), c.key);
        SCOPED_TRACE(testing::Message() << "from " << c.x << "," << c.y << " key " << int(c.key));
        EXPECT_EQ(g_.frogX, c.expectX);
        EXPECT_EQ(g_.frogY, c.expectY);
        EXPECT_EQ(g_.frogState, FROG_ALIVE);
        EXPECT_EQ(cellAt(g_, c.expectY, c.expectX), c.glyph);
        EXPECT_EQ(host_.sounds, c.hop ? Sounds{cue::HOP} : Sounds{});
        // The key is consumed by the tick whether or not it did anything, so one press cannot act
        // twice.
        EXPECT_EQ(g_.lastKey, 0);
    }
}

TEST_F(Playing, LiveFrogBlinksAndIdles) {
    struct Case {
        uint32_t idleStep;
        uint32_t now;   // 0: a non-blinking reading within that step
        int8_t key;
        uint8_t glyph;
    };
    // Multiples of 4 show 0x93 and multiples of 7 show 0x95; 1008 is both, and 7 wins. Idle steps
    // last 800 ms and repeat after 50, so step 68 looks like step 18. An UP or DOWN key replaces
    // the idle glyph, while after LEFT the blink still shows.
    const Case cases[] = {
        {0, 0, 0, 0x94},  {0, 1004, 0, 0x93}, {0, 1001, 0, 0x95},  {0, 1008, 0, 0x95},
        {17, 0, 0, 0x94}, {18, 0, 0, 0x93},   {24, 0, 0, 0x95},    {30, 0, 0, 0xE2},
        {35, 0, 0, 0xE3}, {43, 0, 0, 0x84},   {49, 0, 0, 0x85},    {50, 0, 0, 0x94},
        {68, 0, 0, 0x93}, {30, 0, UP, 0x7F},  {43, 0, DOWN, 0x59}, {0, 1004, LEFT, 0x93},
    };
    for (const Case& c : cases) {
        start(safeScene({"TIME: 999", frogAt(5, 2)}));
        const uint32_t since = 1000;
        placeFrog(5, 2, since);
        // One millisecond into the step, so that rounding up to a quiet reading stays inside it.
        const uint32_t now = c.now != 0 ? c.now : quiet(since + c.idleStep * 800 + 1);
        step(now, c.key);
        EXPECT_EQ(cellAt(g_, g_.frogY, g_.frogX), c.glyph) << "idle step " << c.idleStep << " now " << now;
        EXPECT_EQ(g_.frogState, FROG_ALIVE);
    }
}

TEST_F(Playing, FrogRidesWithItsLane) {
    struct Case {
        int x, y;
        int32_t speed;   // of the lane under the frog; the other lanes stand still
        uint32_t elapsed;   // since the scene's start
        int8_t key;
        int expectX, expectY;
        bool hop;
        FrogState state;
    };
    // The lane's shift is subtracted first, then the key acts, and only then is the column
    // checked. At 0 with shift 1 the frog is at -1; RIGHT brings it back to 0 alive, while LEFT or
    // no key leaves it outside, where it is put back on the edge column and squashed. With UP it
    // moves by the shift of the lane it leaves, 10 - 3 = 7, though the lane it reaches stands
    // still.
    const Case cases[] = {
        {10, 2, 100, 300, 0, 7, 2, false, FROG_ALIVE},
        {10, 2, -100, 300, 0, 13, 2, false, FROG_ALIVE},
        {10, 4, 100, 300, 0, 7, 4, false, FROG_ALIVE},
        {10, 2, 100, 300, UP, 7, 1, true, FROG_ALIVE},   // rides its own lane before hopping
        {10, 2, 100, 300, DOWN, 7, 3, true, FROG_ALIVE},
        {1, 2, 100, 300, 0, 0, 2, false, FROG_SQUASHED},   // carried off the left edge
        {0, 2, 100, 100, RIGHT, 0, 2, true, FROG_ALIVE},   // carried to -1, steps back on
        {0, 2, 100, 100, LEFT, 0, 2, false, FROG_SQUASHED},
        {19, 2, -100, 100, 0, 19, 2, false, FROG_SQUASHED},
        {19, 2, -100, 100, LEFT, 19, 2, true, FROG_ALIVE},
        {19, 2, -100, 100, RIGHT, 19, 2, false, FROG_SQUASHED},
        {5, 2, 1, 0x7FFFFFF0, 0, 0, 2, false, FROG_SQUASHED},   // a jump far beyond the edge
    };
    for (const Case& c : cases) {
        start(safeScene({frogAt(c.x, c.y), "LINE: " + std::to_string(c.y), "SPEED: " + std::to_string(c.speed)}));
        const uint32_t now = quiet(g_.sceneStartTick + c.elapsed);
        // stateTick is set to the tick's own time so that the largest elapsed value cannot also
        // use up the 99 seconds.
        placeFrog(c.x, c.y, now);
        step(now, c.key);
        SCOPED_TRACE(testing::Message() << "from " << c.x << "," << c.y << " speed " << c.speed << " key "
                                        << int(c.key));
        EXPECT_EQ(g_.frogX, c.expectX);
        EXPECT_EQ(g_.frogY, c.expectY);
        EXPECT_EQ(g_.frogState, c.state);
        Sounds expected;
        if (c.hop) expected.push_back(cue::HOP);
        if (c.state == FROG_SQUASHED) expected.push_back(cue::DIE);
        EXPECT_EQ(host_.sounds, expected);
    }
}

TEST_F(Playing, HomeRowDoesNotRide) {
    // A SPEED ahead of any LINE applies to lane 0, so the two lanes nearest the home row both
    // move. Row 0 has no lane of its own, and taking y - 1 as a lane index there would give -1.
    start(safeScene({frogAt(10, 0), "SPEED: 100", "LINE: 2", "SPEED: 100"}));
    placeFrog(10, 0, g_.stateTick);
    step(quiet(g_.sceneStartTick + 500));
    EXPECT_EQ(g_.frogX, 10);
    EXPECT_EQ(g_.frogState, FROG_ALIVE);
}

TEST_F(Playing, TheByteUnderTheFrogDecidesItsFate) {
    // The fate of a frog that hops onto each byte, 16 bytes to a line: W water
    // (drowned), S safe, J jaws (eaten), X deadly (squashed). '-': line ends,
    // the end-of-file byte and the zero byte cannot stand in a lane text, and
    // homes and flies have tests of their own.
    const char* const FATE =
        "-XXXXXXXXX-XX-XX"   // 0x00
        "XXXXXXXXXX-XXXXX"   // 0x10
        "WXXXXXXXXXXXXXXX"   // 0x20  blank
        "SSSSSSSSSSXXJJJX"   // 0x30  digits; < = >
        "XXXXXXXXXXXXXXXX"   // 0x40
        "XXXXXXXXXXXXXX-X"   // 0x50  ^
        "XXXXXXXXXXXXXXXX"   // 0x60
        "XXXXXXXXXXXXXXXX"   // 0x70
        "XXXXXXXXXXXXXXXX"   // 0x80
        "XXXXXXXXXXXXXXXX"   // 0x90
        "XXXXXXXXX-XXXXSS"   // 0xA0  fly; heads
        "SSSXXXXX-XXXXXXX"   // 0xB0  shades; fly
        "XXXXXXXXXXXXXXXX"   // 0xC0
        "XXXXXXXXXXXXXXXX"   // 0xD0
        "XXXXXXXXXXXXXXXX"   // 0xE0
        "XXXXXXXXXXXXXXXX";   // 0xF0
    // The 16 literals join into one string of 256 letters, indexed directly by the byte value. A
    // new row or letter must keep that length.
    for (int byte = 0; byte < 256; ++byte) {
        const char fate = FATE[byte];
        if (fate == '-') continue;
        const FrogState expected = fate == 'W'   ? FROG_DROWNED
                                   : fate == 'S' ? FROG_ALIVE
                                   : fate == 'J' ? FROG_EATEN
                                                 : FROG_SQUASHED;

        // A one-cell lane repeats its byte across row 1, so the column of the frog does not
        // matter. The hop starts from a digit lane in row 2.
        start(sceneText(SAFE_ROW, {std::string(1, static_cast<char>(byte)), DIGITS, DIGITS, DIGITS},
                        {"TIME: 99", frogAt(5, 2)}));
        host_.stepPerRead = 1;
        const uint32_t now = quiet(LOAD_TIME + 300);
        step(now, UP);
        SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << byte);
        EXPECT_EQ(g_.frogState, expected);
        EXPECT_EQ(g_.frogY, 1);
        EXPECT_EQ(cellAt(g_, 1, 5), 0x7F);   // drawn alive on the tick it dies
        EXPECT_EQ(host_.sounds, (expected == FROG_ALIVE ? Sounds{cue::HOP} : Sounds{cue::HOP, cue::DIE}));
        // Death stores a fresh clock reading, the second of the tick, hence now + 1. A frog that
        // survives keeps its old stateTick, so hopping does not refill the time.
        EXPECT_EQ(g_.stateTick, expected == FROG_ALIVE ? LOAD_TIME : now + 1);
    }
}

TEST_F(Playing, ShortHomeRowAndFilledHomesAreDeadly) {
    struct Case {
        std::string homeRow;
        int homesFilled;
        int x;
        FrogState expected;
    };
    // Row 0 is shown as the file gave it, with the line end and the zero bytes behind it, and both
    // kill. A home already filled is drawn as a frog, 0x94, before the hop is judged, so its '^'
    // is gone and landing there kills.
    const Case cases[] = {
        {"0", 0, 1, FROG_SQUASHED},   // the line end
        {"0", 0, 7, FROG_SQUASHED},   // a zero byte
        {"0", 0, 0, FROG_ALIVE},
        {"^^^^^^^^^^^^^^^^^^^^", 1, 3, FROG_SQUASHED},   // home 3 filled already
    };
    for (const Case& c : cases) {
        start(sceneText(c.homeRow, {DIGITS, DIGITS, DIGITS, DIGITS}, {"TIME: 99", frogAt(c.x, 1)}));
        // homesFilled decides how many entries of homeColumns count; with 0 the 3 stored below is
        // ignored.
        g_.homesFilled = c.homesFilled;
        g_.homeColumns[0] = 3;
        step(quiet(LOAD_TIME + 300));
        const std::string row0 = c.homeRow == "0" ? "0\n" + std::string(18, '\0') : "^^^\x94^^^^^^^^^^^^^^^^";
        EXPECT_EQ(rowText(g_, 0), row0);
        step(quiet(LOAD_TIME + 600), UP);
        EXPECT_EQ(g_.frogState, c.expected) << c.homeRow << " x " << c.x;
        // Not even the survivor has reached a home, because a digit in row 0 is only ground.
        EXPECT_EQ(g_.gameMode, PLAYING);
    }
}

TEST_F(Playing, ReachingAHomeScoresItsPoints) {
    struct Case {
        int32_t homesNeeded, homesFilled, time, elapsed, pendingBefore, expectedPending;
    };
    // A home is worth 100 plus the seconds left: 2500 ms of 30 s leaves 28, so 128. Another 100
    // comes when the new count equals HOMES, so 10 + 28 + 200 = 238 for the third of three. A
    // HOMES of 0 or -1 is not equalled by a count of 1 and earns no extra. The sum stops at
    // INT32_MAX instead of wrapping.
    const Case cases[] = {
        {2, 0, 30, 2500, 0, 128},  {1, 0, 30, 2500, 0, 228},   // the home that completes the stage earns 100 more
        {3, 2, 30, 2500, 10, 238}, {0, 0, 30, 0, 0, 130},    {-1, 0, 30, 0, 0, 130}, {2, 0, INT32_MAX, 0, 5, INT32_MAX},
    };
    for (const Case& c : cases) {
        start(sceneText("0^0^0^0^0^0^0^0^0^0^", {DIGITS, DIGITS, DIGITS, DIGITS},
                        {"TIME: " + std::to_string(c.time), "HOMES: " + std::to_string(c.homesNeeded), frogAt(5, 1)}));
        g_.homesFilled = c.homesFilled;
        g_.homeColumns[0] = 1;
        g_.homeColumns[1] = 3;
        g_.pendingPoints = c.pendingBefore;
        placeFrog(5, 1, 20000);
        host_.stepPerRead = 1;
        const uint32_t now = quiet(20000 + static_cast<uint32_t>(c.elapsed));
        step(now, UP);
        SCOPED_TRACE(testing::Message() << "needed " << c.homesNeeded << " filled " << c.homesFilled);
        EXPECT_EQ(g_.gameMode, HOME_REACHED);
        EXPECT_EQ(g_.frogState, FROG_ALIVE);
        EXPECT_EQ(g_.homesFilled, c.homesFilled + 1);
        EXPECT_EQ(g_.homeColumns[c.homesFilled], 5);
        EXPECT_EQ(g_.pendingPoints, c.expectedPending);
        // The home shows the sitting frog 0x94, not the 0x7F of a hop, although the key was UP.
        EXPECT_EQ(cellAt(g_, 0, 5), 0x94);
        EXPECT_EQ(host_.sounds, (Sounds{cue::HOP, cue::HOME}));
        EXPECT_EQ(g_.stateTick, now + 1);
        // The points wait in pendingPoints; this tick leaves the score alone.
        EXPECT_EQ(g_.score, 0);
    }
}

TEST_F(Playing, EatingAFlyEndsAllFliesAndScoresTheBonus) {
    struct Case {
        int flyLane, flyPos, frogX, frogY, bonusCol, bonusRow;
    };
    // The frog hops up onto the fly, whose column is flyPos - 1. The bonus text is placed one row
    // above and one column left of the landing cell, held at column 0: landing on column 6 of row
    // 2 gives column 5 of row 1.
    const Case cases[] = {
        {0, 1, 0, 2, 0, 0},
        {1, 7, 6, 3, 5, 1},
        {2, 20, 19, 4, 18, 2},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lanes = {DIGITS, DIGITS, DIGITS, DIGITS};
        lanes[c.flyLane] = "\xB2";
        start(
            sceneText(SAFE_ROW, lanes,
                      {"TIME: 99", "FLY-BONUS: 50", frogAt(c.frogX, c.frogY), "LINE: " + std::to_string(c.flyLane + 1),
                       "FLY-APPEAR: 20000", "LINE: 4", "FLY-APPEAR: 30000"}));
        // Loading draws the seed from the clock, so it is set to 0 afterwards. The tick near 41000
        // is then 1000 ms into the 20000 ms cycle, within the 8000 ms in which a fly is out.
        g_.flySeed = 0;
        g_.lanes[c.flyLane].flyPos = c.flyPos;
        placeFrog(c.frogX, c.frogY, g_.stateTick);
        step(quiet(40000 + 1000), UP);
        SCOPED_TRACE(testing::Message() << "fly in lane " << c.flyLane);
        EXPECT_EQ(g_.frogState, FROG_ALIVE);
        EXPECT_EQ(host_.sounds, (Sounds{cue::HOP, cue::GRIBIT}));
        EXPECT_EQ(g_.pendingPoints, 50);
        // Lane 3 was given a fly period of its own just for this check: eating one fly switches
        // off the flies of every lane, not only of the one it sat in.
        for (const Lane& lane : g_.lanes) EXPECT_EQ(lane.flyPeriod, 0);
        EXPECT_EQ(g_.lanes[c.flyLane].flyPos, c.flyPos);
        // The count is still the full 6, so the bonus text starts with the next tick.
        EXPECT_EQ(g_.bonusTicks, 6);
        EXPECT_EQ(g_.bonusCol, c.bonusCol);
        EXPECT_EQ(g_.bonusRow, c.bonusRow);
        EXPECT_EQ(cellAt(g_, c.frogY - 1, c.frogX), 0x7F);
    }
}

TEST_F(Playing, BonusTextShowsOnOddBlinksForSixTicks) {
    start(safeScene({frogAt(10, 3)}));
    placeFrog(10, 3, g_.stateTick);
    g_.flyBonus = 250;
    g_.bonusTicks = 6;
    g_.bonusRow = 1;
    g_.bonusCol = 18;
    const uint32_t base = 400 * 100;
    // Clock / 400 is 101, 102 and so on up to 107, and the text shows on odd values. The last one
    // is odd as well, so there the text is missing only because the six ticks are used up.
    const uint32_t times[] = {base + 401, base + 801, base + 1201, base + 1601, base + 2001, base + 2401, base + 2801};
    const bool shown[] = {true, false, true, false, true, false, false};
    for (int i = 0; i < 7; ++i) {
        step(quiet(times[i]));
        EXPECT_EQ(rowText(g_, 1).substr(18), shown[i] ? "25" : "89") << "tick " << i;
        // The bonus 250 starts at column 18, so its last digit lands past the visible edge and is
        // still written.
        EXPECT_EQ(cellAt(g_, 1, 20), shown[i] ? '0' : ' ');
        EXPECT_EQ(cellAt(g_, 1, 21), ' ');   // no zero byte after the digits
        // The count goes down on hidden ticks too, and stays at 0 once it gets there.
        EXPECT_EQ(g_.bonusTicks, i < 6 ? 5 - i : 0);
    }
}

TEST_F(Playing, BonusTextStopsWhenTheFrogDies) {
    start(safeScene({frogAt(10, 3)}));
    g_.frogState = FROG_SQUASHED;
    g_.stateTick = 40000;
    g_.flyBonus = 250;
    g_.bonusTicks = 3;
    g_.bonusRow = 1;
    g_.bonusCol = 0;
    // 40401 / 400 is 101, odd, so a live frog would have had the text on this tick. While it is
    // dead the count is frozen as well.
    step(40401);
    EXPECT_EQ(rowText(g_, 1).substr(0, 3), "012");
    EXPECT_EQ(g_.bonusTicks, 3);
}

TEST_F(Playing, DeathAnimationsRunFourFramesThenTheDiedScreen) {
    struct Case {
        FrogState state;
        uint32_t frame;
        int glyph;   // -1: not drawn
    };
    const Case cases[] = {
        {FROG_SQUASHED, 0, 0x4F}, {FROG_SQUASHED, 1, 0xB8}, {FROG_SQUASHED, 2, 0x58}, {FROG_SQUASHED, 3, 0x78},
        {FROG_EATEN, 0, 0x4F},    {FROG_EATEN, 1, -1},      {FROG_EATEN, 2, 0x4F},    {FROG_EATEN, 3, -1},
        {FROG_DROWNED, 0, 0x4F},  {FROG_DROWNED, 1, 0x2A},  {FROG_DROWNED, 2, 0x6F},  {FROG_DROWNED, 3, 0x2E},
        {FROG_SQUASHED, 4, -1},   {FROG_EATEN, 4, -1},      {FROG_DROWNED, 4, -1},    {FROG_DROWNED, 1000, -1},
    };
    for (const Case& c : cases) {
        start(safeScene({frogAt(5, 2)}));
        g_.frogState = c.state;
        g_.stateTick = 30000;
        host_.stepPerRead = 1;
        // The last millisecond of the 800 ms frame, so a frame that ended early would be caught.
        // Frame 4 begins 3200 ms after the death.
        const uint32_t now = 30000 + c.frame * 800 + 799;
        step(now, UP);
        SCOPED_TRACE(testing::Message() << "state " << c.state << " frame " << c.frame);
        EXPECT_EQ(cellAt(g_, 2, 5), c.glyph < 0 ? '5' : c.glyph);
        EXPECT_EQ(g_.frogY, 2);   // keys have no effect
        EXPECT_EQ(g_.lastKey, 0);
        EXPECT_EQ(g_.frogState, c.state);
        EXPECT_EQ(g_.gameMode, c.frame >= 4 ? DIED : PLAYING);
        // Entering the died screen takes a fresh reading, while during the animation stateTick has
        // to stay, as the frame number is counted from it.
        EXPECT_EQ(g_.stateTick, c.frame >= 4 ? now + 1 : 30000u);
        EXPECT_TRUE(host_.sounds.empty());
        EXPECT_EQ(rowText(g_, 4).substr(18), "89");   // no time while dead
    }
}

TEST_F(Playing, EatenFrogRidesAndIsSquashedAtTheEdge) {
    struct Case {
        int x;
        FrogState state;
        int expectX;
        FrogState expectState;
    };
    // Only the eaten frog moves with the shift of 3; a squashed or drowned one stays in its
    // column. From column 2 it would come to -1, so it is put back at 0 and changes to squashed.
    const Case cases[] = {
        {10, FROG_EATEN, 7, FROG_EATEN},
        {2, FROG_EATEN, 0, FROG_SQUASHED},
        {10, FROG_SQUASHED, 10, FROG_SQUASHED},
        {10, FROG_DROWNED, 10, FROG_DROWNED},
    };
    for (const Case& c : cases) {
        start(safeScene({frogAt(c.x, 2), "LINE: 2", "SPEED: 100"}));
        g_.frogState = c.state;
        g_.stateTick = g_.sceneStartTick;
        host_.stepPerRead = 1;
        const uint32_t now = g_.sceneStartTick + 300;
        step(now);
        EXPECT_EQ(g_.frogX, c.expectX) << "from " << c.x;
        EXPECT_EQ(g_.frogState, c.expectState);
        EXPECT_TRUE(host_.sounds.empty()) << "no second death sound";
        // A changed state restarts the animation.
        EXPECT_EQ(g_.stateTick, c.expectState != c.state ? now + 1 : g_.sceneStartTick);
    }
}

TEST_F(Playing, EffectsPauseWhileTheFrogIsDead) {
    // The speed is nonzero, as effects require, yet so slow that the lane will not move a cell for
    // 1000 seconds.
    start(sceneText(SAFE_ROW, {DIGITS, "8", DIGITS, DIGITS},
                    {"TIME: 99", frogAt(5, 1), "LINE: 2", "SPEED: 1000000", "CROC-ABOVE: 10000", "CROC-DIVE: 10000"}));
    const uint32_t now = quiet(20000 + 5000 - 1234);   // the middle of the dive window
    placeFrog(5, 1, 20000);
    step(now);
    EXPECT_EQ(rowText(g_, 2), std::string(20, ' '));
    g_.frogState = FROG_SQUASHED;
    g_.stateTick = now;
    // One millisecond later the dive would still blank the row. The eights are back because dives
    // are skipped for a dead frog.
    step(now + 1);
    EXPECT_EQ(rowText(g_, 2), std::string(20, '8'));
}

TEST_F(Playing, DivingHeadsDoNotSnap) {
    // Lane 0 dives and snaps at once: the dive comes first and leaves no head to animate.
    start(sceneText(
        SAFE_ROW, {"\xAE\xAF", DIGITS, DIGITS, DIGITS},
        {"TIME: 99", frogAt(5, 3), "SPEED: 1000000", "CROC-ABOVE: 10000", "CROC-DIVE: 5000", "CROC-EAT: 10000"}));
    placeFrog(5, 3, 20000);
    // The jaws phase lies below 3000, so heads left in the row would be snapping. Phase 1334 of
    // the 5000 ms dive is past its 700 ms edge, so the row is blank instead.
    step(quiet(30100));   // jaws phase about 100, dive phase about 1334
    EXPECT_EQ(rowText(g_, 1), std::string(20, ' '));
}

TEST_F(Playing, StartOutsideThePlayfieldIsSquashedSilently) {
    // The last two values test the ends of the number range: one is INT32_MAX, the other does not
    // fit in 32 bits and must still count as far left.
    for (const char* x : {"25", "-3", "2147483647", "-99999999999"}) {
        // This calls load rather than start, because start would discard the very sounds that are
        // checked below.
        load(safeScene({std::string("FROG-X: ") + x, "FROG-Y: 2"}));
        const int edge = x[0] == '-' ? 0 : 19;
        EXPECT_EQ(g_.frogX, edge) << x;
        EXPECT_EQ(g_.frogY, 2);
        EXPECT_EQ(g_.frogState, FROG_SQUASHED);
        EXPECT_EQ(cellAt(g_, 2, edge), 0x94) << "drawn at the edge on the loading tick";
        EXPECT_TRUE(host_.sounds.empty()) << "the frog was not alive when the tick began";
    }
}

TEST_F(Playing, WaitingAtTheStartThenHoppingRunsOutOfTime) {
    start(safeScene({"TIME: 5"}));
    const uint32_t since = g_.stateTick;
    // Twice the allowed 5 seconds have passed, but a frog in row 4 from column 13 on hides the
    // time, and hidden time cannot kill.
    step(quiet(since + 10000));
    EXPECT_EQ(g_.frogState, FROG_ALIVE);
    step(quiet(since + 10300), UP);
    EXPECT_EQ(g_.frogState, FROG_ALIVE);
    EXPECT_EQ(g_.frogY, 3);
    // The time is handled before the key, while the frog still covers it, so the hop itself
    // survives. The next tick sees the frog in row 3, shows 00 and kills it, as the hop did not
    // restart the clock.
    EXPECT_EQ(rowText(g_, 4).substr(18), "89");
    step(quiet(since + 10600));
    EXPECT_EQ(g_.frogState, FROG_SQUASHED);
    EXPECT_EQ(rowText(g_, 4).substr(18), "00");
    EXPECT_EQ(cellAt(g_, 3, 19), '9');
    EXPECT_EQ(host_.sounds, (Sounds{cue::HOP, cue::DIE}));
}

// The time and the fly bonus are written into the frame before the frog
// looks at the byte under it, so their digits are ground like any other.
TEST_F(Playing, TimeAndBonusDigitsAreGround) {
    const std::vector<std::string> safeLanes = {DIGITS, DIGITS, DIGITS, DIGITS};
    const std::vector<std::string> deadlyBottom = {DIGITS, DIGITS, DIGITS, "X"};
    const std::vector<std::string> divingBottom = {DIGITS, DIGITS, DIGITS, "0"};
    const std::string deadlyHome(20, 'X');
    const std::vector<std::string> dive = {"LINE: 4", "SPEED: 1000000", "CROC-ABOVE: 10000", "CROC-DIVE: 10000"};
    struct Case {
        const char* what;
        std::string homeRow;
        std::vector<std::string> lanes;
        std::vector<std::string> settings;
        bool bonus;   // the fly bonus 50 stands at column 0 of row 0
        int x, y;
        uint32_t since, now;
        int8_t key;
        FrogState state;
        int row, col;
        std::string shown;   // what the row holds from that column after the tick
    };
    std::vector<std::string> diveSettings = {"TIME: 41"};
    diveSettings.insert(diveSettings.end(), dive.begin(), dive.end());
    // At 40401 the blink count 101 is odd and the bonus digits cover the deadly home row; at 40801
    // it is 102 and they do not. The time cases hop from row 3, so the digits are already in row 4
    // on arrival. In the last case 41 - 3 leaves 38 and the dive phase is 5000, so the 8 goes
    // blank while the 3 stays.
    const Case cases[] = {
        {"bonus digits shown: landing on them is safe",
         deadlyHome,
         safeLanes,
         {"TIME: 99"},
         true,
         1,
         1,
         LOAD_TIME,
         quiet(40401),
         UP,
         FROG_ALIVE,
         0,
         0,
         "5"},
        {"bonus digits hidden: the home row beneath kills",
         deadlyHome,
         safeLanes,
         {"TIME: 99"},
         true,
         1,
         1,
         LOAD_TIME,
         quiet(40801),
         UP,
         FROG_SQUASHED,
         0,
         0,
         "X"},
        {"time digits: the first one is safe",
         SAFE_ROW,
         deadlyBottom,
         {"TIME: 30"},
         false,
         18,
         3,
         LOAD_TIME,
         quiet(LOAD_TIME + 300),
         DOWN,
         FROG_ALIVE,
         4,
         19,
         "0"},
        {"time digits: the second one is safe",
         SAFE_ROW,
         deadlyBottom,
         {"TIME: 30"},
         false,
         19,
         3,
         LOAD_TIME,
         quiet(LOAD_TIME + 300),
         DOWN,
         FROG_ALIVE,
         4,
         18,
         "3"},
        {"beside the time digits the lane kills",
         SAFE_ROW,
         deadlyBottom,
         {"TIME: 30"},
         false,
         17,
         3,
         LOAD_TIME,
         quiet(LOAD_TIME + 300),
         DOWN,
         FROG_SQUASHED,
         4,
         18,
         "30"},
        // 38 seconds left, in the middle of the dive window: the 8 dives like a lane's 0x38.
        {"a time digit 8 dives with the bottom lane", SAFE_ROW, divingBottom, diveSettings, false, 5, 2, 100000,
         quiet(100000 + 5000 - 1234), 0, FROG_ALIVE, 4, 17, "03 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> settings = c.settings;
        settings.push_back(frogAt(c.x, c.y));
        start(sceneText(c.homeRow, c.lanes, settings));
        placeFrog(c.x, c.y, c.since);
        // Set after start, which would have reset these fields, and with ticks to spare so that
        // only the blink decides whether the digits show.
        if (c.bonus) {
            g_.flyBonus = 50;
            g_.bonusTicks = 3;
            g_.bonusRow = 0;
            g_.bonusCol = 0;
        }
        step(c.now, c.key);
        EXPECT_EQ(g_.frogState, c.state);
        EXPECT_EQ(g_.frogY, c.key == UP ? c.y - 1 : c.key == DOWN ? c.y + 1 : c.y);
        // The cell checked is beside the frog where the frog itself would cover a digit.
        EXPECT_EQ(rowText(g_, c.row).substr(c.col, c.shown.size()), c.shown);
    }
}

}   // namespace
}   // namespace marshdash::test
