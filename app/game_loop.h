#pragma once
// The game's loop: a periodic timer whose every event is a tick and the
// frame sent to the signs after it; while paused, the signs' paused frame
// instead. A view repaints on `stepped`. Holds no game rule of its own.

#include <QBasicTimer>
#include <QObject>
#include <cstdint>

#include "game/host.h"
#include "game/state.h"
#include "terminal/sign_set.h"

namespace marshdash {

constexpr int MIN_TICK_PERIOD = 10;   // ms

class GameLoop : public QObject {
    Q_OBJECT
public:
    GameLoop(GameState& game, Host& host, SignSet& signs, QObject* parent = nullptr);

    // Starts the periodic timer; a period below MIN_TICK_PERIOD runs at it.
    void start(int32_t periodMs);
    int period() const { return period_; }

    // One timer period: the game step and the send. While paused no step runs: the
    // signs are sent the paused frame again, so a sign that comes back
    // meanwhile shows it too and every link keeps being looked after.
    void step();

    // Paused: no step runs; the signs get the frozen frame with PAUSED
    // over it at once and then every period. Resumed, the steps go on.
    void setPaused(bool paused);
    bool isPaused() const { return paused_; }

signals:
    // A step has run and its frame gone to the signs.
    void stepped();
    // A period passed paused: the paused frame went to the signs again.
    void pausedPeriod();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    GameState& game_;
    Host& host_;
    SignSet& signs_;
    QBasicTimer timer_;
    int period_ = 0;
    bool paused_ = false;
    DisplayFrame pausedFrame_{};   // what the signs show while paused
};

}   // namespace marshdash
