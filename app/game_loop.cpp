#include "app/game_loop.h"

#include <QTimerEvent>
#include <cstring>

#include "app/playfield.h"
#include "game/flow.h"

namespace marshdash {

GameLoop::GameLoop(GameState& game, Host& host, SignSet& signs, Playfield& view, QObject* parent)
    : QObject(parent), game_(game), host_(host), signs_(signs), view_(view) {}

void GameLoop::start(int32_t periodMs) {
    period_ = periodMs < MIN_TICK_PERIOD ? MIN_TICK_PERIOD : periodMs;
    // A timer that falls behind fires once when the thread is free again;
    // missed periods are not made up.
    timer_.start(period_, Qt::PreciseTimer, this);
}

void GameLoop::step() {
    if (paused_) return;
    tick(game_, host_);
    signs_.sendFrame(game_.displayFrame);
    if (const uint32_t rows = changedRows()) view_.updateRows(rows);
    emit stepped();
}

void GameLoop::setPaused(bool pause) {
    if (pause == paused_) return;
    paused_ = pause;
    if (paused_) {
        timer_.stop();
    } else if (period_ > 0) {
        timer_.start(period_, Qt::PreciseTimer, this);
    }
}

uint32_t GameLoop::changedRows() {
    uint32_t changed = 0;
    for (int r = 0; r < FRAME_ROWS; ++r) {
        const uint8_t* row = visibleRow(game_, r);
        if (std::memcmp(requested_[r], row, VISIBLE_COLUMNS) != 0) {
            std::memcpy(requested_[r], row, VISIBLE_COLUMNS);
            changed |= 1u << r;
        }
    }
    return changed;
}

void GameLoop::timerEvent(QTimerEvent*) {
    // Every timer event is a tick; its identifier is not looked at.
    step();
}

}   // namespace marshdash
