#include "app/keys.h"

#include <iterator>

#include "app/key_map.h"
#include "game/keys.h"

namespace marshdash {

namespace {

struct KeyCode {
    int qtKey;
    int code;
};

// Keys whose code does not follow from a range. Shifted US punctuation and
// shifted digits give the code of their unshifted key.
constexpr KeyCode KEY_TABLE[] = {
    {Qt::Key_Backspace, 0x08},
    {Qt::Key_Tab, 0x09},
    {Qt::Key_Backtab, 0x09},
    {Qt::Key_Clear, 0x0C},
    {Qt::Key_Return, key::RETURN},
    {Qt::Key_Enter, key::RETURN},
    {Qt::Key_Shift, 0x10},
    {Qt::Key_Control, 0x11},
    {Qt::Key_Pause, key::PAUSE},
    {Qt::Key_CapsLock, 0x14},
    {Qt::Key_Escape, key::ESCAPE},
    {Qt::Key_Space, key::SPACE},
    {Qt::Key_PageUp, 0x21},
    {Qt::Key_PageDown, 0x22},
    {Qt::Key_End, 0x23},
    {Qt::Key_Home, 0x24},
    {Qt::Key_Left, key::LEFT},
    {Qt::Key_Up, key::UP},
    {Qt::Key_Right, key::RIGHT},
    {Qt::Key_Down, key::DOWN},
    {Qt::Key_Print, 0x2C},
    {Qt::Key_Insert, 0x2D},
    {Qt::Key_Delete, 0x2E},
    {Qt::Key_Meta, 0x5B},
    {Qt::Key_Menu, 0x5D},
    {Qt::Key_NumLock, 0x90},
    {Qt::Key_ScrollLock, 0x91},
    // Shift + digit row
    {Qt::Key_ParenRight, 0x30},
    {Qt::Key_Exclam, 0x31},
    {Qt::Key_At, 0x32},
    {Qt::Key_NumberSign, 0x33},
    {Qt::Key_Dollar, 0x34},
    {Qt::Key_Percent, 0x35},
    {Qt::Key_AsciiCircum, 0x36},
    {Qt::Key_Ampersand, 0x37},
    {Qt::Key_Asterisk, 0x38},
    {Qt::Key_ParenLeft, 0x39},
    // US punctuation
    {Qt::Key_Semicolon, 0xBA},
    {Qt::Key_Colon, 0xBA},
    {Qt::Key_Equal, 0xBB},
    {Qt::Key_Plus, 0xBB},
    {Qt::Key_Comma, 0xBC},
    {Qt::Key_Less, 0xBC},
    {Qt::Key_Minus, 0xBD},
    {Qt::Key_Underscore, 0xBD},
    {Qt::Key_Period, 0xBE},
    {Qt::Key_Greater, 0xBE},
    {Qt::Key_Slash, 0xBF},
    {Qt::Key_Question, 0xBF},
    {Qt::Key_QuoteLeft, 0xC0},
    {Qt::Key_AsciiTilde, 0xC0},
    {Qt::Key_BracketLeft, 0xDB},
    {Qt::Key_BraceLeft, 0xDB},
    {Qt::Key_Backslash, 0xDC},
    {Qt::Key_Bar, 0xDC},
    {Qt::Key_BracketRight, 0xDD},
    {Qt::Key_BraceRight, 0xDD},
    {Qt::Key_Apostrophe, 0xDE},
    {Qt::Key_QuoteDbl, 0xDE},
};

// The keypad's digits and operators, when Qt flags the key as a keypad key.
constexpr KeyCode KEYPAD_TABLE[] = {
    {Qt::Key_Asterisk, key::NUMPAD_MULTIPLY}, {Qt::Key_Plus, key::NUMPAD_ADD},
    {Qt::Key_Comma, key::NUMPAD_SEPARATOR},   {Qt::Key_Minus, key::NUMPAD_SUBTRACT},
    {Qt::Key_Period, key::NUMPAD_DECIMAL},    {Qt::Key_Slash, key::NUMPAD_DIVIDE},
};

int lookUp(const KeyCode* first, const KeyCode* last, int qtKey) {
    for (const KeyCode* k = first; k != last; ++k) {
        if (k->qtKey == qtKey) return k->code;
    }
    return -2;
}

}   // namespace

int virtualKeyCode(int qtKey, Qt::KeyboardModifiers modifiers) {
    if (qtKey == Qt::Key_Alt || qtKey == Qt::Key_AltGr || qtKey == Qt::Key_F10 || (modifiers & Qt::AltModifier)) {
        return MENU_KEY;
    }
    if (modifiers & Qt::KeypadModifier) {
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return key::NUMPAD_0 + (qtKey - Qt::Key_0);
        int code = lookUp(std::begin(KEYPAD_TABLE), std::end(KEYPAD_TABLE), qtKey);
        if (code >= 0) return code;
    }
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return key::LETTER_A + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return key::DIGIT_0 + (qtKey - Qt::Key_0);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return key::F1 + (qtKey - Qt::Key_F1);
    int code = lookUp(std::begin(KEY_TABLE), std::end(KEY_TABLE), qtKey);
    return code >= 0 ? code : UNKNOWN_KEY;
}

int gameKeyCode(const KeyMap& map, int qtKey, Qt::KeyboardModifiers modifiers) {
    const int code = virtualKeyCode(qtKey, modifiers);
    if (code == MENU_KEY) return code;
    if (!(modifiers & (Qt::ControlModifier | Qt::MetaModifier))) {
        const int action = map.actionOf(qtKey);
        if (action >= 0) return actionInfo(static_cast<Action>(action)).code;
    }
    for (int a = 0; a < ACTION_COUNT; ++a) {
        if (code == actionInfo(static_cast<Action>(a)).code) return UNKNOWN_KEY;
    }
    return code;
}

}   // namespace marshdash
