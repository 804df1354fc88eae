#pragma once
// A scene with every hazard at once: moving lanes with divers, crocodile
// heads, vanishing and diving shades and fly cells; flies in every lane; a
// long time limit so the remaining time is shown throughout. The frog starts
// on the still bottom lane. The engine benchmarks and the allocation test
// tick it, with a host that allocates nothing itself.

#include "game/host.h"

namespace marshdash::test {

// The clock is moved by hand; sounds are only counted.
class CountingHost : public Host {
public:
    uint32_t clock = 100000;
    int sounds = 0;
    uint32_t tickCount() override { return clock; }
    void playSound(const char*) override { ++sounds; }
    uint32_t calendarSeconds() override { return 1'700'000'000; }
    uint32_t lastMessageCursorPos() override { return 0x00C80190; }
    LocalTime localTime() override { return LocalTime{22, 17, 345}; }
};

inline const char* const BUSY_SCENE =
    "Busy\n"
    "0^000^000^000^000^00\n"
    "\xAE\xB2\xB2\xB2\x38\x38  \xAF\xB1\xB1\xB0   \xB2\xB2\xB2  8888   \xAE\xAF\xB1\xB1\n"
    "  \xB1\xB1\xB1\xB1   \xB2\xB2\xB2\xB2\xB2   8888   \xAE\xAE  \xB0\xB0\xB0   \n"
    "\xAF\xB2\xB2  \xB1\xB1\xB1\xB1\xB1   888  \xAE\xB2\xB2\xB2   \xB0\xB0    \n"
    "\xB2\xB2\xB2\x30\x30\x30\x30\x30\x30\x30\x30\x30\x30\x30\x30\x30\x30\x30\x30\x30\x30\x30\x30\n"
    "TIME: 2000000\n"
    "HOMES: 5\n"
    "FROG-X: 5\n"
    "FLY-BONUS: 50\n"
    "LINE: 1\nSPEED: 250\nCROC-EAT: 5000\nCROC-ABOVE: 7000\nCROC-DIVE: 3000\nFLY-APPEAR: 12000\n"
    "LINE: 2\nSPEED: -300\nCROC-EAT: 6000\nCROC-ABOVE: 9000\nCROC-DIVE: 4000\nFLY-APPEAR: 15000\n"
    "LINE: 3\nSPEED: 180\nCROC-EAT: 4000\nCROC-ABOVE: 5000\nCROC-DIVE: 2000\nFLY-APPEAR: 10000\n"
    "LINE: 4\nSPEED: 0\nFLY-APPEAR: 9000\n";

}   // namespace marshdash::test
