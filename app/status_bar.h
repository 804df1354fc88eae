#pragma once
// The bar below the playfield: score, lives, stage, high score and the
// signs' states.

#include <QStatusBar>
#include <QStringList>
#include <cstdint>

#include "app/sign_state.h"
#include "game/state.h"

class QLabel;

namespace marshdash {

struct StatusValues {
    int32_t score;
    int32_t lives;
    int32_t stage;
    int32_t highScore;
    SignStatus sign;

    bool operator==(const StatusValues&) const = default;
};

StatusValues statusOf(const GameState& game, const SignStatus& sign);

class FittingLabel;

class GameStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit GameStatusBar(QWidget* parent = nullptr);

    // The signs whose names and states the sign text's tooltip lists.
    void setSigns(const SignSet* signs) { signs_ = signs; }

    // Rewrites the texts only when a value differs from the last shown.
    void showValues(const StatusValues& values);

    // The texts in full; the sign's label shows the longest of its forms
    // that fits (the game's figures always fit: the sign's state gives way).
    QString gameText() const;
    QString signText() const;
    QString signToolTip() const;
    const QLabel* gameLabel() const;
    const QLabel* signLabel() const;
    uint32_t rewrites() const { return rewriteCount_; }

private:
    QLabel* game_;
    FittingLabel* sign_;
    const SignSet* signs_ = nullptr;
    StatusValues shown_{};
    bool any_ = false;
    uint32_t rewriteCount_ = 0;
};

}   // namespace marshdash
