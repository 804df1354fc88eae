#pragma once
// A host with a hand-set clock that records the sounds asked for. Include it
// from a target that links the game's headers.

#include <cstdint>
#include <string>
#include <vector>

#include "game/host.h"

namespace marshdash::test {

class FakeHost : public Host {
public:
    uint32_t clock = 0;
    uint32_t stepPerRead = 0;   // added to the clock after every reading
    int clockReads = 0;
    std::vector<std::string> sounds;
    uint32_t calendar = 1'700'000'000;
    uint32_t cursor = 0x00640032;
    LocalTime local{22, 30, 500};

    uint32_t tickCount() override {
        ++clockReads;
        const uint32_t value = clock;
        clock += stepPerRead;
        return value;
    }
    void playSound(const char* cueFile) override { sounds.emplace_back(cueFile); }
    uint32_t calendarSeconds() override { return calendar; }
    uint32_t lastMessageCursorPos() override { return cursor; }
    LocalTime localTime() override { return local; }
};

}   // namespace marshdash::test
