#include "app/window_host.h"

#include <time.h>
#include <unistd.h>

#include <QCursor>
#include <QPoint>
#include <iterator>
#include <utility>
#include <vector>

#include "game/cues.h"

namespace marshdash {

uint32_t monotonicMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

std::string programFilePath() {
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return {};
        if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), n);
        buffer.resize(buffer.size() * 2);   // possibly cut: try a larger buffer
    }
}

GameClock::GameClock(Source source) : source_(std::move(source)) {}

uint32_t GameClock::now() const { return stopped_ ? frozen_ : source_() - offset_; }

void GameClock::pause() {
    if (stopped_) return;
    frozen_ = now();
    stopped_ = true;
}

void GameClock::resume() {
    if (!stopped_) return;
    offset_ = source_() - frozen_;
    stopped_ = false;
}

WindowHost::WindowHost(const GameState& game, bool muted) : game_(game) { player_.setMuted(muted); }

uint32_t WindowHost::tickCount() { return gameClock_.now(); }

void WindowHost::playSound(const char* cueFile) {
    if (!cuesLoaded_) {
        player_.loadCues(game_.programDir, cue::ALL, static_cast<int>(std::size(cue::ALL)));
        cuesLoaded_ = true;
    }
    player_.playCue(game_.programDir, cueFile);
}

uint32_t WindowHost::calendarSeconds() { return static_cast<uint32_t>(time(nullptr)); }

uint32_t WindowHost::lastMessageCursorPos() {
    const QPoint pos = QCursor::pos();
    return (static_cast<uint32_t>(pos.x()) & 0xFFFFu) | ((static_cast<uint32_t>(pos.y()) & 0xFFFFu) << 16);
}

LocalTime WindowHost::localTime() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    return LocalTime{local.tm_mday, local.tm_sec, static_cast<int32_t>(now.tv_nsec / 1000000)};
}

}   // namespace marshdash
