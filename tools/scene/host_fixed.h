#pragma once
// A host whose clock stands still until it is told to move, with a wall
// clock that runs with it and a pointer that never moves: the same inputs
// give the same game.

#include <string>
#include <vector>

#include "game/host.h"

namespace marshdash::scenetool {

class FixedHost : public Host {
public:
    uint32_t now = 0;
    std::vector<std::string> cues;   // sounds asked for, oldest first
    bool recordCues = false;
    // The wall clock: at clock reading `wallOrigin` it shows `wallSeconds`
    // since the epoch and `wallMillis` into that second, on day `dayOfMonth`.
    uint32_t wallOrigin = 0;
    uint32_t wallSeconds = 1'700'000'000u;
    uint32_t wallMillis = 0;
    int32_t dayOfMonth = 1;

    uint32_t tickCount() override { return now; }
    void playSound(const char* cueFile) override {
        if (recordCues) cues.emplace_back(cueFile);
    }
    uint32_t calendarSeconds() override { return wallSeconds + wallElapsed() / 1000; }
    uint32_t lastMessageCursorPos() override { return 0; }
    LocalTime localTime() override {
        return {dayOfMonth, static_cast<int32_t>(calendarSeconds() % 60), static_cast<int32_t>(wallElapsed() % 1000)};
    }

private:
    uint32_t wallElapsed() const { return now - wallOrigin + wallMillis; }
};

// A private folder holding one scene as scene1.txt, removed again on destruction.
class SceneFolder {
public:
    SceneFolder() = default;
    ~SceneFolder();
    SceneFolder(const SceneFolder&) = delete;
    SceneFolder& operator=(const SceneFolder&) = delete;

    bool create(const std::string& sceneBytes, std::string& error);
    // The folder with its trailing separator, as the game's programDir.
    const std::string& dir() const { return dir_; }

private:
    std::string dir_;
};

}   // namespace marshdash::scenetool
