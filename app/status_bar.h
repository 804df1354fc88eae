#pragma once
// The bar below the playfield: score, lives, stage, high score and the
// signs' states.

#include <QStatusBar>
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

class GameStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit GameStatusBar(QWidget* parent = nullptr);

    // The signs whose names and states the sign text's tooltip lists.
    void setSigns(const SignSet* signs) { signs_ = signs; }

    // Rewrites the texts only when a value differs from the last shown.
    void showValues(const StatusValues& values);

    QString gameText() const;
    QString signText() const;
    QString signToolTip() const;
    uint32_t rewrites() const { return rewriteCount_; }

private:
    QLabel* game_;
    QLabel* sign_;
    const SignSet* signs_ = nullptr;
    StatusValues shown_{};
    bool any_ = false;
    uint32_t rewriteCount_ = 0;
};

}   // namespace marshdash
