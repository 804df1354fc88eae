#include "app/status_bar.h"

#include <QLabel>

namespace marshdash {

StatusValues statusOf(const GameState& g, SignState sign) {
    return StatusValues{g.score, g.lives, g.stage, g.highScore, sign};
}

GameStatusBar::GameStatusBar(QWidget* parent)
    : QStatusBar(parent), game(new QLabel(this)), sign(new QLabel(this)) {
    setSizeGripEnabled(false);
    // The game's values give way first, so the bar never widens the window
    // beyond the playfield.
    game->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    addWidget(game, 1);
    addPermanentWidget(sign);
}

void GameStatusBar::showValues(const StatusValues& values) {
    if (any && values == shown) return;
    const bool gameChanged = !any || values.score != shown.score || values.lives != shown.lives ||
                             values.stage != shown.stage || values.highScore != shown.highScore;
    if (gameChanged) {
        game->setText(QStringLiteral("Score: %1   Lives: %2   Stage: %3   High score: %4")
                          .arg(values.score)
                          .arg(values.lives)
                          .arg(values.stage)
                          .arg(values.highScore));
    }
    if (!any || values.sign != shown.sign) sign->setText(QString::fromLatin1(signStateText(values.sign)));
    shown = values;
    any = true;
    ++rewriteCount;
}

QString GameStatusBar::gameText() const { return game->text(); }
QString GameStatusBar::signText() const { return sign->text(); }

}  // namespace marshdash
