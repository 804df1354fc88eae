#pragma once
// The services the engine asks of the outside world, on Linux.

#include <cstdint>
#include <functional>
#include <string>

#include "app/sound.h"
#include "game/host.h"
#include "game/state.h"

namespace marshdash {

// CLOCK_MONOTONIC in milliseconds, its low 32 bits.
uint32_t monotonicMilliseconds();

// The game's millisecond clock: a source clock less the time spent paused,
// so every wait of the game stands still while paused. Wraps like the source.
class GameClock {
public:
    using Source = std::function<uint32_t()>;
    explicit GameClock(Source source = monotonicMilliseconds);

    uint32_t now() const;
    void pause();
    void resume();
    bool paused() const { return stopped_; }

private:
    Source source_;
    uint32_t offset_ = 0;   // source minus game time
    uint32_t frozen_ = 0;   // game time when paused
    bool stopped_ = false;
};

class WindowHost : public Host {
public:
    // Cues are looked up in the game's programDir; the six are read there
    // at the first request. Muted, no audio device is opened.
    explicit WindowHost(const GameState& game, bool muted = false);

    GameClock& clock() { return gameClock_; }
    // The cue player, for the window's sound settings (mute, volume).
    SoundPlayer& sound() { return player_; }

    uint32_t tickCount() override;
    void playSound(const char* cueFile) override;
    uint32_t calendarSeconds() override;
    uint32_t lastMessageCursorPos() override;
    LocalTime localTime() override;

private:
    const GameState& game_;
    GameClock gameClock_;
    SoundPlayer player_;
    bool cuesLoaded_ = false;
};

// The full path of the running program file; empty when it cannot be read.
std::string programFilePath();

}   // namespace marshdash
