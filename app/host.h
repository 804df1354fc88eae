#pragma once
// The services the engine asks of the outside world, on Linux.

#include <QTimer>
#include <cstdint>
#include <string>

#include "app/sound.h"
#include "game/host.h"
#include "game/state.h"

namespace marshdash {

class WindowHost : public Host {
public:
    // Cues are looked up in the game's programDir; the six are read there
    // at the first request.
    explicit WindowHost(const GameState& game);

    uint32_t tickCount() override;
    void playSound(const char* cueFile) override;
    uint32_t calendarSeconds() override;
    uint32_t lastMessageCursorPos() override;
    LocalTime localTime() override;

    // The cue player, for the window's sound settings (mute, volume).
    SoundPlayer& soundPlayer() { return sound; }

private:
    void closeSoundWhenPlayed();

    const GameState& game;
    SoundPlayer sound;
    bool cuesLoaded = false;
    QTimer soundIdle;   // closes the output device once a cue has played out
};

// CLOCK_MONOTONIC in milliseconds, its low 32 bits.
uint32_t monotonicMilliseconds();

// The full path of the running program file; empty when it cannot be read.
std::string programFilePath();

}  // namespace marshdash
