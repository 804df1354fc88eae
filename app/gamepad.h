#pragma once
// Game controllers as game key codes (game/keys.h): the D-pad and the left
// stick give the arrows, A and B a start key, Start key::PLAY (which pauses
// a game and outside one starts it). SDL's game controller layer reads the pads; the Qt event
// loop polls it, slowly while no pad is open.

#include <QBasicTimer>
#include <QObject>
#include <cstdint>
#include <vector>

struct _SDL_GameController;   // NOLINT(bugprone-reserved-identifier): SDL's own name for it
class QWidget;

namespace marshdash {

// The inputs of one pad that the game listens to.
struct PadSample {
    bool up = false, down = false, left = false, right = false;   // D-pad
    int stickX = 0, stickY = 0;   // left stick, -32768..32767, negative y is up
    bool a = false, b = false, start = false;
};

// Turns one pad's inputs into key codes, as a keyboard would: a code on
// each press, and the direction held last repeats.
class PadKeys {
public:
    static constexpr int PUSH = 16000;   // the stick this far out is pushed
    static constexpr int DEAD_ZONE = 8000;   // and back inside this is let go
    static constexpr uint32_t REPEAT_DELAY = 500;   // ms held before repeating
    static constexpr uint32_t REPEAT_INTERVAL = 40;   // ms between repeats, 25 a second

    static constexpr int MAX_KEYS = 8;
    struct Keys {
        uint8_t code[MAX_KEYS];
        int count = 0;
    };

    // The pad's inputs at `now` (ms, wrapping): the keys that gives.
    Keys update(const PadSample& sample, uint32_t now);
    // Takes `sample` as the state without a key (a pad just plugged in).
    void settle(const PadSample& sample);

private:
    enum Source { D_UP, D_DOWN, D_LEFT, D_RIGHT, STICK, SOURCES, NONE = SOURCES };

    uint8_t stickKey(const PadSample& sample) const;

    PadSample last_;
    uint8_t heldKey_[SOURCES] = {};   // per direction source, the code it holds
    int repeating_ = NONE;
    uint32_t repeatAt_ = 0;
};

class Gamepads : public QObject {
    Q_OBJECT
public:
    // No pad: looks for one plugged in, once a second on the loop's steps
    // (rideStep), every two seconds on the pads' own timer while the loop
    // stands. Every wake of the event loop costs about 0.1 ms of CPU; that is
    // soon enough for a pad just plugged in.
    static constexpr int IDLE_POLL_MS = 1000;
    static constexpr int ACTIVE_POLL_MS = 20;   // a pad open

    // SDL's game controller layer (on its own, apart from audio) starts at
    // the first poll, one idle period after this, so it costs the window's
    // first paint nothing; it opens every pad already plugged in. Without the
    // layer nothing is polled.
    // Codes are given only while `window` is the active window and no menu
    // is open, as the keyboard's reach the game only then.
    explicit Gamepads(QWidget* window);
    ~Gamepads() override;
    Gamepads(const Gamepads&) = delete;
    Gamepads& operator=(const Gamepads&) = delete;

    // Starts the layer now if no poll has yet; true when it runs.
    bool available();
    int padCount() const { return static_cast<int>(pads_.size()); }
    int pollInterval() const { return interval_; }

    // One round: plugged and unplugged pads, their inputs, the repeats.
    void poll();
    // A step of the game's loop. With no pad open, the look for one rides on
    // the steps, once every IDLE_POLL_MS, and pushes the pads' own timer
    // back: that timer wakes the thread only while the loop stands (paused)
    // or steps less often than every IDLE_POLL_MS.
    void rideStep();
    // Rounds run by the pads' own timer, and all rounds.
    uint32_t timerPolls() const { return timerPolls_; }
    uint32_t polls() const { return polls_; }

signals:
    // A press, as the game key code it stands for.
    void gameKeyPressed(uint8_t code);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    struct Pad {
        _SDL_GameController* controller;
        int32_t instanceId;
        PadSample sample;
        PadKeys keys;
    };
    void openPad(int deviceIndex);
    void closePad(int32_t instanceId);
    Pad* find(int32_t instanceId);
    void press(Pad& pad, uint32_t now, bool deliver);
    void schedule();
    void start();

    QWidget* window_;
    bool tried_ = false;   // start() has run
    bool started_ = false;
    std::vector<Pad> pads_;
    QBasicTimer timer_;
    int interval_ = 0;
    uint32_t lastPoll_;   // monotonicMilliseconds
    uint32_t timerPolls_ = 0;
    uint32_t polls_ = 0;
};

}   // namespace marshdash
