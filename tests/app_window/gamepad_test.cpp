#include "app/gamepad.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "app/about.h"
#include "app/game_loop.h"
#include "app/main_frame.h"
#include "frame_fixture.h"
#include "game/keys.h"
#include "support.h"

using namespace marshdash;

namespace {

using key::DOWN, key::LEFT, key::PLAY, key::RETURN, key::RIGHT, key::SPACE, key::UP;

std::vector<int> keysOf(const PadKeys::Keys& k) { return std::vector<int>(k.code, k.code + k.count); }

PadSample stick(int x, int y) {
    PadSample s;
    s.stickX = x;
    s.stickY = y;
    return s;
}

TEST(PadKeysTest, PressesGiveOneKeyAndAHeldDirectionRepeats) {
    PadSample none, up, right, a, b, start, upAndA;
    up.up = true;
    right.right = true;
    a.a = true;
    b.b = true;
    start.start = true;
    upAndA.up = upAndA.a = true;
    const uint32_t t0 = 0xFFFFFF00u;   // the repeats run across the clock's wrap
    const uint32_t delay = PadKeys::REPEAT_DELAY, every = PadKeys::REPEAT_INTERVAL;
    const uint32_t late = 10 + delay + 3 * every + 7;
    const uint32_t then = late + 4 * delay;
    const struct {
        PadSample sample;
        uint32_t at;   // ms after t0
        std::vector<int> keys;
    } steps[] = {
        {none, 0, {}},
        {up, 10, {UP}},
        {up, 10 + delay - 1, {}},   // held, not yet repeating
        {up, 10 + delay, {UP}},   // the first repeat
        {up, 10 + delay + 1, {}},
        {up, 10 + delay + every, {UP}},   // then one every interval
        {up, late, {UP}},   // a late poll: one repeat, none made up
        {up, late + every - 1, {}},
        {upAndA, late + every, {SPACE, UP}},   // a button beside the held direction
        {up, late + every + 1, {}},
        {right, late + every + 2, {RIGHT}},   // a new direction repeats in its place
        {right, late + every + 1 + delay, {}},
        {right, late + every + 2 + delay, {RIGHT}},
        {none, late + every + 3 + delay, {}},
        {none, late + 3 * delay, {}},   // let go: no more repeats
        {a, then, {SPACE}},
        {a, then + 2 * delay, {}},   // buttons do not repeat
        {b, then + 2 * delay + 1, {SPACE}},   // A let go, B pressed
        {start, then + 2 * delay + 2, {PLAY}},
        {none, then + 2 * delay + 3, {}},
    };
    PadKeys keys;
    for (const auto& s : steps) {
        EXPECT_EQ(keysOf(keys.update(s.sample, t0 + s.at)), s.keys) << "at " << s.at;
    }
}

TEST(PadKeysTest, TheStickGivesOneStepPerPush) {
    const int push = PadKeys::PUSH, dead = PadKeys::DEAD_ZONE;
    const struct {
        PadSample sample;
        std::vector<int> keys;
    } steps[] = {
        {stick(push - 1, 0), {}},   // not far enough
        {stick(push, 0), {RIGHT}},
        {stick(dead + 1, 0), {}},   // wobbles back, still held
        {stick(push + 5000, 0), {}},   // out again: the same push
        {stick(dead, 0), {}},   // inside the dead zone: let go
        {stick(push, 0), {RIGHT}},   // a second push
        {stick(push + 1000, -push), {}},   // diagonal: the held direction stays
        {stick(dead, -push), {UP}},   // swung to up
        {stick(0, -32768), {}},
        {stick(0, 0), {}},
        {stick(-push, push + 1), {DOWN}},   // the larger axis wins
        {stick(0, 0), {}},
        {stick(-32768, 100), {LEFT}},
    };
    PadKeys keys;
    uint32_t now = 1000;
    for (const auto& s : steps) {
        EXPECT_EQ(keysOf(keys.update(s.sample, now)), s.keys) << s.sample.stickX << "," << s.sample.stickY;
        now += 20;   // well inside the repeat delay
    }
}

TEST(PadKeysTest, WhatIsHeldWhenThePadArrivesGivesNoKey) {
    PadSample held = stick(-30000, 0);
    held.up = true;
    held.a = true;
    PadKeys keys;
    keys.settle(held);
    EXPECT_TRUE(keysOf(keys.update(held, 100)).empty());
    EXPECT_TRUE(keysOf(keys.update(held, 2000)).empty());   // and does not repeat
    EXPECT_EQ(keysOf(keys.update(PadSample{}, 2010)), std::vector<int>{});
    EXPECT_EQ(keysOf(keys.update(held, 2020)), (std::vector<int>{UP, LEFT, SPACE}));
}

// A virtual game controller, attached until destroyed.
class VirtualPad {
public:
    VirtualPad() {
        const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                    SDL_CONTROLLER_BUTTON_MAX, 0);
        if (index >= 0) joystick_ = SDL_JoystickOpen(index);
        if (joystick_ != nullptr) id_ = SDL_JoystickInstanceID(joystick_);
    }
    ~VirtualPad() { detach(); }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    bool attached() const { return joystick_ != nullptr; }
    bool recognised() const {
        const int index = deviceIndex();
        return index >= 0 && SDL_IsGameController(index);
    }
    void button(SDL_GameControllerButton b, bool down) { SDL_JoystickSetVirtualButton(joystick_, b, down ? 1 : 0); }
    void axis(SDL_GameControllerAxis a, int value) {
        SDL_JoystickSetVirtualAxis(joystick_, a, static_cast<Sint16>(value));
    }
    void detach() {
        if (joystick_ == nullptr) return;
        const int index = deviceIndex();
        SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
        if (index >= 0) SDL_JoystickDetachVirtual(index);
    }

private:
    int deviceIndex() const {
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == id_) return i;
        }
        return -1;
    }

    SDL_Joystick* joystick_ = nullptr;
    SDL_JoystickID id_ = -1;
};

