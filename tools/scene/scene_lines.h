#pragma once
// A scene file split into the lines the game reads, with the rules the game
// reads them by: CR LF is one LF, 0x1A ends the file, and every line has a
// read limit past which its rest becomes the next line.

#include <cstdint>
#include <string>
#include <vector>

#include "game/scene.h"

namespace marshdash::scenetool {

constexpr int POSITIONAL_LINES = 6;   // title, home row, four lanes

struct SceneLine {
    std::string text;       // the bytes as read, line end included when it fits
    int physicalLine = 0;   // 1-based line of the file where this read began
    bool hasLineEnd = false;
    bool cut = false;       // stopped by the read limit before its line end
    int limit = 0;
};

struct SceneLines {
    std::vector<SceneLine> lines;   // positional lines first, then one per setting line
};

// Splits raw file bytes into lines. Positional lines that the file lacks
// are absent from the result (so lines.size() may be below six).
SceneLines splitScene(const std::string& bytes);

// The text the game keeps of a line: everything before its first zero byte.
std::string storedText(const SceneLine& line);

// Reads a whole file; false when it cannot be opened or read.
bool readFileBytes(const std::string& path, std::string& bytes, std::string& error);

}  // namespace marshdash::scenetool
