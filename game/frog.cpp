#include "game/frog.h"

#include <charconv>
#include <cstdio>

#include "game/arith.h"
#include "game/cell_role.h"
#include "game/cues.h"
#include "game/keys.h"
#include "game/lanes.h"
#include "game/scene.h"
#include "game/text.h"

namespace marshdash {
namespace {

constexpr int32_t LAST_COLUMN = VISIBLE_COLUMNS - 1;
constexpr int32_t START_ROW = FRAME_ROWS - 1;
constexpr int32_t TIME_ROW = 4;
constexpr int TIME_COLUMN = 18;
constexpr int32_t HIDDEN_FROM_COLUMN = 13;   // the time display hides behind a frog in row 4 from here on

constexpr uint32_t ANIMATION_STEP = 800;
constexpr uint32_t IDLE_CYCLE = 50;
constexpr int32_t BONUS_TEXT_TICKS = 6;
constexpr uint32_t BONUS_BLINK = 400;

constexpr uint8_t NOT_DRAWN = cell::BLANK;

// The number as "%02d" writes it: at least two digits. Returns `text`.
const char* twoDigitText(int32_t value, char (&text)[16]) {
    char* start = text;
    if (value >= 0 && value < 10) *start++ = '0';
    *std::to_chars(start, text + sizeof text - 1, value).ptr = '\0';
    return text;
}

bool isDying(FrogState s) { return s == FROG_SQUASHED || s == FROG_EATEN || s == FROG_DROWNED; }

// The live frog's blink and idle animation, before the key.
uint8_t aliveGlyph(uint32_t now, uint32_t stateTick) {
    uint8_t glyph = cell::FROG;
    if (now % 4 == 0) glyph = cell::FROG_BLINK_A;
    if (now % 7 == 0) glyph = cell::FROG_BLINK_B;
    switch (((now - stateTick) / ANIMATION_STEP) % IDLE_CYCLE) {
    case 18: glyph = cell::FROG_BLINK_A; break;
    case 24: glyph = cell::FROG_BLINK_B; break;
    case 30: glyph = 0xE2; break;
    case 35: glyph = 0xE3; break;
    case 43: glyph = 0x84; break;
    case 49: glyph = 0x85; break;
    default: break;
    }
    return glyph;
}

void applyKey(GameState& g, Host& host, uint8_t& frogGlyph) {
    switch (static_cast<uint8_t>(g.lastKey)) {
    case key::LEFT:
        if (g.frogX > 0) {
            host.playSound(cue::HOP);
            g.frogX -= 1;
        }
        break;
    case key::UP:
        if (g.frogY > 0) {
            host.playSound(cue::HOP);
            g.frogY -= 1;
        }
        frogGlyph = cell::FROG_UP;
        break;
    case key::RIGHT:
        if (g.frogX < LAST_COLUMN) {
            host.playSound(cue::HOP);
            g.frogX += 1;
        }
        break;
    case key::DOWN:
        if (g.frogY < START_ROW) {
            host.playSound(cue::HOP);
            g.frogY += 1;
        }
        frogGlyph = cell::FROG_DOWN;
        break;
    default: break;
    }
}

void drawBonusText(GameState& g, uint32_t now) {
    if (g.bonusTicks <= 0) return;
    if ((now / BONUS_BLINK) % 2 != 0) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%d", static_cast<int>(g.flyBonus));
        putText(g, g.bonusRow, g.bonusCol, digits);
    }
    g.bonusTicks -= 1;
}

void collide(GameState& g, Host& host, int32_t remainingTime, uint8_t& frogGlyph) {
    if (g.frogX < 0 || g.frogX > LAST_COLUMN || g.frogY < 0 || g.frogY >= FRAME_ROWS) return;
    switch (cellRole(g.displayFrame.cells[g.frogY][g.frogX])) {
    case CellRole::WATER: g.frogState = FROG_DROWNED; break;
    case CellRole::SAFE: break;
    case CellRole::JAWS: g.frogState = FROG_EATEN; break;
    case CellRole::DEADLY: g.frogState = FROG_SQUASHED; break;
    case CellRole::HOME:
        g.gameMode = HOME_REACHED;
        if (g.homesFilled >= 0 && g.homesFilled < MAX_HOMES) g.homeColumns[g.homesFilled] = g.frogX;
        g.homesFilled = saturatingAdd(g.homesFilled, 1);
        g.pendingPoints = saturatingAdd(g.pendingPoints, static_cast<int64_t>(remainingTime) + HOME_POINTS);
        if (g.homesFilled == g.homesNeeded) g.pendingPoints = saturatingAdd(g.pendingPoints, LAST_HOME_POINTS);
        frogGlyph = cell::FROG;
        break;
    case CellRole::FLY:
        for (Lane& lane : g.lanes) lane.flyPeriod = 0;
        g.bonusTicks = BONUS_TEXT_TICKS;
        g.pendingPoints = saturatingAdd(g.pendingPoints, g.flyBonus);
        g.bonusCol = g.frogX - 1 < 0 ? 0 : g.frogX - 1;
        g.bonusRow = g.frogY - 1 < 0 ? 0 : g.frogY - 1;
        host.playSound(cue::GRIBIT);
        break;
    }
}

}   // namespace

