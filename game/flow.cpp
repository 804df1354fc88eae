#include "game/flow.h"

#include <cstdio>

#include "game/arith.h"
#include "game/cues.h"
#include "game/frog.h"
#include "game/keys.h"
#include "game/text.h"

namespace marshdash {
namespace {

constexpr int32_t NEW_GAME_STAGE = 1;
constexpr int32_t NEW_GAME_LIVES = 3;
constexpr uint32_t DIED_WAIT = 3000;
constexpr uint32_t HOME_REACHED_WAIT = 3000;
constexpr uint32_t GAME_OVER_WAIT = 5000;
constexpr uint32_t ALL_DONE_WAIT = 5000;

// Formats a message with one number and writes it from column 0.
void putNumberLine(GameState& g, int row, const char* format, long long value) {
    char line[64];
    std::snprintf(line, sizeof line, format, value);
    putText(g, row, 0, line);
}

// The values every new game starts from.
void setUpNewGame(GameState& g) {
    g.score = 0;
    g.pendingPoints = 0;
    g.stage = NEW_GAME_STAGE;
    g.lives = NEW_GAME_LIVES;
    g.homesFilled = 0;
    resetScene(g);
}

// Both final screens end the same way: back to the attract screen.
void returnToAttract(GameState& g, Host& host) {
    resetScene(g);
    host.playSound(cue::START);
    g.gameMode = ATTRACT;
}

}   // namespace

void tick(GameState& g, Host& host) {
    switch (g.gameMode) {
    case ATTRACT: attractTick(g); break;
    case PLAYING: playingTick(g, host); break;
    case GAME_OVER: gameOverTick(g, host); break;
    case DIED: diedTick(g, host); break;
    case HOME_REACHED: homeReachedTick(g, host); break;
    case ALL_DONE: allDoneTick(g, host); break;
    default: break;
    }
}

void attractTick(GameState& g) {
    if (key::isStartKey(static_cast<uint8_t>(g.lastKey))) g.gameMode = PLAYING;
    clearDisplay(g);
    putText(g, 1, 0, "     PRESS  ANY      ");
    putText(g, 2, 0, "    KEY TO BEGIN     ");
    setUpNewGame(g);
    g.lastKey = 0;
}

void newGame(GameState& g) {
    setUpNewGame(g);
    g.gameMode = PLAYING;
    g.lastKey = 0;
}

bool gameInProgress(const GameState& g) {
    return g.gameMode == PLAYING || g.gameMode == DIED || g.gameMode == HOME_REACHED;
}

bool keyActs(const GameState& g, int8_t key) {
    switch (g.gameMode) {
    case ATTRACT: return key::isStartKey(static_cast<uint8_t>(key));
    case PLAYING: return (g.sceneLoaded == 0 || g.frogState == FROG_ALIVE) && key::isMoveKey(static_cast<uint8_t>(key));
    case GAME_OVER: return key != 0;
    default: return false;   // the other screens ignore keys
    }
}

int32_t livesLeft(const GameState& g) { return g.gameMode == DIED && g.lives > 0 ? g.lives - 1 : g.lives; }

bool scoreFinal(const GameState& g) {
    return g.gameMode == GAME_OVER || (g.gameMode == ALL_DONE && g.pendingPoints <= 0);
}

void settleScore(GameState& g) {
    if (g.pendingPoints > 0) g.score = saturatingAdd(g.score, g.pendingPoints);
    g.pendingPoints = 0;
    if (g.score > g.highScore) g.highScore = g.score;
}

void gameOverTick(GameState& g, Host& host) {
    const uint32_t now = host.tickCount();
    if (g.score > g.highScore) g.highScore = g.score;
    clearDisplay(g);
    putText(g, 0, 0, "     GAME OVER        ");
    putNumberLine(g, 2, " YOUR SCORE: %lld      ", g.score);
    putNumberLine(g, 3, " HIGHSCORE: %lld       ", g.highScore);
    if (now - g.stateTick > GAME_OVER_WAIT || g.lastKey != 0) returnToAttract(g, host);
    g.lastKey = 0;
}

void diedTick(GameState& g, Host& host) {
    const uint32_t now = host.tickCount();
    clearDisplay(g);
    if (g.lives <= 1) {
        g.gameMode = GAME_OVER;
        host.playSound(cue::GAMEOVER);
        g.lastKey = 0;
        return;
    }
    putText(g, 1, 0, "  YOU DIED         ");
    const char frog[] = {static_cast<char>(cell::FROG), '\0'};
    char line[64];
    std::snprintf(line, sizeof line, "  LIVES LEFT: %s%s%s     ", g.lives > 1 ? frog : "", g.lives > 2 ? frog : "",
                  g.lives > 3 ? frog : "");
    putText(g, 3, 0, line);
    if (now - g.stateTick > DIED_WAIT) {
        resetScene(g);
        g.lives -= 1;
        g.gameMode = PLAYING;
    }
    g.lastKey = 0;
}

void homeReachedTick(GameState& g, Host& host) {
    const uint32_t now = host.tickCount();
    clearDisplay(g);
    const bool stageComplete = g.homesFilled >= g.homesNeeded;
    putText(g, 0, 0, " WELL DONE          ");
    putNumberLine(g, 2, " YOUR SCORE: %lld    ", g.score);
    if (stageComplete) putNumberLine(g, 3, " NEXT STAGE: %lld     ", static_cast<long long>(g.stage) + 1);
    countUpPoints(g, now);
    if (g.pendingPoints == 0 && now - g.stateTick > HOME_REACHED_WAIT) {
        if (g.homesFilled >= g.homesNeeded) {
            g.stage = saturatingAdd(g.stage, 1);
            g.homesFilled = 0;
        }
        resetScene(g);
        g.gameMode = PLAYING;
    }
    g.lastKey = 0;
}

void allDoneTick(GameState& g, Host& host) {
    const uint32_t now = host.tickCount();
    if (g.score > g.highScore) g.highScore = g.score;
    clearDisplay(g);
    putText(g, 0, 0, " ALL DONE !!      ");
    putNumberLine(g, 2, " YOUR SCORE: %lld    ", g.score);
    putNumberLine(g, 3, " HIGHSCORE: %lld     ", g.highScore);
    countUpPoints(g, now);
    if (g.pendingPoints == 0 && now - g.stateTick > ALL_DONE_WAIT) returnToAttract(g, host);
    g.lastKey = 0;
}

void countUpPoints(GameState& g, uint32_t now) {
    if (g.pendingPoints <= 0) return;
    const int32_t step = g.pendingPoints >= COUNT_UP_STEP ? COUNT_UP_STEP : g.pendingPoints;
    g.score = saturatingAdd(g.score, step);
    g.pendingPoints -= step;
    g.stateTick = now;
}

}   // namespace marshdash