// The window with ticks far apart, so a pad's key stays in lastKey.
class GamepadWindowTest : public testing::Test {
protected:
    void open(int updateSpeed = 600000) {
        dir_.write("Settings.ini", settingsFor(sign_.port, updateSpeed));
        frame_ = std::make_unique<MainFrame>(filesIn(dir_));
        ASSERT_TRUE(sign_.acceptClient());
        frame_->show();
        frame_->activateWindow();
        ASSERT_TRUE(spinUntil([this] { return QApplication::activeWindow() == frame_.get(); }));
        pads_ = frame_->gamepads();
        ASSERT_TRUE(pads_->available());
        padsBefore_ = pads_->padCount();
        QObject::connect(pads_, &Gamepads::gameKeyPressed, [this](uint8_t code) { sent_.push_back(code); });
        QObject::connect(&frame_->session().loop(), &GameLoop::stepped, [this] {
            if (pads_->polls() != marked_) steppedAfterPoll_ = true;
        });
    }
    // What the pad does before this is seen by the next poll; a step of the
    // game after that poll acts on any key it gave.
    void mark() {
        marked_ = pads_->polls();
        steppedAfterPoll_ = false;
    }
    // Waits until the pads have been polled since now.
    void waitForPoll() {
        mark();
        ASSERT_TRUE(spinUntil([this] { return pads_->polls() != marked_; }));
    }
    // Waits until the pads have been polled since now and the game has stepped after that.
    void waitForPollAndStep() {
        mark();
        ASSERT_TRUE(spinUntil([this] { return steppedAfterPoll_; }));
    }
    int8_t& lastKey() { return frame_->session().game().lastKey; }
    // `press` makes the pad send `sent` first, the game gets `code`, and
    // letting go gives none.
    void expectKey(VirtualPad& pad, int sent, int code, const std::function<void(VirtualPad&, bool)>& press) {
        lastKey() = 0;
        sent_.clear();
        press(pad, true);
        EXPECT_TRUE(spinUntil([&] { return lastKey() == code; })) << "key " << code;
        ASSERT_FALSE(sent_.empty());
        EXPECT_EQ(sent_.front(), sent);
        lastKey() = 0;
        press(pad, false);
        waitForPoll();
        EXPECT_EQ(lastKey(), 0) << "key " << code;
    }

    TempDir dir_;
    Listener sign_;
    std::unique_ptr<MainFrame> frame_;
    Gamepads* pads_ = nullptr;
    int padsBefore_ = 0;
    std::vector<int> sent_;   // the codes the pads have sent
    uint32_t marked_ = 0;   // polls() at mark()
    bool steppedAfterPoll_ = false;   // a step has run after a poll since mark()
};

