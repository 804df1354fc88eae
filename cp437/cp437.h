#pragma once
// Code page 437 to Unicode, for showing frame bytes on UTF-8 terminals
// and in fonts that lack the console glyphs.

#include <cstdint>

namespace marshdash {

// The Unicode code point of the glyph for a cell byte. Every byte has one:
// 0x00..0x1F and 0x7F map to their graphic glyphs, never to control codes.
char32_t cp437ToUnicode(uint8_t byte);

// The same glyph as a zero-terminated UTF-8 string (1 to 3 bytes).
const char* cp437ToUtf8(uint8_t byte);

}   // namespace marshdash
