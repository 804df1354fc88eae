#pragma once
// The player's name: the one offered to start with, and the rules a name
// for the high-score table follows.

#include <QString>

namespace marshdash {

// The user's login name, or "Player" when there is none.
QString loginName();

// A name fit for the table: spaces collapsed and trimmed, control
// characters dropped, at most MAX_PLAYER_NAME characters; `fallback` when
// nothing is left.
QString cleanName(const QString& typed, const QString& fallback);

}   // namespace marshdash
