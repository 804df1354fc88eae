#include "app/gamepad.h"

#include <SDL.h>

#include <QApplication>
#include <QTimerEvent>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

#include "app/window_host.h"
#include "game/keys.h"

namespace marshdash {

namespace {

constexpr uint8_t D_PAD_KEYS[] = {key::UP, key::DOWN, key::LEFT, key::RIGHT};
constexpr uint8_t START_KEY = key::SPACE;

// How far the stick is out towards the direction of `code`.
int along(const PadSample& s, uint8_t code) {
    switch (code) {
    case key::UP: return -s.stickY;
    case key::DOWN: return s.stickY;
    case key::LEFT: return -s.stickX;
    default: return s.stickX;
    }
}

}   // namespace

uint8_t PadKeys::stickKey(const PadSample& s) const {
    const int ax = std::abs(s.stickX);
    const int ay = std::abs(s.stickY);
    uint8_t pushed = key::NONE;
    if (std::max(ax, ay) >= PUSH) {
        pushed = ay >= ax ? (s.stickY < 0 ? key::UP : key::DOWN) : (s.stickX < 0 ? key::LEFT : key::RIGHT);
    }
    const uint8_t held = heldKey_[STICK];
    if (held == key::NONE) return pushed;
    // A held push stays held until the stick swings firmly elsewhere or
    // comes back inside the dead zone, so a wobble is never a new push.
    const int out = along(s, held);
    if (out >= PUSH) return held;
    if (pushed != key::NONE) return pushed;
    return out > DEAD_ZONE ? held : key::NONE;
}

PadKeys::Keys PadKeys::update(const PadSample& s, uint32_t now) {
    Keys keys;
    const auto emitKey = [&keys](uint8_t code) {
        if (keys.count < MAX_KEYS) keys.code[keys.count++] = code;
    };
    const auto hold = [&](int source, uint8_t code) {
        if (heldKey_[source] == code) return;
        heldKey_[source] = code;
        if (code != key::NONE) {
            emitKey(code);
            repeating_ = source;
            repeatAt_ = now + REPEAT_DELAY;
        } else if (repeating_ == source) {
            repeating_ = NONE;
        }
    };
    const bool dPad[] = {s.up, s.down, s.left, s.right};
    for (int d = D_UP; d <= D_RIGHT; ++d) hold(d, dPad[d] ? D_PAD_KEYS[d] : key::NONE);
    hold(STICK, stickKey(s));

    // Each start button gives one key per press; they do not repeat.
    if ((s.a && !last_.a) || (s.b && !last_.b)) emitKey(START_KEY);
    if (s.start && !last_.start) emitKey(key::PLAY);   // pauses during a game
    last_ = s;

    // Repeats, like a held key; a late poll does not make up the missed ones.
    if (repeating_ != NONE && static_cast<int32_t>(now - repeatAt_) >= 0) {
        emitKey(heldKey_[repeating_]);
        repeatAt_ = now + REPEAT_INTERVAL;
    }
    return keys;
}

void PadKeys::settle(const PadSample& s) {
    const bool dPad[] = {s.up, s.down, s.left, s.right};
    for (int d = D_UP; d <= D_RIGHT; ++d) heldKey_[d] = dPad[d] ? D_PAD_KEYS[d] : key::NONE;
    heldKey_[STICK] = key::NONE;
    heldKey_[STICK] = stickKey(s);
    repeating_ = NONE;
    last_ = s;
}

namespace {

PadSample readPad(SDL_GameController* c) {
    const auto button = [c](SDL_GameControllerButton b) { return SDL_GameControllerGetButton(c, b) != 0; };
    PadSample s;
    s.up = button(SDL_CONTROLLER_BUTTON_DPAD_UP);
    s.down = button(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    s.left = button(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    s.right = button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    s.stickX = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
    s.stickY = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY);
    s.a = button(SDL_CONTROLLER_BUTTON_A);
    s.b = button(SDL_CONTROLLER_BUTTON_B);
    s.start = button(SDL_CONTROLLER_BUTTON_START);
    return s;
}

// Stores a button event in the sample; false for a button the game ignores.
bool setButton(PadSample& s, uint8_t button, bool down) {
    switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP: s.up = down; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: s.down = down; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: s.left = down; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: s.right = down; return true;
    case SDL_CONTROLLER_BUTTON_A: s.a = down; return true;
    case SDL_CONTROLLER_BUTTON_B: s.b = down; return true;
    case SDL_CONTROLLER_BUTTON_START: s.start = down; return true;
    default: return false;
    }
}

constexpr int EVENT_BATCH = 32;

}   // namespace

// With no pad, the own timer waits this long after a round: longer than
// IDLE_POLL_MS plus a step, so while the loop steps the steps always come first.
constexpr int IDLE_TIMER_MS = 2 * Gamepads::IDLE_POLL_MS;

Gamepads::Gamepads(QWidget* window) : QObject(window), window_(window), lastPoll_(monotonicMilliseconds()) {
    interval_ = IDLE_POLL_MS;
    timer_.start(interval_, Qt::CoarseTimer, this);
}

void Gamepads::start() {
    tried_ = true;
    // SDL would otherwise take over SIGINT and SIGTERM from the program.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    started_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!started_) {
        timer_.stop();
        return;
    }
    for (int i = 0; i < SDL_NumJoysticks(); ++i) openPad(i);
    schedule();
}

