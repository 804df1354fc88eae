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
    case 30: glyph = cell::FROG_IDLE_A; break;
    case 35: glyph = cell::FROG_IDLE_B; break;
    case 43: glyph = cell::FROG_IDLE_C; break;
    case 49: glyph = cell::FROG_IDLE_D; break;
    default: break;
    }
    return glyph;
}

void applyKey(GameState& g, Host& host, uint8_t& frogGlyph) {
    const auto pressed = static_cast<uint8_t>(g.lastKey);
    if (hop(g.frogX, g.frogY, pressed)) host.playSound(cue::HOP);
    if (pressed == key::UP) frogGlyph = cell::FROG_UP;
    if (pressed == key::DOWN) frogGlyph = cell::FROG_DOWN;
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

bool hop(int32_t& x, int32_t& y, uint8_t pressed) {
    switch (pressed) {
    case key::LEFT:
        if (x <= 0) return false;
        x -= 1;
        return true;
    case key::UP:
        if (y <= 0) return false;
        y -= 1;
        return true;
    case key::RIGHT:
        if (x >= LAST_COLUMN) return false;
        x += 1;
        return true;
    case key::DOWN:
        if (y >= START_ROW) return false;
        y += 1;
        return true;
    default: return false;
    }
}

int32_t riddenColumn(const GameState& g, int32_t x, int32_t y) {
    if (y < 1 || y >= FRAME_ROWS) return x;
    return saturatingAdd(x, -static_cast<int64_t>(laneShift(g, y - 1)));
}

uint8_t deathGlyph(FrogState s, uint32_t frame) {
    static constexpr uint8_t squashed[DEATH_FRAMES] = {cell::FROG_STRUCK, cell::FROG_SQUASH_A, cell::FROG_SQUASH_B,
                                                       cell::FROG_SQUASH_C};
    static constexpr uint8_t eaten[DEATH_FRAMES] = {cell::FROG_STRUCK, NOT_DRAWN, cell::FROG_STRUCK, NOT_DRAWN};
    static constexpr uint8_t drowned[DEATH_FRAMES] = {cell::FROG_STRUCK, cell::FROG_SINK_A, cell::FROG_SINK_B,
                                                      cell::FROG_SINK_C};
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

void drawTerrain(GameState& g, uint32_t now) {
    clearDisplay(g);
    drawHomeRow(g);
    scrollLanes(g, now);
}

void playingTick(GameState& g, Host& host) {
    const uint32_t now = host.tickCount();
    const FrogState entryFrogState = g.frogState;
    const GameMode entryGameMode = g.gameMode;

    if (g.sceneLoaded == 0) loadScene(g, host);
    if (g.gameMode == ALL_DONE) {
        clearDisplay(g);
        return;
    }

    uint8_t frogGlyph = NOT_DRAWN;
    if (isDying(g.frogState)) {
        const uint32_t frame = (now - g.stateTick) / ANIMATION_STEP;
        frogGlyph = deathGlyph(g.frogState, frame);
        if (frame >= DEATH_FRAMES) g.gameMode = DIED;
    }

    drawTerrain(g, now);

    const int32_t elapsed = static_cast<int32_t>(now - g.stateTick);
    int64_t left = static_cast<int64_t>(g.timeLimit) - elapsed / 1000;
    const int32_t remainingTime = left < 0 ? 0 : clampToInt32(left);

    if (g.frogState == FROG_ALIVE && !hidesTime(g.frogX, g.frogY)) {
        char text[16];
        putTextWithZero(g, TIME_ROW, TIME_COLUMN, twoDigitText(remainingTime, text));
        if (remainingTime == 0) g.frogState = FROG_SQUASHED;
    }

    // The frog rides with its lane's content.
    if (g.frogState == FROG_ALIVE || g.frogState == FROG_EATEN) g.frogX = riddenColumn(g, g.frogX, g.frogY);

    if (g.frogState == FROG_ALIVE) {
        frogGlyph = aliveGlyph(now, g.stateTick);
        applyKey(g, host, frogGlyph);
        applyLaneEffects(g, now);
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
