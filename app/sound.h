#pragma once
// Sound cues: short wave files played in the background, the newest cutting
// off whatever still sounds. Cues are read and converted once. The output
// device is opened and closed by a thread of the player's own, so the caller
// never waits for it, and fed by the sound library's own thread from the cue
// the player's thread hands it; the device is open only while a cue sounds,
// and the player's thread sleeps without a timeout while none does.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

union SDL_Event;

namespace marshdash {

class SoundPlayer {
public:
    static constexpr int VOLUME_STEPS = 4;   // 0..3: 25, 50, 75 and 100 %
    // A device that failed to open is tried again when the sound library
    // reports a new one, or after this long.
    static constexpr uint32_t REOPEN_AFTER_MS = 60000;

    // Milliseconds from any start, wrapping: what the retry is timed by.
    using Ticks = uint32_t (*)();

    // Brings up the audio subsystem and the player's thread; opens no device
    // yet. `ticks` is the sound library's clock unless given.
    explicit SoundPlayer(Ticks ticks = nullptr);
    ~SoundPlayer();
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    // Reads each of `cueFiles` from programDir and converts it for playing,
    // once. A cue that cannot be read, or whose path does not fit in 259
    // characters, stays silent.
    void loadCues(const char* programDir, const char* const* cueFiles, int count);

    // Stops the cue still sounding and starts cueFile: the loaded cue, or
    // else the file read from programDir now (and kept). Returns at once:
    // the player's thread opens the device when it is closed. An unplayable
    // cue gives silence.
    void playCue(const char* programDir, const char* cueFile);

    // No request waiting, no cue sounding and no device open.
    bool idle() const;
    bool deviceOpen() const { return deviceOpen_.load(); }
    // Attempts to open the device so far, failed or not.
    uint32_t openAttempts() const { return openAttempts_.load(); }

    // Muted: no device is opened at all (one that is open closes now).
    void setMuted(bool muted);
    bool muted() const { return muted_.load(); }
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
        const std::atomic<int>* mixVolume = nullptr;   // 0..SDL_MIX_MAXVOLUME
        int silentPeriods = 0;   // device periods of silence handed out since the cue ended
        uint16_t format = 0;
        uint8_t silence = 0;
    };

private:
    const Cue* findOrLoad(const char* programDir, const char* cueFile);
    void run();
    void start(const Cue* cue);
    bool mayOpen();
    bool openDevice();
    void closeDevice();
    // Milliseconds until the open device has played out.
    uint32_t msLeftOnDevice() const;
    // Milliseconds to play `cue` from byte `position`, and the device's buffers.
    uint32_t msToPlay(const Cue& cue, size_t position, uint32_t periodMs) const;
    // Notes a new output device, on whichever thread the sound library reports it.
    static int onLibraryEvent(void* player, SDL_Event* event);

    Ticks ticks_;
    bool initialised_ = false;
    int volume_ = VOLUME_STEPS - 1;
    std::atomic<bool> muted_{false};
    std::atomic<int> mixVolume_;
    std::atomic<bool> deviceOpen_{false};
    std::atomic<bool> deviceAdded_{false};
    std::atomic<uint32_t> openAttempts_{0};
    // The device format, taken from the first cue read; the others are
    // converted to it.
    bool haveFormat_ = false;
    int frequency_ = 0;
    uint16_t format_ = 0;
    uint8_t channels_ = 0;
    std::vector<std::unique_ptr<Cue>> cues_;

    // Between the caller and the player's thread.
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool requested_ = false;   // a cue (or a stop: nullptr) waits in request_
    const Cue* request_ = nullptr;
    bool busy_ = false;   // the player's thread is acting on a request
    bool quit_ = false;

    // The player's thread's own.
    uint32_t device_ = 0;   // 0: closed
    uint32_t periodMs_ = 0;   // of the open device's buffer
    bool openFailed_ = false;
    uint32_t failedAt_ = 0;   // ticks_
    Playback playback_;
    std::thread thread_;
};

}   // namespace marshdash