TEST_F(GamepadWindowTest, AVirtualPadsDPadStickAndButtonsReachTheGameAsKeys) {
    open();
    VirtualPad pad;
    ASSERT_TRUE(pad.attached());
    EXPECT_TRUE(pad.recognised());   // SDL's controller layer takes it as a game controller
    ASSERT_TRUE(spinUntil([&] { return pads_->padCount() == padsBefore_ + 1; }));

    const auto button = [](SDL_GameControllerButton b) { return [b](VirtualPad& p, bool down) { p.button(b, down); }; };
    const auto stickTo = [](SDL_GameControllerAxis a, int value) {
        return [a, value](VirtualPad& p, bool out) { p.axis(a, out ? value : 0); };
    };
    const struct {
        const char* name;
        int sent, code;
        std::function<void(VirtualPad&, bool)> press;
    } inputs[] = {
        {"d-pad up", UP, UP, button(SDL_CONTROLLER_BUTTON_DPAD_UP)},
        {"d-pad down", DOWN, DOWN, button(SDL_CONTROLLER_BUTTON_DPAD_DOWN)},
        {"d-pad left", LEFT, LEFT, button(SDL_CONTROLLER_BUTTON_DPAD_LEFT)},
        {"d-pad right", RIGHT, RIGHT, button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT)},
        {"stick up", UP, UP, stickTo(SDL_CONTROLLER_AXIS_LEFTY, -30000)},
        {"stick down", DOWN, DOWN, stickTo(SDL_CONTROLLER_AXIS_LEFTY, 30000)},
        {"stick left", LEFT, LEFT, stickTo(SDL_CONTROLLER_AXIS_LEFTX, -30000)},
        {"stick right", RIGHT, RIGHT, stickTo(SDL_CONTROLLER_AXIS_LEFTX, 30000)},
        {"A", SPACE, SPACE, button(SDL_CONTROLLER_BUTTON_A)},
        {"B", SPACE, SPACE, button(SDL_CONTROLLER_BUTTON_B)},
        {"Start", PLAY, RETURN, button(SDL_CONTROLLER_BUTTON_START)},   // outside a game: starts one
    };
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.name);
        expectKey(pad, input.sent, input.code, input.press);
    }

    // Other buttons and the right stick are not game keys.
    sent_.clear();
    pad.button(SDL_CONTROLLER_BUTTON_X, true);
    pad.axis(SDL_CONTROLLER_AXIS_RIGHTX, 30000);
    waitForPoll();
    EXPECT_TRUE(sent_.empty());
    EXPECT_EQ(lastKey(), 0);
}

TEST_F(GamepadWindowTest, PadsPluggedInAndOutWhileRunningAllWork) {
    open();
    EXPECT_EQ(pads_->pollInterval(), padsBefore_ == 0 ? Gamepads::IDLE_POLL_MS : Gamepads::ACTIVE_POLL_MS);
    const auto dPadUp = [](VirtualPad& p, bool down) { p.button(SDL_CONTROLLER_BUTTON_DPAD_UP, down); };
    const auto start = [](VirtualPad& p, bool down) { p.button(SDL_CONTROLLER_BUTTON_START, down); };

    auto first = std::make_unique<VirtualPad>();
    ASSERT_TRUE(spinUntil([&] { return pads_->padCount() == padsBefore_ + 1; }));
    EXPECT_EQ(pads_->pollInterval(), Gamepads::ACTIVE_POLL_MS);
    VirtualPad second;
    ASSERT_TRUE(spinUntil([&] { return pads_->padCount() == padsBefore_ + 2; }));
    expectKey(second, UP, UP, dPadUp);
    expectKey(*first, PLAY, RETURN, start);

    first.reset();   // unplugged; the other one goes on
    ASSERT_TRUE(spinUntil([&] { return pads_->padCount() == padsBefore_ + 1; }));
    expectKey(second, UP, UP, dPadUp);

    second.detach();
    ASSERT_TRUE(spinUntil([&] { return pads_->padCount() == padsBefore_; }));
    if (padsBefore_ == 0) {
        EXPECT_EQ(pads_->pollInterval(), Gamepads::IDLE_POLL_MS);
    }

    VirtualPad again;   // plugged in once more
    ASSERT_TRUE(spinUntil([&] { return pads_->padCount() == padsBefore_ + 1; }));
    expectKey(again, PLAY, RETURN, start);
}

