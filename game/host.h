#pragma once
// Everything the engine needs of the outside world.

#include <cstdint>

namespace marshdash {

struct LocalTime {
    int32_t dayOfMonth;
    int32_t second;
    int32_t millisecond;
};

class Host {
public:
    virtual ~Host() = default;
    virtual uint32_t tickCount() = 0;   // free-running millisecond clock
    virtual void playSound(const char* cueFile) = 0;   // bare file name, e.g. "hop.wav"
    virtual uint32_t calendarSeconds() = 0;   // seconds since the Unix epoch
    virtual uint32_t lastMessageCursorPos() = 0;   // x in the low 16 bits, y in the high 16
    virtual LocalTime localTime() = 0;
};

}   // namespace marshdash
