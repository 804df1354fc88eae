#pragma once
// A serial line's settings as termios holds them, and as text ("8N1",
// "rtscts"): shared by the serial link and the sign simulator.

#include <termios.h>

#include <cstdint>
#include <string>

#include "terminal/sign_config.h"

namespace marshdash {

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
