#pragma once
// Qt key events as the game's key codes (game/keys.h).

#include <Qt>

namespace marshdash {

// The key belongs to the menu (Alt, anything with Alt held, F10): no code,
// it never reaches the game.
constexpr int MENU_KEY = -1;

// The key code (0..255) for a key press: key::UNKNOWN for a key the table
// does not know, which still counts as "any key"; or MENU_KEY.
int virtualKeyCode(int qtKey, Qt::KeyboardModifiers modifiers);

struct KeyMap;

// The code the game receives for a key press with the player's keys: an
// action's code for a key bound to it; key::UNKNOWN for a key whose own
// code is an action's but which is not bound to it (the arrows when the
// hops are on other keys); otherwise virtualKeyCode.
int gameKeyCode(const KeyMap& map, int qtKey, Qt::KeyboardModifiers modifiers);

}   // namespace marshdash
