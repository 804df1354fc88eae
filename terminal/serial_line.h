#pragma once
// A serial line's settings as termios holds them, and as text ("8N1",
// "rtscts"): shared by the serial link and the sign simulator.

#include <termios.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "terminal/sign_config.h"

namespace marshdash {

// A rate a serial port can be set to, and termios's code for it.
struct BaudRate {
    int32_t baud;
    speed_t code;
};

// Every rate a serial port can be set to, slowest first: the one list the
// [SignN] reader, the Signs dialog, the link and the simulator all take.
inline constexpr BaudRate BAUD_TABLE[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

// The table's rates alone, in its order.
inline constexpr std::array<int32_t, std::size(BAUD_TABLE)> BAUD_RATES = [] {
    std::array<int32_t, std::size(BAUD_TABLE)> rates{};
    for (size_t i = 0; i < rates.size(); ++i) rates[i] = BAUD_TABLE[i].baud;
    return rates;
}();

// Whether a serial port can be set to this many bits per second.
bool serialBaudOffered(int32_t baud);

// Sets `tio` raw with the line's rate, character format and flow control;
// false for a rate no port offers.
bool applyLineSettings(const SerialLine& line, termios& tio);

// "8N1": data bits 5..8, parity N, E or O, stop bits 1 or 2 (either case).
bool parseLineFormat(const std::string& text, SerialLine& line);
std::string lineFormatText(const SerialLine& line);

// "none", "rtscts" or "xonxoff" (either case).
bool parseFlowControl(const std::string& text, FlowControl& flow);
const char* flowControlText(FlowControl flow);

}   // namespace marshdash
