#pragma once
// The game's loop: a periodic timer whose every event is a tick, the frame
// sent to the signs after it, and a repaint asked of the view when the
// visible bytes changed; while paused, the signs' paused frame instead.
// Holds no game rule of its own.

#include <QBasicTimer>
#include <QObject>
#include <cstdint>

#include "game/host.h"
#include "game/state.h"
#include "terminal/sign_set.h"

namespace marshdash {

class Playfield;

constexpr int MIN_TICK_PERIOD = 10;   // ms

class GameLoop : public QObject {
    Q_OBJECT
public:
    // The rows of `view` whose picture changed are repainted.
    GameLoop(GameState& game, Host& host, SignSet& signs, Playfield& view, QObject* parent = nullptr);

    // Starts the periodic timer; a period below MIN_TICK_PERIOD runs at it.
    void start(int32_t periodMs);
    int period() const { return period_; }

    // One timer period: the game step, the send, and a repaint request
    // for the rows whose picture differs from the one painted. While paused no step runs: the
    // signs are sent the paused frame again, so a sign that comes back
    // meanwhile shows it too and every link keeps being looked after.
    void step();

    // Paused: no step runs; the signs get the frozen frame with PAUSED
    // over it at once and then every period. Resumed, the steps go on.
    void setPaused(bool paused);
    bool isPaused() const { return paused_; }

signals:
    // A step has run.
    void stepped();
    // A period passed paused: the paused frame went to the signs again.
    void pausedPeriod();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    // The rows (bit r for row r) whose visible bytes differ from those the
    // view last painted: a request that came to nothing (the window hidden,
    // held or not yet shown) is made again at the next step.
    uint32_t changedRows() const;

    GameState& game_;
    Host& host_;
    SignSet& signs_;
    Playfield& view_;
    QBasicTimer timer_;
    int period_ = 0;
    bool paused_ = false;
    DisplayFrame pausedFrame_{};   // what the signs show while paused
};

}   // namespace marshdash
