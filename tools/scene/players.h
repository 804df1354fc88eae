#pragma once
// The two random players rate knows, as choices over an attempt graph's
// successor codes: on every tick each looks at the distinct outcomes of
// the keys after which the frog is still alive or home.

#include <cstdint>

namespace marshdash::scenetool {

enum class Player { RANDOM, UP_EAGER };

// Whether a successor code leaves the frog alive or home.
bool survives(int32_t next);

// The distinct surviving outcomes of a state's successor codes (one per
// key choice), the Up outcome (if it survives) first; returns their number.
int survivingOutcomes(const int32_t* next, int32_t* out, bool& upSurvives);

// The chance that the player picks outcome k of n, Up being outcome 0 when
// it survives: the random player picks each with chance 1/n; the up-eager
// one picks Up with chance 1/2 and shares the other half among the rest
// (Up alone: always Up), and without Up picks as the random player does.
double outcomeShare(Player player, int n, bool upSurvives, int k);

}   // namespace marshdash::scenetool
