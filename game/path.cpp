#include "game/path.h"

#include <cstdio>

#include "game/text.h"

namespace marshdash {

bool programDirPath(const char* programDir, const char* fileName, char (&path)[PATH_SIZE]) {
    if (boundedLength(programDir, PATH_SIZE) >= PATH_SIZE) return false;
    const int length = std::snprintf(path, sizeof path, "%s%s", programDir, fileName);
    return length >= 0 && length < PATH_SIZE;
}

}   // namespace marshdash
