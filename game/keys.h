#pragma once
// The key codes the game reads: Windows virtual-key codes in one byte, the
// value `lastKey` holds. The host maps its own key events onto these.

#include <cstdint>

namespace marshdash::key {

constexpr uint8_t NONE = 0x00;
constexpr uint8_t BACKSPACE = 0x08;
constexpr uint8_t TAB = 0x09;
constexpr uint8_t CLEAR = 0x0C;   // the keypad's 5 with Num Lock off
constexpr uint8_t RETURN = 0x0D;
constexpr uint8_t SHIFT = 0x10;
constexpr uint8_t CONTROL = 0x11;
constexpr uint8_t CAPS_LOCK = 0x14;
constexpr uint8_t SPACE = 0x20;
constexpr uint8_t PAGE_UP = 0x21;
constexpr uint8_t PAGE_DOWN = 0x22;
constexpr uint8_t END = 0x23;
constexpr uint8_t HOME = 0x24;
constexpr uint8_t PRINT = 0x2C;
constexpr uint8_t INSERT = 0x2D;
constexpr uint8_t DELETE = 0x2E;
constexpr uint8_t META = 0x5B;   // the left logo key
constexpr uint8_t MENU = 0x5D;   // the context-menu key
constexpr uint8_t NUM_LOCK = 0x90;
constexpr uint8_t SCROLL_LOCK = 0x91;

// The US layout's punctuation keys, named by their unshifted character.
constexpr uint8_t SEMICOLON = 0xBA;
constexpr uint8_t EQUALS = 0xBB;
constexpr uint8_t COMMA = 0xBC;
constexpr uint8_t MINUS = 0xBD;
constexpr uint8_t PERIOD = 0xBE;
constexpr uint8_t SLASH = 0xBF;
constexpr uint8_t BACKQUOTE = 0xC0;
constexpr uint8_t BRACKET_LEFT = 0xDB;
constexpr uint8_t BACKSLASH = 0xDC;
constexpr uint8_t BRACKET_RIGHT = 0xDD;
constexpr uint8_t QUOTE = 0xDE;

// A key the host has no code for; the game takes it as a key like any
// other that neither starts nor moves.
constexpr uint8_t UNKNOWN = 0xFF;

// Keys the window takes for itself while a game is in progress.
constexpr uint8_t PAUSE = 0x13;
constexpr uint8_t ESCAPE = 0x1B;
constexpr uint8_t LETTER_P = 0x50;
// A pad's Start button: pauses and resumes a game, starts one outside it.
constexpr uint8_t PLAY = 0xFA;

// The hop keys.
constexpr uint8_t LEFT = 0x25;
constexpr uint8_t UP = 0x26;
constexpr uint8_t RIGHT = 0x27;
constexpr uint8_t DOWN = 0x28;

constexpr uint8_t DIGIT_0 = 0x30;   // 0x30..0x39: the digit keys 0..9
constexpr uint8_t LETTER_A = 0x41;   // 0x41..0x5A: the letter keys A..Z
constexpr uint8_t LETTER_Z = 0x5A;
constexpr uint8_t NUMPAD_0 = 0x60;   // 0x60..0x69: the keypad's digits 0..9
constexpr uint8_t NUMPAD_MULTIPLY = 0x6A;
constexpr uint8_t NUMPAD_ADD = 0x6B;
constexpr uint8_t NUMPAD_SEPARATOR = 0x6C;
constexpr uint8_t NUMPAD_SUBTRACT = 0x6D;
constexpr uint8_t NUMPAD_DECIMAL = 0x6E;
constexpr uint8_t NUMPAD_DIVIDE = 0x6F;
constexpr uint8_t F1 = 0x70;   // 0x70..0x87: F1..F24
constexpr uint8_t F11 = 0x7A;
constexpr uint8_t F12 = 0x7B;

// The keys that start a game on the attract screen: Return, space, and the
// codes of the ASCII letters, 0x41..0x5A and 0x61..0x7A. As keys, 0x61..0x7A
// are the keypad's 1..9 and its six operator keys, and F1..F11; keypad 0
// (0x60), F12 (0x7B) and every code of 0x80 or above start nothing.
constexpr uint8_t START_LOWER_FIRST = NUMPAD_0 + 1;
constexpr uint8_t START_LOWER_LAST = F11;

constexpr bool isStartKey(uint8_t code) {
    return code == RETURN || code == SPACE || (code >= LETTER_A && code <= LETTER_Z) ||
           (code >= START_LOWER_FIRST && code <= START_LOWER_LAST);
}

// The arrow keys, which move the frog.
constexpr bool isMoveKey(uint8_t code) { return code >= LEFT && code <= DOWN; }

}   // namespace marshdash::key