// While the loop steps, the look for a pad rides on its steps: the pads' own
// timer never wakes the thread. (With steps far apart, as in the tests
// above, the own timer finds the pads.)
TEST_F(GamepadWindowTest, WithNoPadTheLookRidesOnTheLoopsSteps) {
    open(20);
    if (padsBefore_ > 0) GTEST_SKIP() << "a pad is plugged into this machine";
    ASSERT_TRUE(spinUntil([&] { return pads_->polls() >= 1; }));   // the first round may be the timer's
    const uint32_t timerPolls = pads_->timerPolls();
    const uint32_t polls = pads_->polls();
    ASSERT_TRUE(spinUntil([&] { return pads_->polls() >= polls + 2; }));
    EXPECT_EQ(pads_->timerPolls(), timerPolls);
    EXPECT_EQ(pads_->pollInterval(), Gamepads::IDLE_POLL_MS);

    VirtualPad pad;   // still found, and then polled at its own pace
    ASSERT_TRUE(spinUntil([&] { return pads_->padCount() == 1; }));
    EXPECT_EQ(pads_->pollInterval(), Gamepads::ACTIVE_POLL_MS);
    ASSERT_TRUE(spinUntil([&] { return pads_->timerPolls() > timerPolls + 2; }));
}

TEST_F(GamepadWindowTest, StartOnAPadStartsAGameNotPastADialogOrAnotherWindowThenPauses) {
    // A stage to play, so a started game stays in play.
    dir_.write("scene1.txt", "Test\n^^^^^^^^^^^^^^^^^^^^\n\xB2\n\xB2\n\xB2\n\xB2\nHOMES: 1\nTIME: 60\n");
    open(20);
    VirtualPad pad;
    ASSERT_TRUE(spinUntil([&] { return pads_->padCount() == padsBefore_ + 1; }));

    // With the About box open the pad's keys, like the keyboard's, go
    // nowhere near the game. Inside the box's loop: once it is open, Start
    // pressed; once a poll and a step have seen that, the game's screen
    // looked at and Start let go; once they have seen that, the box closed.
    // (A game started by a key would stand while the box is open: the box
    // closes after the deadline all the same.)
    int modeWithTheBoxOpen = -1;
    int stage = 0;
    QTimer inTheBox;
    QElapsedTimer open;
    open.start();
    QObject::connect(&inTheBox, &QTimer::timeout, [&] {
        AboutDialog* about = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<AboutDialog*>(w); box != nullptr && box->isVisible()) about = box;
        }
        if (about == nullptr) return;
        if (open.elapsed() > 20000) {
            about->reject();
            return;
        }
        if (stage > 0 && !steppedAfterPoll_) return;
        if (stage == 0) {
            pad.button(SDL_CONTROLLER_BUTTON_START, true);
        } else if (stage == 1) {
            modeWithTheBoxOpen = frame_->session().game().gameMode;
            pad.button(SDL_CONTROLLER_BUTTON_START, false);
        } else {
            about->reject();
        }
        mark();
        ++stage;
    });
    inTheBox.start(10);
    choose(frame_->helpMenu(), "&About Marshdash...");
    inTheBox.stop();
    EXPECT_EQ(stage, 3);
    EXPECT_EQ(modeWithTheBoxOpen, ATTRACT);
    waitForPollAndStep();
    EXPECT_EQ(frame_->session().game().gameMode, ATTRACT);

    {   // nor while another window has the focus
        QWidget other;
        other.show();
        other.activateWindow();
        ASSERT_TRUE(spinUntil([&] { return QApplication::activeWindow() == &other; }));
        pad.button(SDL_CONTROLLER_BUTTON_START, true);
        waitForPollAndStep();
        EXPECT_EQ(frame_->session().game().gameMode, ATTRACT);
        pad.button(SDL_CONTROLLER_BUTTON_START, false);
        waitForPoll();
    }
    frame_->activateWindow();
    ASSERT_TRUE(spinUntil([&] { return QApplication::activeWindow() == frame_.get(); }));

    pad.button(SDL_CONTROLLER_BUTTON_START, true);
    EXPECT_TRUE(spinUntil([&] { return frame_->session().game().gameMode == PLAYING; }));
    pad.button(SDL_CONTROLLER_BUTTON_START, false);
    waitForPoll();

    // During the game Start pauses, and again resumes.
    for (const bool paused : {true, false}) {
        pad.button(SDL_CONTROLLER_BUTTON_START, true);
        EXPECT_TRUE(spinUntil([&] { return frame_->session().isPaused() == paused; })) << paused;
        pad.button(SDL_CONTROLLER_BUTTON_START, false);
        waitForPoll();
    }
    EXPECT_EQ(frame_->session().game().gameMode, PLAYING);
}

}   // namespace
