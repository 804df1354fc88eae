#include "app/sound.h"

#include <SDL.h>
#include <alsa/asoundlib.h>
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "game/path.h"

namespace marshdash {

namespace {

// The sound library and the audio back end below it report on standard
// error while they look for a device (the disk driver's warning, ALSA's
// "cannot find card '0'"); the game says nothing of a missing device, so
// their own logs are turned off: the audio category of the sound library's
// log and ALSA's error handler. Standard error itself is never touched: the
// signs' lines from other threads go there.
void ignoreAlsaError(const char* /*file*/, int /*line*/, const char* /*function*/, int /*error*/,
                     const char* /*format*/, ...) {}

void quietAudioLogs() {
    SDL_LogSetPriority(SDL_LOG_CATEGORY_AUDIO, SDL_NUM_LOG_PRIORITIES);
    snd_lib_error_set_handler(ignoreAlsaError);
}

// Device buffers of about 46 ms, the sound library's own default (1024
// frames at 22050 Hz): a cue over one still sounding is heard within one of
// them, and while a cue sounds the device's thread wakes half as often as
// with 23 ms buffers. A cue on a closed device starts at once either way.
constexpr int BUFFER_MS = 46;

Uint16 bufferFrames(int frequency) {
    Uint16 frames = 128;
    while (frames < 4096 && frames * 1000 / frequency < BUFFER_MS) frames *= 2;
    return frames;
}

// Once the cue's last samples have gone, the device may close after this
// many periods of silence: by then the driver has played them.
constexpr int TAIL_PERIODS = 2;

// Runs on the device's thread: the rest of the cue, at the volume, then silence.
void SDLCALL feed(void* userdata, Uint8* stream, int length) {
    auto& p = *static_cast<SoundPlayer::Playback*>(userdata);
    std::memset(stream, p.silence, static_cast<size_t>(length));
    if (p.cue == nullptr) {
        if (p.silentPeriods < TAIL_PERIODS) ++p.silentPeriods;
        return;
    }
    const size_t n = std::min(p.cue->samples.size() - p.position, static_cast<size_t>(length));
    const uint8_t* from = p.cue->samples.data() + p.position;
    const int volume = p.mixVolume->load(std::memory_order_relaxed);
    if (volume >= SDL_MIX_MAXVOLUME) {
        std::memcpy(stream, from, n);
    } else {
        SDL_MixAudioFormat(stream, from, p.format, static_cast<Uint32>(n), volume);
    }
    p.position += n;
    if (p.position >= p.cue->samples.size()) p.cue = nullptr;
}

int mixVolume(int step) { return SDL_MIX_MAXVOLUME * (step + 1) / SoundPlayer::VOLUME_STEPS; }

// Holds the device's thread off the shared playback record.
class DeviceLock {
public:
    explicit DeviceLock(SDL_AudioDeviceID device) : device_(device) { SDL_LockAudioDevice(device_); }
    ~DeviceLock() { SDL_UnlockAudioDevice(device_); }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

private:
    SDL_AudioDeviceID device_;
};

}   // namespace

SoundPlayer::SoundPlayer(Ticks ticks)
    : ticks_(ticks != nullptr ? ticks : SDL_GetTicks), mixVolume_(mixVolume(VOLUME_STEPS - 1)) {
    // SDL would otherwise take over SIGINT and SIGTERM from the program.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    quietAudioLogs();
    initialised_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (!initialised_) return;
    SDL_AddEventWatch(onLibraryEvent, this);
    thread_ = std::thread([this] { run(); });
}

SoundPlayer::~SoundPlayer() {
    if (!initialised_) return;
    {
        const std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_one();
    thread_.join();
    SDL_DelEventWatch(onLibraryEvent, this);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int SoundPlayer::onLibraryEvent(void* player, SDL_Event* event) {
    if (event->type == SDL_AUDIODEVICEADDED && event->adevice.iscapture == 0) {
        static_cast<SoundPlayer*>(player)->deviceAdded_.store(true);
    }
    return 1;
}

void SoundPlayer::loadCues(const char* programDir, const char* const* cueFiles, int count) {
    if (!initialised_ || programDir == nullptr || cueFiles == nullptr) return;
    for (int i = 0; i < count; ++i) {
        if (cueFiles[i] != nullptr) findOrLoad(programDir, cueFiles[i]);
    }
}

void SoundPlayer::playCue(const char* programDir, const char* cueFile) {
    if (!initialised_) return;
    const Cue* cue = nullptr;
    if (!muted_ && programDir != nullptr && cueFile != nullptr) {
        cue = findOrLoad(programDir, cueFile);
        if (cue != nullptr && cue->samples.empty()) cue = nullptr;
    }
    // A new request always ends the previous cue, even when its own file
    // turns out to be unplayable.
    {
        const std::lock_guard lock(mutex_);
        requested_ = true;
        request_ = cue;
    }
    wake_.notify_one();
}

void SoundPlayer::run() {
    pthread_setname_np(pthread_self(), "sound-cues");
    std::unique_lock lock(mutex_);
    while (!quit_) {
        if (requested_) {
            const Cue* cue = request_;
            requested_ = false;
            busy_ = true;
            lock.unlock();
            start(cue);
            lock.lock();
            busy_ = false;
            continue;
        }
        if (device_ == 0) {
            wake_.wait(lock);   // nothing sounds: no wake-up until a request
            continue;
        }
        uint32_t left = 0;
        if (!muted_) left = msLeftOnDevice();
        if (left == 0) {
            lock.unlock();
            closeDevice();
            lock.lock();
            continue;
        }
        wake_.wait_for(lock, std::chrono::milliseconds(left));
    }
    lock.unlock();
    closeDevice();
    SDL_TLSCleanup();   // the library's error text for this thread, which it did not start
}

void SoundPlayer::start(const Cue* cue) {
    if (device_ == 0) {
        if (cue == nullptr || muted_ || !mayOpen() || !openDevice()) return;
    }
    {
        DeviceLock lock(device_);
        playback_.cue = cue;
        playback_.position = 0;
        playback_.silentPeriods = 0;
    }
    SDL_PauseAudioDevice(device_, 0);   // a new device starts paused
}

bool SoundPlayer::mayOpen() {
    if (!openFailed_ || deviceAdded_.load()) return true;
    return ticks_() - failedAt_ >= REOPEN_AFTER_MS;
}

uint32_t SoundPlayer::msLeftOnDevice() const {
    if (device_ == 0) return 0;
    DeviceLock lock(device_);
    if (playback_.cue == nullptr) return static_cast<uint32_t>(TAIL_PERIODS - playback_.silentPeriods) * periodMs_;
    return msToPlay(*playback_.cue, playback_.position, periodMs_);
}

uint32_t SoundPlayer::msToPlay(const Cue& cue, size_t position, uint32_t periodMs) const {
    const size_t frameBytes = static_cast<size_t>(channels_) * SDL_AUDIO_BITSIZE(format_) / 8;
    const size_t frames = (cue.samples.size() - position) / std::max<size_t>(frameBytes, 1);
    return static_cast<uint32_t>(frames * 1000 / static_cast<size_t>(frequency_)) + TAIL_PERIODS * periodMs + 1;
}

bool SoundPlayer::idle() const {
    const std::lock_guard lock(mutex_);
    return !requested_ && !busy_ && !deviceOpen_;
}

void SoundPlayer::setMuted(bool muted) {
    {
        const std::lock_guard lock(mutex_);
        muted_ = muted;
        if (muted) request_ = nullptr;
    }
    wake_.notify_one();   // an open device closes
}

void SoundPlayer::setVolume(int step) {
    volume_ = std::clamp(step, 0, VOLUME_STEPS - 1);
    mixVolume_.store(mixVolume(volume_));
}

const SoundPlayer::Cue* SoundPlayer::findOrLoad(const char* programDir, const char* cueFile) {
    char path[PATH_SIZE];
    if (!programDirPath(programDir, cueFile, path)) return nullptr;
    for (const auto& cue : cues_) {
        if (cue->path == path) return cue.get();
    }
    // Kept even when unreadable: each file is tried once.
    auto cue = std::make_unique<Cue>();
    cue->path = path;

    SDL_AudioSpec wav;
    Uint8* samples = nullptr;
    Uint32 size = 0;
    if (SDL_LoadWAV(path, &wav, &samples, &size) != nullptr) {
        if (!haveFormat_) {
            // The first cue read sets the device format, so cues like it
            // are played as they are.
            haveFormat_ = true;
            frequency_ = wav.freq;
            format_ = wav.format;
            channels_ = wav.channels;
        }
        // Converted whole: unlike a stream, this keeps the cue's last samples.
        SDL_AudioCVT cvt;
        const int needed = SDL_BuildAudioCVT(&cvt, wav.format, wav.channels, wav.freq, format_, channels_, frequency_);
        if (needed == 0) {
            cue->samples.assign(samples, samples + size);
        } else if (needed > 0) {
            cue->samples.resize(static_cast<size_t>(size) * static_cast<size_t>(cvt.len_mult));
            std::memcpy(cue->samples.data(), samples, size);
            cvt.buf = cue->samples.data();
            cvt.len = static_cast<int>(size);
            cue->samples.resize(SDL_ConvertAudio(&cvt) == 0 ? static_cast<size_t>(cvt.len_cvt) : 0);
        }
        SDL_FreeWAV(samples);
    }
    cues_.push_back(std::move(cue));
    return cues_.back().get();
}

bool SoundPlayer::openDevice() {
    SDL_AudioSpec wanted;
    SDL_zero(wanted);
    wanted.freq = frequency_;
    wanted.format = format_;
    wanted.channels = channels_;
    wanted.samples = bufferFrames(frequency_);
    wanted.callback = feed;
    wanted.userdata = &playback_;
    SDL_AudioSpec got;
    ++openAttempts_;
    deviceAdded_.store(false);
    quietAudioLogs();   // a full quit of the sound library elsewhere resets its log
    playback_ = Playback{};
    playback_.mixVolume = &mixVolume_;
    // No changes allowed: SDL converts for the hardware if it must.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, 0);
    openFailed_ = device_ == 0;
    if (openFailed_) {
        failedAt_ = ticks_();
        return false;
    }
    periodMs_ = static_cast<uint32_t>(got.samples) * 1000 / static_cast<uint32_t>(got.freq) + 1;
    playback_.format = got.format;
    playback_.silence = got.silence;
    deviceOpen_ = true;
    return true;
}

void SoundPlayer::closeDevice() {
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    playback_.cue = nullptr;
    deviceOpen_ = false;
}

}   // namespace marshdash
