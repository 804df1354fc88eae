#pragma once
// Enters finished games into the high-score table and saves the high score
// as soon as a game ends, not only at exit. A game the player quits counts
// as ended there and then. The saves run on a writer thread of their own and
// change only what this game changed, against the file as it is then.

#include <QObject>
#include <QString>
#include <functional>
#include <string>

#include "app/score_writer.h"
#include "game/state.h"

namespace marshdash {

class ScoreKeeper {
public:
    // Runs on `context`'s thread once a game's entry is in the saved table,
    // at `place` (0 is the top).
    using Entered = std::function<void(int place, const HighScoreEntry& entry)>;

    // `highScore` is the high score the game started from: only one above
    // it is this game's to save. `context` outlives the keeper.
    ScoreKeeper(std::string settingsPath, int32_t highScore, QObject* context, Entered entered);

    // After each step. When the game has just ended with its score final:
    // hands its high score and its entry under `name`, dated today
    // (YYYY-MM-DD), to the writer. Writes nothing itself.
    void afterStep(GameState& game, const QString& name);

    // The program is closing: a game still running, or still counting its
    // points in, ends now and is recorded as above (else a high score that
    // rose is saved); returns once every save is made.
    void quit(GameState& game, const QString& name);

    // Renames the entry entered as `entered`, wherever the table holds it
    // by then; nothing when it is gone.
    void rename(const HighScoreEntry& entered, const QString& name);

    // Waits until every save handed over so far is made.
    void flush() { writer_.flush(); }

    const std::string& settingsPath() const { return writer_.settingsPath(); }

private:
    void record(GameState& game, const QString& name);
    int32_t raisedHighScore(const GameState& game);

    int32_t startHighScore_;
    bool recorded_ = true;   // no game has run yet
    ScoreWriter writer_;
};

}   // namespace marshdash
