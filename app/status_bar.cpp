#include "app/status_bar.h"

#include <QLabel>
#include <QResizeEvent>

#include "game/flow.h"

namespace marshdash {

// A label with several forms of its text, longest first: it shows the
// longest that fits its width, the last one cut short with an ellipsis when
// even that does not. It asks for room for the longest and makes do with an
// ellipsis; its size hints come from the forms, not from the one shown, so
// choosing a form never moves the layout.
class FittingLabel : public QLabel {
public:
    explicit FittingLabel(QWidget* parent) : QLabel(parent) {}

    void setForms(const QStringList& forms) {
        forms_ = forms;
        updateGeometry();
        fit();
    }
    const QString& whole() const { return forms_.isEmpty() ? empty_ : forms_.front(); }

    QSize sizeHint() const override { return {textWidth(whole()), QLabel::sizeHint().height()}; }
    QSize minimumSizeHint() const override {
        return {textWidth(QStringLiteral("\u2026")), QLabel::minimumSizeHint().height()};
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        fit();
    }

private:
    int textWidth(const QString& text) const {
        const QMargins m = contentsMargins();
        return fontMetrics().horizontalAdvance(text) + m.left() + m.right() + 2 * margin();
    }

    void fit() {
        const int room = contentsRect().width() - 2 * margin();
        QString shown;
        for (const QString& form : forms_) {
            shown = form;
            if (fontMetrics().horizontalAdvance(form) <= room) break;
        }
        if (fontMetrics().horizontalAdvance(shown) > room)
            shown = fontMetrics().elidedText(shown, Qt::ElideRight, room);
        if (text() != shown) setText(shown);
    }

    QStringList forms_;
    QString empty_;
};

StatusValues statusOf(const GameState& g, const SignStatus& sign) {
    return StatusValues{g.score, livesLeft(g), g.stage, g.highScore, sign};
}

GameStatusBar::GameStatusBar(QWidget* parent)
    : QStatusBar(parent), game_(new QLabel(this)), sign_(new FittingLabel(this)) {
    setSizeGripEnabled(false);
    // The sign's state gives way, down to its shortest form, with its whole
    // text in the tooltip; the game's figures are never cut.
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
        QStringList forms;
        for (const std::string& form : signStatusForms(values.sign)) forms << QString::fromStdString(form);
        sign_->setForms(forms);
        // The label may show a shorter form: the tooltip says it whole, sign by sign.
        sign_->setToolTip(QString::fromStdString(signs_ != nullptr ? signDetails(*signs_, values.sign)
                                                                   : signStatusText(values.sign)));
    }
    shown_ = values;
    any_ = true;
    ++rewriteCount_;
}

QString GameStatusBar::gameText() const { return game_->text(); }
QString GameStatusBar::signText() const { return sign_->whole(); }
QString GameStatusBar::signToolTip() const { return sign_->toolTip(); }
const QLabel* GameStatusBar::gameLabel() const { return game_; }
const QLabel* GameStatusBar::signLabel() const { return sign_; }

}   // namespace marshdash
