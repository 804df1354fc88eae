#include "game/state.h"

#include <cstring>

namespace marshdash {

void clearDisplay(GameState& g) {
    std::memset(g.displayFrame.cells, cell::BLANK, sizeof g.displayFrame.cells);
    g.displayFrame.cells[FRAME_ROWS - 1][FRAME_STRIDE - 1] = 0x00;
}

void resetScene(GameState& g) {
    std::memset(g.sceneTitle, 0, sizeof g.sceneTitle);
    std::memset(g.homeRowText, 0, sizeof g.homeRowText);
    std::memset(g.laneText, 0, sizeof g.laneText);
    for (Lane& lane : g.lanes) lane = Lane{};
    g.frogX = 0;
    g.frogY = 0;
    g.frogState = FROG_NONE;
    g.homesNeeded = 0;
    g.timeLimit = 0;
    g.bonusCol = 0;
    g.bonusRow = 0;
    g.bonusTicks = 0;
    g.flyBonus = 0;
    g.flySeed = 0;
    g.sceneLoaded = 0;
}

const uint8_t* visibleRow(const GameState& g, int row) {
    if (row < 0 || row >= FRAME_ROWS) return nullptr;
    return g.displayFrame.cells[row];
}

}   // namespace marshdash
