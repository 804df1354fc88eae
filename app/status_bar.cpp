#include "app/status_bar.h"

#include <QLabel>

#include "game/flow.h"

namespace marshdash {

StatusValues statusOf(const GameState& g, const SignStatus& sign) {
    return StatusValues{g.score, livesLeft(g), g.stage, g.highScore, sign};
}

GameStatusBar::GameStatusBar(QWidget* parent) : QStatusBar(parent), game_(new QLabel(this)), sign_(new QLabel(this)) {
    setSizeGripEnabled(false);
    // The sign's state gives way, cut short with its whole text in the
    // tooltip; the game's figures are never cut.
    sign_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    sign_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    addWidget(game_);
    addWidget(sign_, 1);
}

void GameStatusBar::showValues(const StatusValues& values) {
    if (any_ && values == shown_) return;
    const bool gameChanged = !any_ || values.score != shown_.score || values.lives != shown_.lives ||
                             values.stage != shown_.stage || values.highScore != shown_.highScore;
    if (gameChanged) {
        game_->setText(QStringLiteral("Score: %1  Lives: %2  Stage: %3  High score: %4")
                           .arg(values.score)
                           .arg(values.lives)
                           .arg(values.stage)
                           .arg(values.highScore));
    }
    if (!any_ || values.sign != shown_.sign) {
        sign_->setText(QString::fromStdString(signStatusText(values.sign)));
        // The label may be cut short: the tooltip says it whole, sign by sign.
        sign_->setToolTip(
            QString::fromStdString(signs_ != nullptr ? signDetails(*signs_) : signStatusText(values.sign)));
    }
    shown_ = values;
    any_ = true;
    ++rewriteCount_;
}

QString GameStatusBar::gameText() const { return game_->text(); }
QString GameStatusBar::signText() const { return sign_->text(); }
QString GameStatusBar::signToolTip() const { return sign_->toolTip(); }

}   // namespace marshdash
