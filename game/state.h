#pragma once
// The one record that holds the whole game, and its character frame.

#include <cstdint>

namespace marshdash {

enum GameMode : int32_t { ATTRACT = 0, PLAYING = 1, GAME_OVER = 2, DIED = 3, HOME_REACHED = 4, ALL_DONE = 5 };
enum FrogState : int32_t { FROG_NONE = 0, FROG_ALIVE = 1, FROG_EATEN = 2, FROG_DROWNED = 3, FROG_SQUASHED = 4 };

constexpr int FRAME_ROWS = 5;
constexpr int FRAME_STRIDE = 70;   // bytes per row; columns 20..69 are never shown
constexpr int VISIBLE_COLUMNS = 20;
constexpr int LANE_COUNT = 4;
constexpr int MAX_HOMES = 8;
constexpr int LANE_TEXT_SIZE = 1024;
constexpr int PATH_SIZE = 260;

struct DisplayFrame {
    uint8_t cells[FRAME_ROWS][FRAME_STRIDE];   // cells[r][c] is byte r*70+c
};

struct Lane {
    int32_t scrollPos;
    int32_t prevScrollPos;
    int32_t speed;
    int32_t crocEatPeriod;
    int32_t divePeriod;
    int32_t diveLength;
    int32_t flyPeriod;
    int32_t flyPos;
};

struct GameState {
    char programDir[PATH_SIZE];
    int8_t lastKey;
    DisplayFrame displayFrame;
    GameMode gameMode;
    int32_t score;
    int32_t pendingPoints;
    int32_t highScore;
    int32_t stage;
    int32_t lives;
    int32_t homesFilled;
    int32_t homeColumns[MAX_HOMES];
    // Scene block: sceneTitle through sceneLoaded.
    char sceneTitle[100];
    char homeRowText[120];
    char laneText[LANE_COUNT][LANE_TEXT_SIZE];
    Lane lanes[LANE_COUNT];
    int32_t frogX;
    int32_t frogY;
    FrogState frogState;
    int32_t homesNeeded;
    int32_t timeLimit;
    int32_t bonusCol;
    int32_t bonusRow;
    int32_t bonusTicks;
    int32_t flyBonus;
    int32_t flySeed;
    uint8_t sceneLoaded;
    uint32_t sceneStartTick;
    uint32_t stateTick;
};

// Cell bytes with a fixed role.
namespace cell {
constexpr uint8_t BLANK = 0x20;
constexpr uint8_t HOME = 0x5E;
constexpr uint8_t FROG = 0x94;
constexpr uint8_t FROG_BLINK_A = 0x93;
constexpr uint8_t FROG_BLINK_B = 0x95;
constexpr uint8_t FROG_UP = 0x7F;
constexpr uint8_t FROG_DOWN = 0x59;
constexpr uint8_t DIVER = 0x38;
constexpr uint8_t DIVER_EDGE = 0x3B;
constexpr uint8_t HEAD_RIGHT = 0xAE;
constexpr uint8_t HEAD_LEFT = 0xAF;
constexpr uint8_t HEAD_DIVED = 0x2D;
constexpr uint8_t JAW_OPEN_RIGHT = 0x3E;
constexpr uint8_t JAW_OPEN_LEFT = 0x3C;
constexpr uint8_t JAW_CLOSED = 0x3D;
constexpr uint8_t SHADE_LIGHT = 0xB0;
constexpr uint8_t SHADE_MEDIUM = 0xB1;
constexpr uint8_t SHADE_DARK = 0xB2;
constexpr uint8_t FLY_A = 0xA9;
constexpr uint8_t FLY_B = 0xB8;
}   // namespace cell

// All 350 bytes blank, the very last one zero.
void clearDisplay(GameState&);
// Empties the scene block; the next playing tick reads the scene again.
void resetScene(GameState&);
// The row's 20 visible bytes.
const uint8_t* visibleRow(const GameState&, int row);

}   // namespace marshdash
