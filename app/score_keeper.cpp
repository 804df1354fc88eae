#include "app/score_keeper.h"

#include <QDate>

#include "app/high_scores.h"
#include "app/settings.h"
#include "game/flow.h"

namespace marshdash {

int ScoreKeeper::afterStep(GameState& game, const QString& name) {
    if (gameInProgress(game)) {
        recorded_ = false;
        return -1;
    }
    // Back on the attract screen unrecorded: a screen that ended within one
    // step; its score is still there until the next step.
    if (recorded_ || !(scoreFinal(game) || game.gameMode == ATTRACT)) return -1;
    return record(game, name);
}

int ScoreKeeper::quit(GameState& game, const QString& name) {
    if (recorded_ && !gameInProgress(game)) return -1;
    return record(game, name);
}

// The date is read only when a game is recorded, never on an ordinary step.
int ScoreKeeper::record(GameState& game, const QString& name) {
    const QString date = QDate::currentDate().toString(Qt::ISODate);
    recorded_ = true;
    settleScore(game);
    saveHighScore(game, settingsPath_);
    if (settingsPath_.empty()) return -1;
    HighScoreTable table = loadHighScores(settingsPath_);
    const int place = enterScore(table, HighScoreEntry{name.toStdString(), game.score, game.stage, date.toStdString()});
    if (place < 0) return -1;
    return saveHighScores(settingsPath_, table) ? place : -1;
}

bool ScoreKeeper::rename(int place, const QString& entered, const QString& name) {
    HighScoreTable table = loadHighScores(settingsPath_);
    if (place < 0 || place >= static_cast<int>(table.size())) return false;
    HighScoreEntry& entry = table[static_cast<size_t>(place)];
    if (entry.name != entered.toStdString()) return false;
    entry.name = name.toStdString();
    return saveHighScores(settingsPath_, table);
}

}   // namespace marshdash
