/*
 * Checks the memory layout of the game state and the helpers that blank parts of it. The byte
 * patterns and field table prove that clearing touches what it should and nothing else.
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
    // Filled with a value that is neither expected result, so a cell clearDisplay skipped would
    // fail, the zeroed last one included.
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
    EXPECT_EQ(sizeof(DisplayFrame), 350u);
}

// The one list of the record's fields the tests share covers it whole, in order.
TEST(State, FieldsAreLaidOutInTheirOrder) {
    size_t end = 0;
    for (const GameField& f : GAME_FIELDS) {
        EXPECT_GE(f.offset, end) << f.name;
        // A gap below the alignment can only be padding or a very small field. With an alignment
        // of 4, a forgotten int32_t leaves a gap of 4 and fails.
        EXPECT_LT(f.offset - end, alignof(GameState)) << "a field missing before " << f.name;
        end = f.offset + f.size;
    }
    EXPECT_LT(sizeof(GameState) - end, alignof(GameState)) << "a field missing at the end";
    EXPECT_EQ(sizeof(Lane), 32u);
    EXPECT_EQ(offsetof(Lane, flyPos), 28u);
    EXPECT_EQ(offsetof(Lane, divePeriod), 16u);
}

TEST(State, ResetSceneClearsTheSceneBlockOnly) {
    const GameState before = everyFieldSet();
    GameState g = before;
    resetScene(g);
    expectSceneEmptiedAndTheRestKept(before, g);
    EXPECT_EQ(g.frogState, FROG_NONE);
}

}   // namespace
}   // namespace marshdash::test
