/*
 * Checks the frame buffer helpers, the memory layout of GameState, and what resetScene clears. The
 * scene's fields form one unbroken run from sceneTitle through sceneLoaded, with the game's own
 * fields before it and the two ticks after it. The order test keeps that run in place, and the
 * reset test then goes through it byte by byte.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "engine_helpers.h"
#include "game/engine.h"

namespace marshdash::test {
namespace {

TEST(Frame, ClearDisplayBlanksEveryCellButTheLast) {
    GameState g{};
    // The fill is neither a blank nor zero, so a cell that clearDisplay skips is noticed,
    // including the last one, which must become zero.
    std::memset(g.displayFrame.cells, 0xAB, sizeof g.displayFrame.cells);
    clearDisplay(g);
    for (int r = 0; r < FRAME_ROWS; ++r)
        for (int c = 0; c < FRAME_STRIDE; ++c) {
            const uint8_t expected = (r == 4 && c == 69) ? 0x00 : 0x20;
            ASSERT_EQ(cellAt(g, r, c), expected) << "row " << r << " column " << c;
        }
}

TEST(Frame, VisibleRowIsTheStartOfEachRow) {
    GameState g{};
    for (int r = 0; r < FRAME_ROWS; ++r) EXPECT_EQ(visibleRow(g, r), &g.displayFrame.cells[r][0]);
    // Five rows of 70 one-byte cells with no padding, which makes row 4, column 69 the last cell.
    EXPECT_EQ(sizeof(DisplayFrame), 350u);
}

TEST(State, FieldsAreLaidOutInTheirOrder) {
    const size_t offsets[] = {
        offsetof(GameState, programDir),  offsetof(GameState, lastKey),     offsetof(GameState, displayFrame),
        offsetof(GameState, gameMode),    offsetof(GameState, score),       offsetof(GameState, pendingPoints),
        offsetof(GameState, highScore),   offsetof(GameState, stage),       offsetof(GameState, lives),
        offsetof(GameState, homesFilled), offsetof(GameState, homeColumns), offsetof(GameState, sceneTitle),
        offsetof(GameState, homeRowText), offsetof(GameState, laneText),    offsetof(GameState, lanes),
        offsetof(GameState, frogX),       offsetof(GameState, frogY),       offsetof(GameState, frogState),
        offsetof(GameState, homesNeeded), offsetof(GameState, timeLimit),   offsetof(GameState, bonusCol),
        offsetof(GameState, bonusRow),    offsetof(GameState, bonusTicks),  offsetof(GameState, flyBonus),
        offsetof(GameState, flySeed),     offsetof(GameState, sceneLoaded), offsetof(GameState, sceneStartTick),
        offsetof(GameState, stateTick),
    };
    // Strictly rising offsets catch a moved field. A new field goes unchecked until it is added to
    // the list.
    for (size_t i = 1; i < std::size(offsets); ++i) EXPECT_LT(offsets[i - 1], offsets[i]) << "field " << i;
    // Eight four-byte fields make 32 bytes: divePeriod is the fifth, at 16, and flyPos the last,
    // at 28.
    EXPECT_EQ(sizeof(Lane), 32u);
    EXPECT_EQ(offsetof(Lane, flyPos), 28u);
    EXPECT_EQ(offsetof(Lane, divePeriod), 16u);
}

TEST(State, ResetSceneClearsTheSceneBlockOnly) {
    // Fields inside and outside the block get values other than zero first, so that both clearing
    // and keeping can be seen.
    GameState g{};
    std::strcpy(g.programDir, "/games/");
    g.lastKey = 0x26;
    g.gameMode = PLAYING;
    g.score = 11;
    g.pendingPoints = 12;
    g.highScore = 13;
    g.stage = 2;
    g.lives = 3;
    g.homesFilled = 4;
    for (int i = 0; i < MAX_HOMES; ++i) g.homeColumns[i] = i + 1;
    std::strcpy(g.sceneTitle, "title\n");
    std::strcpy(g.homeRowText, "^^^^\n");
    // The last byte of each text stays zero, so the text remains a valid C string.
    for (auto& text : g.laneText) std::memset(text, 'x', LANE_TEXT_SIZE - 1);
    for (Lane& lane : g.lanes) lane = Lane{1, 2, 3, 4, 5, 6, 7, 8};
    g.frogX = 5;
    g.frogY = 3;
    g.frogState = FROG_EATEN;
    g.homesNeeded = g.timeLimit = g.bonusCol = g.bonusRow = g.bonusTicks = g.flyBonus = g.flySeed = 9;
    g.sceneLoaded = 1;
    g.sceneStartTick = 100;
    g.stateTick = 200;

    resetScene(g);

    // Everything from sceneTitle through sceneLoaded is zero.
    const auto* begin = reinterpret_cast<const unsigned char*>(&g.sceneTitle);
    const auto* end = reinterpret_cast<const unsigned char*>(&g.sceneLoaded) + 1;
    for (const unsigned char* p = begin; p != end; ++p)
        ASSERT_EQ(*p, 0) << "byte " << (p - begin) << " of the scene block";
    // Together with the byte check this requires FROG_NONE to be the value zero.
    EXPECT_EQ(g.frogState, FROG_NONE);

    EXPECT_STREQ(g.programDir, "/games/");
    EXPECT_EQ(g.lastKey, 0x26);
    EXPECT_EQ(g.gameMode, PLAYING);
    EXPECT_EQ(g.score, 11);
    EXPECT_EQ(g.pendingPoints, 12);
    EXPECT_EQ(g.highScore, 13);
    EXPECT_EQ(g.stage, 2);
    EXPECT_EQ(g.lives, 3);
    EXPECT_EQ(g.homesFilled, 4);
    EXPECT_EQ(g.homeColumns[7], 8);
    // The ticks lie behind the block and must survive; a failed loadScene is expected to keep them
    // too.
    EXPECT_EQ(g.sceneStartTick, 100u);
    EXPECT_EQ(g.stateTick, 200u);
}

}   // namespace
}   // namespace marshdash::test
