#pragma once
// The player's own keys: one or two keys for each of the game's actions,
// kept in the settings file's [Keys] section as Left, Right, Up, Down,
// Start and Pause, each one or two key names in the toolkit's portable key
// text separated by a comma (Up=W,Up; where a name is due a comma is the
// Comma key: Down=,,+ is Comma and Plus). A missing or unreadable line gives
// the action its default keys.

#include <QKeySequence>
#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <string>

#include "app/settings_keys.h"

namespace marshdash {

class ProfileText;

enum class Action : int { LEFT, RIGHT, UP, DOWN, START, PAUSE };
constexpr int ACTION_COUNT = 6;
constexpr int KEYS_PER_ACTION = 2;

struct ActionInfo {
    const SettingKey* setting;   // its line in [Keys], with its default keys
    const char* label;   // as the Keys dialog and How to Play name it
    uint8_t code;   // the key code the game receives for it
};

const ActionInfo& actionInfo(Action action);

struct KeyMap {
    // Qt key values; 0 for none. The first of each action is always set.
    std::array<std::array<int, KEYS_PER_ACTION>, ACTION_COUNT> keys;

    // The arrows, Return and Space, P and Pause: the keys the game has
    // always had, the [Keys] defaults.
    static KeyMap arrows();
    // The same with W, A, S and D first for the hops.
    static KeyMap wasdAndArrows();

    const std::array<int, KEYS_PER_ACTION>& of(Action a) const { return keys[static_cast<size_t>(a)]; }
    std::array<int, KEYS_PER_ACTION>& of(Action a) { return keys[static_cast<size_t>(a)]; }
    // The action `qtKey` is bound to, or -1.
    int actionOf(int qtKey) const;
    bool operator==(const KeyMap&) const = default;
};

// A key's name in the portable key text ("W", "Left", "Space").
QString keyName(int qtKey);
// The key a name stands for, or 0 when it is not one plain key.
int keyNamed(const QString& name);

// "W, Up": an action's keys for people to read.
QString keysText(const KeyMap& map, Action action);

KeyMap loadKeyMap(const std::string& settingsPath);
// The same from a file's text.
KeyMap readKeyMap(const ProfileText& file);
// Writes the whole [Keys] section in one replace of the file.
bool saveKeyMap(const std::string& settingsPath, const KeyMap& map);

// Why `qtKey` pressed with `modifiers` cannot be a game key: it, or the
// key with those modifiers, belongs to the menus or the window (F10, Alt,
// Esc, any of `menuKeys`, anything with Ctrl, Alt or Meta). Empty when it
// can.
QString refusalFor(int qtKey, Qt::KeyboardModifiers modifiers, const QList<QKeySequence>& menuKeys);

}   // namespace marshdash
