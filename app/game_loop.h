#pragma once
// The game's loop: a periodic timer whose every event is a tick, the frame
// sent to the signs after it, and a repaint asked of the view when the
// visible bytes changed. Holds no game rule of its own.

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
    // for the rows whose picture changed. Nothing while paused.
    void step();

    // Paused: the timer stands and no step runs.
    void setPaused(bool paused);
    bool isPaused() const { return paused_; }

signals:
    // A step has run.
    void stepped();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    // The rows (bit r for row r) whose visible bytes differ from those of
    // the last repaint request; remembers them.
    uint32_t changedRows();

    GameState& game_;
    Host& host_;
    SignSet& signs_;
    Playfield& view_;
    QBasicTimer timer_;
    int period_ = 0;
    bool paused_ = false;
    uint8_t requested_[FRAME_ROWS][VISIBLE_COLUMNS] = {};   // the picture last asked to be painted
};

}   // namespace marshdash
