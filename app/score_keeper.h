#pragma once
// Enters finished games into the high-score table and saves the high score
// as soon as a game ends, not only at exit. A game the player quits counts
// as ended there and then.

#include <QString>
#include <string>

#include "game/state.h"

namespace marshdash {

class ScoreKeeper {
public:
    explicit ScoreKeeper(std::string settingsPath) : settingsPath_(std::move(settingsPath)) {}

    // After each step. When the game has just ended with its score final:
    // saves the high score and, when the score makes the table, enters it
    // under `name`, dated today (YYYY-MM-DD). The entry's place, or -1.
    int afterStep(GameState& game, const QString& name);

    // The program is closing: a game still running, or still counting its
    // points in, ends now and is recorded as above. The place, or -1.
    int quit(GameState& game, const QString& name);

    // Renames the entry at `place` entered as `entered`; false when the
    // table no longer holds it there.
    bool rename(int place, const QString& entered, const QString& name);

    const std::string& settingsPath() const { return settingsPath_; }

private:
    int record(GameState& game, const QString& name);

    std::string settingsPath_;
    bool recorded_ = true;   // no game has run yet
};

}   // namespace marshdash
