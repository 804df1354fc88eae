#pragma once
// Sound cues: short wave files played in the background, the newest cutting
// off whatever still sounds.

#include <cstdint>

namespace marshdash {

class SoundPlayer {
public:
    // Opens the one output device; without one every cue is silent.
    SoundPlayer();
    ~SoundPlayer();
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    // Stops the cue still sounding and starts programDir + cueFile; returns at
    // once. A missing or unreadable file, or a path that does not fit in 259
    // characters, gives silence.
    void playCue(const char* programDir, const char* cueFile);

private:
    uint32_t device_ = 0;   // 0: no device
    bool initialised_ = false;
    uint16_t format_ = 0;
    uint8_t channels_ = 0;
    int frequency_ = 0;
};

}  // namespace marshdash
