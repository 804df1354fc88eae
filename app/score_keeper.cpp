#include "app/score_keeper.h"

#include <QDate>
#include <utility>

#include "game/flow.h"

namespace marshdash {

ScoreKeeper::ScoreKeeper(std::string settingsPath, int32_t highScore, QObject* context, Entered entered)
    : startHighScore_(highScore),
      writer_(std::move(settingsPath),
              [context, entered = std::move(entered)](const ScoreChange& change, const ScoreOutcome& outcome) {
                  if (!change.entry || outcome.place < 0 || !entered || context == nullptr) return;
                  // Posted, not called: this is the writer's thread. The context
                  // outlives the writer; what it has not run when it goes is dropped.
                  QMetaObject::invokeMethod(
                      context, [entered, place = outcome.place, entry = *change.entry] { entered(place, entry); },
                      Qt::QueuedConnection);
              }) {}

void ScoreKeeper::afterStep(GameState& game, const QString& name) {
    if (gameInProgress(game)) {
        recorded_ = false;
        return;
    }
    // Back on the attract screen unrecorded: a screen that ended within one
    // step; its score is still there until the next step.
    if (recorded_ || !(scoreFinal(game) || game.gameMode == ATTRACT)) return;
    record(game, name);
}

void ScoreKeeper::quit(GameState& game, const QString& name) {
    if (!recorded_ || gameInProgress(game)) {
        record(game, name);
    } else if (const int32_t raised = raisedHighScore(game); raised > 0) {
        writer_.save(ScoreChange::finished(raised, std::nullopt));
    }
    writer_.flush();
}

// The game's high score when it rose above the one last saved or read, else 0.
int32_t ScoreKeeper::raisedHighScore(const GameState& game) {
    if (game.highScore <= startHighScore_) return 0;
    startHighScore_ = game.highScore;
    return game.highScore;
}

// The date is read only when a game is recorded, never on an ordinary step.
void ScoreKeeper::record(GameState& game, const QString& name) {
    recorded_ = true;
    settleScore(game);
    const int32_t raised = raisedHighScore(game);
    if (game.score <= 0 && raised == 0) return;   // nothing of this game's to save
    std::optional<HighScoreEntry> entry;
    if (game.score > 0) {
        entry = HighScoreEntry{name.toStdString(), game.score, game.stage,
                               QDate::currentDate().toString(Qt::ISODate).toStdString()};
    }
    writer_.save(ScoreChange::finished(raised, std::move(entry)));
}

void ScoreKeeper::rename(const HighScoreEntry& entered, const QString& name) {
    writer_.save(ScoreChange::rename(entered, name.toStdString()));
}

}   // namespace marshdash
