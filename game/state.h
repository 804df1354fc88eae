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

// One scrolling lane; lane i draws display row i + 1. Periods and lengths are
// milliseconds of the game clock; the scene key that fills each field is named.
struct Lane {
    int32_t scrollPos;   // this tick's scroll position in columns, not reduced modulo the text's length
    int32_t prevScrollPos;   // last tick's scrollPos (riding carries the frog by the difference)
    int32_t speed;   // SPEED: ms per one-column step, the sign the direction; 0 = still
    int32_t crocEatPeriod;   // CROC-EAT: ms per jaws cycle; 0 or less = no jaws
    int32_t divePeriod;   // CROC-ABOVE: ms per whole diving cycle, dive window included; 0 or less = no dives
    int32_t diveLength;   // CROC-DIVE: ms of the dive window at the start of each cycle
    int32_t flyPeriod;   // FLY-APPEAR: ms per fly cycle; 0 or less = no flies (set to 0 once a fly is eaten)
    int32_t flyPos;   // the fly's column plus one; 0 = no fly this tick
};

// The whole game. Clock values are milliseconds of the 32-bit host clock,
// compared by unsigned (wrapping) difference.
struct GameState {
    char programDir[PATH_SIZE];   // folder of the scene and cue files, with its trailing slash
    int8_t lastKey;   // key code (game/keys.h) pressed since the last tick; 0 = none
    DisplayFrame displayFrame;   // the frame this tick drew; the window and the sign show it
    GameMode gameMode;   // the screen being shown
    int32_t score;   // points counted so far in this game
    int32_t pendingPoints;   // points earned but not yet counted into score (counted in on the screens)
    int32_t highScore;   // best score, from and to the settings file
    int32_t stage;   // number of the scene file being played, from 1
    int32_t lives;   // lives left, 3 at the start of a game
    int32_t homesFilled;   // homes reached in this stage
    int32_t homeColumns[MAX_HOMES];   // column of each home reached, in order; the first homesFilled count
    // Scene block: sceneTitle through sceneLoaded, emptied by resetScene.
    char sceneTitle[100];   // line 1 of the scene file; never shown
    char homeRowText[120];   // line 2: its columns 0..19 are the home row
    char laneText[LANE_COUNT][LANE_TEXT_SIZE];   // lines 3..6, one per lane, with their line ends
    Lane lanes[LANE_COUNT];
    int32_t frogX;   // FROG-X (default 19): the frog's column, 0..19
    int32_t frogY;   // FROG-Y (default 4): the frog's row, 0 = home row
    FrogState frogState;   // alive, or how it died
    int32_t homesNeeded;   // HOMES: homes to fill to finish the stage
    int32_t timeLimit;   // TIME: seconds allowed for one attempt
    int32_t bonusCol;   // column of the fly-bonus text
    int32_t bonusRow;   // row of the fly-bonus text
    int32_t bonusTicks;   // ticks the fly-bonus text is still shown
    int32_t flyBonus;   // FLY-BONUS: points for eating a fly
    int32_t flySeed;   // phase offset of the fly cycles in ms: a wrapping sum of calendar, pointer and clock at load
    uint8_t sceneLoaded;   // 1 once the scene file is read; 0 makes the next playing tick read it
    uint32_t
        sceneStartTick;   // clock at scene load: the origin of lane scrolling (dives, jaws and flies run on the clock itself)
    uint32_t
        stateTick;   // clock at the last change of screen or of the frog's state: origin of the screens' waits, the animations and the time limit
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
// The idle frog's four poses, in the order it takes them.
constexpr uint8_t FROG_IDLE_A = 0xE2;
constexpr uint8_t FROG_IDLE_B = 0xE3;
constexpr uint8_t FROG_IDLE_C = 0x84;
constexpr uint8_t FROG_IDLE_D = 0x85;
// The dying frog: struck first in every death, then squashed flat or sinking.
constexpr uint8_t FROG_STRUCK = 0x4F;
constexpr uint8_t FROG_SQUASH_A = 0xB8;
constexpr uint8_t FROG_SQUASH_B = 0x58;
constexpr uint8_t FROG_SQUASH_C = 0x78;
constexpr uint8_t FROG_SINK_A = 0x2A;
constexpr uint8_t FROG_SINK_B = 0x6F;
constexpr uint8_t FROG_SINK_C = 0x2E;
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
