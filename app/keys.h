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

struct KeyMap;

// The code the game receives for a key press with the player's keys: an
// action's code for a key bound to it; UNKNOWN_KEY for a key whose own
// code is an action's but which is not bound to it (the arrows when the
// hops are on other keys); otherwise virtualKeyCode.
int gameKeyCode(const KeyMap& map, int qtKey, Qt::KeyboardModifiers modifiers);

}   // namespace marshdash
