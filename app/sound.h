#pragma once
// Sound cues: short wave files played in the background, the newest cutting
// off whatever still sounds. Cues are read and converted once; the output
// device is open only while a cue sounds, so no audio thread runs between
// cues.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace marshdash {

class SoundPlayer {
public:
    static constexpr int VOLUME_STEPS = 4;   // 0..3: 25, 50, 75 and 100 %

    // Brings up the audio subsystem; opens no device yet.
    SoundPlayer();
    ~SoundPlayer();
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    // Reads each of `cueFiles` from programDir and converts it for playing,
    // once. A cue that cannot be read, or whose path does not fit in 259
    // characters, stays silent.
    void loadCues(const char* programDir, const char* const* cueFiles, int count);

    // Stops the cue still sounding and starts cueFile: the loaded cue, or
    // else the file read from programDir now (and kept). Returns at once;
    // opens the device when it is closed. An unplayable cue gives silence.
    void playCue(const char* programDir, const char* cueFile);

    // Milliseconds until the cue sounding now has played out, the device's
    // own buffers included; 0 once it has.
    uint32_t msUntilIdle() const;
    // Closes the device once its cue has played out; true when no device is
    // open afterwards.
    bool closeWhenIdle();
    bool deviceOpen() const { return device_ != 0; }

    // Muted: no device is opened at all (one that is open closes now).
    void setMuted(bool muted);
    bool muted() const { return muted_; }
    // Volume step 0..3; a step outside is held at the nearer end. Applies to
    // a cue already sounding too.
    void setVolume(int step);
    int volume() const { return volume_; }

    // What the device's thread reads; shared with it under the device lock.
    struct Cue {
        std::string path;
        std::vector<uint8_t> samples;   // in the device format; empty: silent
    };
    struct Playback {
        const Cue* cue = nullptr;
        size_t position = 0;   // bytes of the cue played so far
        int mixVolume = 0;   // 0..SDL_MIX_MAXVOLUME
        int silentPeriods = 0;   // device periods of silence handed out since the cue ended
        uint16_t format = 0;
        uint8_t silence = 0;
    };

private:
    const Cue* findOrLoad(const char* programDir, const char* cueFile);
    bool openDevice();
    void closeDevice();

    bool initialised_ = false;
    bool muted_ = false;
    int volume_ = VOLUME_STEPS - 1;
    uint32_t device_ = 0;   // 0: closed
    // The device format, taken from the first cue read; the others are
    // converted to it.
    bool haveFormat_ = false;
    int frequency_ = 0;
    uint16_t format_ = 0;
    uint8_t channels_ = 0;
    uint32_t periodMs_ = 0;   // of the open device's buffer
    std::vector<std::unique_ptr<Cue>> cues_;
    Playback playback_;
};

}   // namespace marshdash
