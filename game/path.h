#pragma once
// Paths of the files that lie next to the program.

#include "game/state.h"

namespace marshdash {

// programDir followed by fileName, in `path`. False when programDir has no
// zero byte within its PATH_SIZE bytes or the whole path would not fit in
// PATH_SIZE - 1 characters: such a path is never cut short and opened.
bool programDirPath(const char* programDir, const char* fileName, char (&path)[PATH_SIZE]);

}   // namespace marshdash
