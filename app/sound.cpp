#include "app/sound.h"

#include <SDL.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "game/path.h"

namespace marshdash {

namespace {

// Audio back ends (ALSA above all) print diagnostics on stderr while they
// probe for a device; the game prints nothing, so stderr goes to /dev/null
// for the duration.
class QuietStderr {
public:
    QuietStderr() {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
        if (null >= 0) ::close(null);
    }
    ~QuietStderr() {
        std::fflush(stderr);
        if (saved_ >= 0) {
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
        }
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};

// The first `length` bytes of `samples` at `level` of SDL_MIX_MAXVOLUME,
// mixed onto silence.
void scaleVolume(std::vector<Uint8>& samples, int length, SDL_AudioFormat format, Uint8 silence, int level) {
    std::vector<Uint8> scaled(static_cast<size_t>(length), silence);
    SDL_MixAudioFormat(scaled.data(), samples.data(), format, static_cast<Uint32>(length), level);
    std::copy(scaled.begin(), scaled.end(), samples.begin());
}

}  // namespace

SoundPlayer::SoundPlayer(bool muted) : muted_(muted) {
    if (!muted_) open();
}

SoundPlayer::~SoundPlayer() { close(); }

void SoundPlayer::setMuted(bool muted) {
    if (muted == muted_) return;
    muted_ = muted;
    if (muted_) {
        close();
    } else {
        open();
    }
}

void SoundPlayer::setVolume(int step) {
    volume_ = step < 0 ? 0 : step >= VOLUME_STEPS ? VOLUME_STEPS - 1 : step;
}

void SoundPlayer::open() {
    // SDL would otherwise take over SIGINT and SIGTERM from the program.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    initialised_ = true;

    SDL_AudioSpec wanted;
    SDL_zero(wanted);
    wanted.freq = 44100;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = 1024;
    wanted.callback = nullptr;   // cues are queued
    SDL_AudioSpec got;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, 0);
    if (device_ == 0) return;
    format_ = got.format;
    channels_ = got.channels;
    frequency_ = got.freq;
    silence_ = got.silence;
    SDL_PauseAudioDevice(device_, 0);
}

void SoundPlayer::close() {
    QuietStderr quiet;
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    if (initialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    device_ = 0;
    initialised_ = false;
}

void SoundPlayer::playCue(const char* programDir, const char* cueFile) {
    if (device_ == 0) return;
    // A new request always ends the previous cue, even when its own file
    // turns out to be unplayable.
    SDL_ClearQueuedAudio(device_);
    if (!programDir || !cueFile) return;

    char path[PATH_SIZE];
    if (!programDirPath(programDir, cueFile, path)) return;

    SDL_AudioSpec wav;
    Uint8* samples = nullptr;
    Uint32 size = 0;
    if (!SDL_LoadWAV(path, &wav, &samples, &size)) return;

    SDL_AudioStream* stream = SDL_NewAudioStream(wav.format, wav.channels, wav.freq, format_, channels_, frequency_);
    if (stream) {
        if (SDL_AudioStreamPut(stream, samples, static_cast<int>(size)) == 0 && SDL_AudioStreamFlush(stream) == 0) {
            const int available = SDL_AudioStreamAvailable(stream);
            if (available > 0) {
                std::vector<Uint8> converted(static_cast<size_t>(available));
                const int got = SDL_AudioStreamGet(stream, converted.data(), available);
                if (got > 0) {
                    if (volume_ < VOLUME_STEPS - 1)
                        scaleVolume(converted, got, format_, silence_, SDL_MIX_MAXVOLUME * (volume_ + 1) / VOLUME_STEPS);
                    SDL_QueueAudio(device_, converted.data(), static_cast<Uint32>(got));
                }
            }
        }
        SDL_FreeAudioStream(stream);
    }
    SDL_FreeWAV(samples);
}

}  // namespace marshdash
