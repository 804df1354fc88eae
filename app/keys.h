#pragma once
// Qt key events as Windows virtual-key codes, the codes the game reads.

#include <Qt>

namespace marshdash {

// The key belongs to the menu (Alt, anything with Alt held, F10).
constexpr int MENU_KEY = -1;
// A key the table does not know; still counts as "any key".
constexpr int UNKNOWN_KEY = 0xFF;

// The virtual-key code (0..255) for a key press, or MENU_KEY.
int virtualKeyCode(int qtKey, Qt::KeyboardModifiers modifiers);

}   // namespace marshdash
