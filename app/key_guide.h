#pragma once
// Every key and shortcut the game answers to, for How to Play: the
// player's keys for the game's actions, the window's own keys, and each
// menu command's shortcut read from the menus themselves.

#include <QString>
#include <vector>

#include "app/key_map.h"

class QMenuBar;

namespace marshdash {

struct KeyGuideRow {
    QString keys;   // "W, Up"
    QString what;   // "Hop up"; a menu command as "File > New"
};

// The rows for `map` and the commands of `menus` (none when null).
std::vector<KeyGuideRow> keyGuide(const KeyMap& map, const QMenuBar* menus);

}   // namespace marshdash
