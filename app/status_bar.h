#pragma once
// The bar below the playfield: score, lives, stage, high score and the
// sign link's state.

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
    SignState sign;

    bool operator==(const StatusValues&) const = default;
};

StatusValues statusOf(const GameState& game, SignState sign);

class GameStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit GameStatusBar(QWidget* parent = nullptr);

    // Rewrites the texts only when a value differs from the last shown.
    void showValues(const StatusValues& values);

    QString gameText() const;
    QString signText() const;
    uint32_t rewrites() const { return rewriteCount_; }

private:
    QLabel* game_;
    QLabel* sign_;
    StatusValues shown_{};
    bool any_ = false;
    uint32_t rewriteCount_ = 0;
};

}   // namespace marshdash