bool Gamepads::available() {
    if (!tried_) start();
    return started_;
}

Gamepads::~Gamepads() {
    for (Pad& pad : pads_) SDL_GameControllerClose(pad.controller);
    pads_.clear();
    if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void Gamepads::timerEvent(QTimerEvent* event) {
    if (event->timerId() != timer_.timerId()) return;
    ++timerPolls_;
    poll();
}

void Gamepads::rideStep() {
    if (!pads_.empty() || (tried_ && !started_)) return;   // its own pace, or nothing to poll
    if (monotonicMilliseconds() - lastPoll_ < static_cast<uint32_t>(IDLE_POLL_MS)) return;
    poll();
}

void Gamepads::poll() {
    if (!tried_) start();
    if (!started_) return;
    ++polls_;
    SDL_GameControllerUpdate();
    const uint32_t now = monotonicMilliseconds();
    lastPoll_ = now;
    // While a dialog or a menu is open, or another program has the focus,
    // the pads, like the keyboard, do not reach the game; their state is
    // still followed.
    const bool deliver =
        window_ != nullptr && QApplication::activeWindow() == window_ && QApplication::activePopupWidget() == nullptr;

    SDL_Event events[EVENT_BATCH];
    int n;
    while ((n = SDL_PeepEvents(events, EVENT_BATCH, SDL_GETEVENT, SDL_CONTROLLERAXISMOTION, SDL_FINGERDOWN - 1)) > 0) {
        for (int i = 0; i < n; ++i) {
            const SDL_Event& e = events[i];
            switch (e.type) {
            case SDL_CONTROLLERDEVICEADDED: openPad(e.cdevice.which); break;
            case SDL_CONTROLLERDEVICEREMOVED: closePad(e.cdevice.which); break;
            case SDL_CONTROLLERAXISMOTION:
                if (Pad* pad = find(e.caxis.which)) {
                    if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
                        pad->sample.stickX = e.caxis.value;
                    } else if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
                        pad->sample.stickY = e.caxis.value;
                    } else {
                        break;
                    }
                    press(*pad, now, deliver);
                }
                break;
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP:
                if (Pad* pad = find(e.cbutton.which)) {
                    if (setButton(pad->sample, e.cbutton.button, e.cbutton.state == SDL_PRESSED)) {
                        press(*pad, now, deliver);
                    }
                }
                break;
            default: break;
            }
        }
    }
    // The joystick layer's own events under the controller ones; nothing
    // reads them, and a full queue would drop the controller events.
    SDL_FlushEvents(SDL_JOYAXISMOTION, SDL_CONTROLLERAXISMOTION - 1);

    for (Pad& pad : pads_) press(pad, now, deliver);   // repeats
    schedule();
}

void Gamepads::press(Pad& pad, uint32_t now, bool deliver) {
    const PadKeys::Keys keys = pad.keys.update(pad.sample, now);
    if (!deliver) return;
    for (int k = 0; k < keys.count; ++k) emit gameKeyPressed(keys.code[k]);
}

void Gamepads::openPad(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    if (find(SDL_JoystickGetDeviceInstanceID(deviceIndex)) != nullptr) return;
    SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
    if (c == nullptr) return;
    Pad pad{c, SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)), readPad(c), {}};
    // Whatever is held while the pad is plugged in gives no key.
    pad.keys.settle(pad.sample);
    pads_.push_back(pad);
}

void Gamepads::closePad(int32_t instanceId) {
    const auto gone =
        std::find_if(pads_.begin(), pads_.end(), [instanceId](const Pad& p) { return p.instanceId == instanceId; });
    if (gone == pads_.end()) return;
    SDL_GameControllerClose(gone->controller);
    pads_.erase(gone);
}

Gamepads::Pad* Gamepads::find(int32_t instanceId) {
    for (Pad& pad : pads_) {
        if (pad.instanceId == instanceId) return &pad;
    }
    return nullptr;
}

void Gamepads::schedule() {
    if (pads_.empty()) {
        // Pushed back at every round: see IDLE_TIMER_MS.
        interval_ = IDLE_POLL_MS;
        timer_.start(IDLE_TIMER_MS, Qt::CoarseTimer, this);
        return;
    }
    if (interval_ == ACTIVE_POLL_MS && timer_.isActive()) return;
    interval_ = ACTIVE_POLL_MS;
    timer_.start(interval_, Qt::CoarseTimer, this);
}

}   // namespace marshdash
