#include "app/game_loop.h"

#include <QTimerEvent>

#include "app/paused_frame.h"
#include "game/flow.h"

namespace marshdash {

GameLoop::GameLoop(GameState& game, Host& host, SignSet& signs, QObject* parent)
    : QObject(parent), game_(game), host_(host), signs_(signs) {}

void GameLoop::start(int32_t periodMs) {
    period_ = periodMs < MIN_TICK_PERIOD ? MIN_TICK_PERIOD : periodMs;
    // A timer that falls behind fires once when the thread is free again;
    // missed periods are not made up.
    timer_.start(period_, Qt::PreciseTimer, this);
}

void GameLoop::step() {
    if (paused_) {
        signs_.sendFrame(pausedFrame_);
        emit pausedPeriod();
        return;
    }
    tick(game_, host_);
    signs_.sendFrame(game_.displayFrame);
    emit stepped();
}

void GameLoop::setPaused(bool pause) {
    if (pause == paused_) return;
    paused_ = pause;
    if (!paused_) return;
    // A copy: the engine's frame stays as the game left it.
    pausedFrame_ = pausedFrame(game_.displayFrame);
    signs_.sendFrame(pausedFrame_);
}

void GameLoop::timerEvent(QTimerEvent*) {
    // Every timer event is a tick; its identifier is not looked at.
    step();
}

}   // namespace marshdash
