#pragma once
// Sound cues: short wave files played in the background, the newest cutting
// off whatever still sounds.

#include <cstdint>

namespace marshdash {

class SoundPlayer {
public:
    // Opens the one output device unless muted; without one every cue is
    // silent.
    explicit SoundPlayer(bool muted = false);
    ~SoundPlayer();
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    // Stops the cue still sounding and starts programDir + cueFile; returns at
    // once. A missing or unreadable file, or a path that does not fit in 259
    // characters, gives silence.
    void playCue(const char* programDir, const char* cueFile);

    // Muted, the device is closed and no audio device is held at all;
    // unmuted, it is opened again.
    void setMuted(bool muted);
    bool muted() const { return muted_; }
    // Loudness of the cues, in VOLUME_STEPS steps: 0 the quietest, the last
    // one full; out-of-range steps are clamped.
    static constexpr int VOLUME_STEPS = 4;
    void setVolume(int step);
    int volume() const { return volume_; }

private:
    void open();
    void close();

    uint32_t device_ = 0;   // 0: no device
    bool initialised_ = false;
    uint16_t format_ = 0;
    uint8_t channels_ = 0;
    uint8_t silence_ = 0;
    int frequency_ = 0;
    bool muted_ = false;
    int volume_ = VOLUME_STEPS - 1;
};

}  // namespace marshdash
