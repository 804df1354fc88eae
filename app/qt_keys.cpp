#include "app/qt_keys.h"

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
    {Qt::Key_Backspace, key::BACKSPACE},
    {Qt::Key_Tab, key::TAB},
    {Qt::Key_Backtab, key::TAB},
    {Qt::Key_Clear, key::CLEAR},
    {Qt::Key_Return, key::RETURN},
    {Qt::Key_Enter, key::RETURN},
    {Qt::Key_Shift, key::SHIFT},
    {Qt::Key_Control, key::CONTROL},
    {Qt::Key_Pause, key::PAUSE},
    {Qt::Key_CapsLock, key::CAPS_LOCK},
    {Qt::Key_Escape, key::ESCAPE},
    {Qt::Key_Space, key::SPACE},
    {Qt::Key_PageUp, key::PAGE_UP},
    {Qt::Key_PageDown, key::PAGE_DOWN},
    {Qt::Key_End, key::END},
    {Qt::Key_Home, key::HOME},
    {Qt::Key_Left, key::LEFT},
    {Qt::Key_Up, key::UP},
    {Qt::Key_Right, key::RIGHT},
    {Qt::Key_Down, key::DOWN},
    {Qt::Key_Print, key::PRINT},
    {Qt::Key_Insert, key::INSERT},
    {Qt::Key_Delete, key::DELETE},
    {Qt::Key_Meta, key::META},
    {Qt::Key_Menu, key::MENU},
    {Qt::Key_NumLock, key::NUM_LOCK},
    {Qt::Key_ScrollLock, key::SCROLL_LOCK},
    // Shift + digit row
    {Qt::Key_ParenRight, key::DIGIT_0},
    {Qt::Key_Exclam, key::DIGIT_0 + 1},
    {Qt::Key_At, key::DIGIT_0 + 2},
    {Qt::Key_NumberSign, key::DIGIT_0 + 3},
    {Qt::Key_Dollar, key::DIGIT_0 + 4},
    {Qt::Key_Percent, key::DIGIT_0 + 5},
    {Qt::Key_AsciiCircum, key::DIGIT_0 + 6},
    {Qt::Key_Ampersand, key::DIGIT_0 + 7},
    {Qt::Key_Asterisk, key::DIGIT_0 + 8},
    {Qt::Key_ParenLeft, key::DIGIT_0 + 9},
    // US punctuation
    {Qt::Key_Semicolon, key::SEMICOLON},
    {Qt::Key_Colon, key::SEMICOLON},
    {Qt::Key_Equal, key::EQUALS},
    {Qt::Key_Plus, key::EQUALS},
    {Qt::Key_Comma, key::COMMA},
    {Qt::Key_Less, key::COMMA},
    {Qt::Key_Minus, key::MINUS},
    {Qt::Key_Underscore, key::MINUS},
    {Qt::Key_Period, key::PERIOD},
    {Qt::Key_Greater, key::PERIOD},
    {Qt::Key_Slash, key::SLASH},
    {Qt::Key_Question, key::SLASH},
    {Qt::Key_QuoteLeft, key::BACKQUOTE},
    {Qt::Key_AsciiTilde, key::BACKQUOTE},
    {Qt::Key_BracketLeft, key::BRACKET_LEFT},
    {Qt::Key_BraceLeft, key::BRACKET_LEFT},
    {Qt::Key_Backslash, key::BACKSLASH},
    {Qt::Key_Bar, key::BACKSLASH},
    {Qt::Key_BracketRight, key::BRACKET_RIGHT},
    {Qt::Key_BraceRight, key::BRACKET_RIGHT},
    {Qt::Key_Apostrophe, key::QUOTE},
    {Qt::Key_QuoteDbl, key::QUOTE},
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
    return code >= 0 ? code : key::UNKNOWN;
}

int gameKeyCode(const KeyMap& map, int qtKey, Qt::KeyboardModifiers modifiers) {
    const int code = virtualKeyCode(qtKey, modifiers);
    if (code == MENU_KEY) return code;
    if (!(modifiers & (Qt::ControlModifier | Qt::MetaModifier))) {
        const int action = map.actionOf(qtKey);
        if (action >= 0) return actionInfo(static_cast<Action>(action)).code;
    }
    for (int a = 0; a < ACTION_COUNT; ++a) {
        if (code == actionInfo(static_cast<Action>(a)).code) return key::UNKNOWN;
    }
    return code;
}

}   // namespace marshdash