uint8_t deathGlyph(FrogState s, uint32_t frame) {
    static constexpr uint8_t squashed[DEATH_FRAMES] = {0x4F, 0xB8, 0x58, 0x78};
    static constexpr uint8_t eaten[DEATH_FRAMES] = {0x4F, NOT_DRAWN, 0x4F, NOT_DRAWN};
    static constexpr uint8_t drowned[DEATH_FRAMES] = {0x4F, 0x2A, 0x6F, 0x2E};
    if (frame >= DEATH_FRAMES) return NOT_DRAWN;
    switch (s) {
    case FROG_SQUASHED: return squashed[frame];
    case FROG_EATEN: return eaten[frame];
    case FROG_DROWNED: return drowned[frame];
    default: return NOT_DRAWN;
    }
}

void drawHomeRow(GameState& g) {
    uint8_t* row = g.displayFrame.cells[0];
    bool ended = false;
    for (int c = 0; c < VISIBLE_COLUMNS; ++c) {
        if (!ended && g.homeRowText[c] == '\0') ended = true;
        row[c] = ended ? 0x00 : static_cast<uint8_t>(g.homeRowText[c]);
    }
    const int32_t filled = g.homesFilled < MAX_HOMES ? g.homesFilled : MAX_HOMES;
    for (int32_t i = 0; i < filled; ++i) {
        const int32_t col = g.homeColumns[i];
        if (col >= 0 && col < VISIBLE_COLUMNS) row[col] = cell::FROG;
    }
}

void playingTick(GameState& g, Host& host) {
    const uint32_t now = host.tickCount();
    const FrogState entryFrogState = g.frogState;
    const GameMode entryGameMode = g.gameMode;

    if (g.sceneLoaded == 0) loadScene(g, host);
    clearDisplay(g);
    if (g.gameMode == ALL_DONE) return;

    uint8_t frogGlyph = NOT_DRAWN;
    if (isDying(g.frogState)) {
        const uint32_t frame = (now - g.stateTick) / ANIMATION_STEP;
        frogGlyph = deathGlyph(g.frogState, frame);
        if (frame >= DEATH_FRAMES) g.gameMode = DIED;
    }

    drawHomeRow(g);
    scrollLanes(g, now);

    const int32_t elapsed = static_cast<int32_t>(now - g.stateTick);
    int64_t left = static_cast<int64_t>(g.timeLimit) - elapsed / 1000;
    const int32_t remainingTime = left < 0 ? 0 : clampToInt32(left);

    if (g.frogState == FROG_ALIVE && (g.frogY < TIME_ROW || g.frogX < HIDDEN_FROM_COLUMN)) {
        char text[16];
        putTextWithZero(g, TIME_ROW, TIME_COLUMN, twoDigitText(remainingTime, text));
        if (remainingTime == 0) g.frogState = FROG_SQUASHED;
    }

    // The frog rides with its lane's content.
    if ((g.frogState == FROG_ALIVE || g.frogState == FROG_EATEN) && g.frogY >= 1 && g.frogY < FRAME_ROWS)
        g.frogX = saturatingAdd(g.frogX, -static_cast<int64_t>(laneShift(g, g.frogY - 1)));

    if (g.frogState == FROG_ALIVE) {
        frogGlyph = aliveGlyph(now, g.stateTick);
        applyKey(g, host, frogGlyph);
        applyDives(g, now);
        applyJaws(g, now);
        moveFlies(g, now);
        drawBonusText(g, now);
        collide(g, host, remainingTime, frogGlyph);
    }

    // Carried off the side.
    if (g.frogX < 0) {
        g.frogX = 0;
        g.frogState = FROG_SQUASHED;
    } else if (g.frogX > LAST_COLUMN) {
        g.frogX = LAST_COLUMN;
        g.frogState = FROG_SQUASHED;
    }

    if (g.frogState != entryFrogState || g.gameMode != entryGameMode) g.stateTick = host.tickCount();
    if (entryFrogState == FROG_ALIVE && isDying(g.frogState)) host.playSound(cue::DIE);
    if (g.gameMode != entryGameMode && g.gameMode == HOME_REACHED) host.playSound(cue::HOME);

    if (frogGlyph != NOT_DRAWN && g.frogY >= 0 && g.frogY < FRAME_ROWS)
        g.displayFrame.cells[g.frogY][g.frogX] = frogGlyph;
    g.lastKey = 0;
}

}   // namespace marshdash
