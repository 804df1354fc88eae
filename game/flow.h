#pragma once
// The game step and the screens around the playfield.

#include "host.h"
#include "state.h"

namespace marshdash {

// Points counted into the score per tick of the well-done and all-done screens.
constexpr int32_t COUNT_UP_STEP = 75;

// Milliseconds from one tick to the next unless the settings say otherwise.
constexpr uint32_t DEFAULT_TICK_PERIOD = 300;

// Runs the handler of the current screen.
void tick(GameState&, Host&);

void attractTick(GameState&);
void gameOverTick(GameState&, Host&);
void diedTick(GameState&, Host&);
void homeReachedTick(GameState&, Host&);
void allDoneTick(GameState&, Host&);
// One step of counting pending points into the score.
void countUpPoints(GameState&, uint32_t now);

// Abandons whatever runs, its points with it, and starts stage 1: the next
// tick is the first playing tick.
void newGame(GameState&);
// A game is under way: the playing, died and well-done screens.
bool gameInProgress(const GameState&);
// The current screen would act on this key code.
bool keyActs(const GameState&, int8_t key);

// The lives the game shows as left: on the died screen the life just lost
// no longer counts.
int32_t livesLeft(const GameState&);
// The game has ended and its score is final: the game-over screen, or the
// all-done screen once its points are counted in.
bool scoreFinal(const GameState&);
// Ends the game's count at once, as quitting does: the points still being
// counted go into the score and the high score follows it.
void settleScore(GameState&);

}   // namespace marshdash
