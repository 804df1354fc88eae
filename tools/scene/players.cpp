#include "tools/scene/players.h"

#include <algorithm>

#include "tools/scene/attempt_graph.h"

namespace marshdash::scenetool {

bool survives(int32_t next) { return next >= 0 || next <= HOME_BASE; }

int survivingOutcomes(const int32_t* next, int32_t* out, bool& upSurvives) {
    int n = 0;
    upSurvives = survives(next[CHOICE_UP]);
    if (upSurvives) out[n++] = next[CHOICE_UP];
    for (int c = 0; c < KEY_CHOICES; ++c) {
        if (!survives(next[c])) continue;
        if (std::find(out, out + n, next[c]) == out + n) out[n++] = next[c];
    }
    return n;
}

double outcomeShare(Player player, int n, bool upSurvives, int k) {
    if (player == Player::RANDOM || !upSurvives) return 1.0 / n;
    if (n == 1) return 1.0;
    return k == 0 ? 0.5 : 0.5 / (n - 1);
}

}   // namespace marshdash::scenetool
