#include "app/qt_keys.h"

#include <gtest/gtest.h>

#include "game/keys.h"

using marshdash::MENU_KEY;
using marshdash::virtualKeyCode;

namespace {

struct KeyCase {
    int qtKey;
    Qt::KeyboardModifiers modifiers;
    int code;
};

constexpr Qt::KeyboardModifiers NONE = Qt::NoModifier;
constexpr Qt::KeyboardModifiers SHIFT = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers CTRL = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers PAD = Qt::KeypadModifier;

const KeyCase KEY_CASES[] = {
    {Qt::Key_Left, NONE, 0x25},
    {Qt::Key_Up, NONE, 0x26},
    {Qt::Key_Right, NONE, 0x27},
    {Qt::Key_Down, NONE, 0x28},
    {Qt::Key_Up, PAD, 0x26},
    {Qt::Key_Return, NONE, 0x0D},
    {Qt::Key_Enter, PAD, 0x0D},
    {Qt::Key_Space, NONE, 0x20},
    {Qt::Key_A, NONE, 0x41},
    {Qt::Key_A, SHIFT, 0x41},
    {Qt::Key_Z, NONE, 0x5A},
    {Qt::Key_N, CTRL, 0x4E},
    {Qt::Key_0, NONE, 0x30},
    {Qt::Key_9, NONE, 0x39},
    {Qt::Key_Exclam, SHIFT, 0x31},
    {Qt::Key_ParenRight, SHIFT, 0x30},
    {Qt::Key_0, PAD, 0x60},
    {Qt::Key_9, PAD, 0x69},
    {Qt::Key_Asterisk, PAD, 0x6A},
    {Qt::Key_Plus, PAD, 0x6B},
    {Qt::Key_Minus, PAD, 0x6D},
    {Qt::Key_Period, PAD, 0x6E},
    {Qt::Key_Slash, PAD, 0x6F},
    {Qt::Key_F1, NONE, 0x70},
    {Qt::Key_F9, NONE, 0x78},
    {Qt::Key_F11, NONE, 0x7A},
    {Qt::Key_F24, NONE, 0x87},
    {Qt::Key_Escape, NONE, 0x1B},
    {Qt::Key_Tab, NONE, 0x09},
    {Qt::Key_Backtab, SHIFT, 0x09},
    {Qt::Key_Backspace, NONE, 0x08},
    {Qt::Key_Shift, SHIFT, 0x10},
    {Qt::Key_Control, CTRL, 0x11},
    {Qt::Key_Pause, NONE, 0x13},
    {Qt::Key_CapsLock, NONE, 0x14},
    {Qt::Key_PageUp, NONE, 0x21},
    {Qt::Key_PageDown, NONE, 0x22},
    {Qt::Key_End, NONE, 0x23},
    {Qt::Key_Home, NONE, 0x24},
    {Qt::Key_Insert, NONE, 0x2D},
    {Qt::Key_Delete, NONE, 0x2E},
    {Qt::Key_Clear, NONE, 0x0C},
    {Qt::Key_Print, NONE, 0x2C},
    {Qt::Key_Meta, NONE, 0x5B},
    {Qt::Key_Menu, NONE, 0x5D},
    {Qt::Key_Comma, PAD, 0x6C},
    {Qt::Key_NumLock, NONE, 0x90},
    {Qt::Key_ScrollLock, NONE, 0x91},
    {Qt::Key_Semicolon, NONE, 0xBA},
    {Qt::Key_Colon, SHIFT, 0xBA},
    {Qt::Key_Equal, NONE, 0xBB},
    {Qt::Key_Plus, SHIFT, 0xBB},
    {Qt::Key_Comma, NONE, 0xBC},
    {Qt::Key_Less, SHIFT, 0xBC},
    {Qt::Key_Minus, NONE, 0xBD},
    {Qt::Key_Underscore, SHIFT, 0xBD},
    {Qt::Key_Period, NONE, 0xBE},
    {Qt::Key_Greater, SHIFT, 0xBE},
    {Qt::Key_Slash, NONE, 0xBF},
    {Qt::Key_Question, SHIFT, 0xBF},
    {Qt::Key_QuoteLeft, NONE, 0xC0},
    {Qt::Key_AsciiTilde, SHIFT, 0xC0},
    {Qt::Key_BracketLeft, NONE, 0xDB},
    {Qt::Key_BraceLeft, SHIFT, 0xDB},
    {Qt::Key_Backslash, NONE, 0xDC},
    {Qt::Key_Bar, SHIFT, 0xDC},
    {Qt::Key_BracketRight, NONE, 0xDD},
    {Qt::Key_BraceRight, SHIFT, 0xDD},
    {Qt::Key_Apostrophe, NONE, 0xDE},
    {Qt::Key_QuoteDbl, SHIFT, 0xDE},
    // Not in the table: still a key press.
    {Qt::Key_VolumeUp, NONE, marshdash::key::UNKNOWN},
    {Qt::Key_Eacute, NONE, marshdash::key::UNKNOWN},
    // The menu's keys.
    {Qt::Key_Alt, Qt::AltModifier, MENU_KEY},
    {Qt::Key_F, Qt::AltModifier, MENU_KEY},
    {Qt::Key_Up, Qt::AltModifier, MENU_KEY},
    {Qt::Key_F10, NONE, MENU_KEY},
    {Qt::Key_F10, SHIFT, MENU_KEY},
};

TEST(KeyTable, QtKeysGiveVirtualKeyCodes) {
    for (const KeyCase& k : KEY_CASES) {
        EXPECT_EQ(virtualKeyCode(k.qtKey, k.modifiers), k.code)
            << "Qt key 0x" << std::hex << k.qtKey << " modifiers 0x" << k.modifiers.toInt();
    }
}

}   // namespace
