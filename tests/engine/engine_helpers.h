#pragma once
// What the engine tests share: the fake host, a folder of scene files, rows
// of the frame as text, and scene text.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/engine.h"
#include "tests/support/fake_host.h"
#include "tests/support/temp_dir.h"

namespace marshdash::test {

// A temporary folder to hold scene files.
struct SceneDir : TempDir {
    void writeScene(int stage, const std::string& bytes) const {
        write("scene" + std::to_string(stage) + ".txt", bytes);
    }

    // Points the game at this folder.
    void useFor(GameState& g) const {
        const std::string dir = programDir();
        std::memset(g.programDir, 0, sizeof g.programDir);
        std::memcpy(g.programDir, dir.data(), dir.size() < sizeof g.programDir ? dir.size() : 0);
    }
};

// The 20 visible bytes of a row.
inline std::string rowText(const GameState& g, int row) {
    return std::string(reinterpret_cast<const char*>(g.displayFrame.cells[row]), VISIBLE_COLUMNS);
}

// All 70 bytes of a row, the unseen columns included.
inline std::string fullRow(const GameState& g, int row) {
    return std::string(reinterpret_cast<const char*>(g.displayFrame.cells[row]), FRAME_STRIDE);
}

inline uint8_t cellAt(const GameState& g, int row, int col) { return g.displayFrame.cells[row][col]; }

// A row as clearDisplay leaves it: blanks, and a zero as the frame's very last byte.
inline std::string blankRow(int row) {
    std::string blank(FRAME_STRIDE, ' ');
    if (row == FRAME_ROWS - 1) blank.back() = '\0';
    return blank;
}

// A message laid over a blank row: what a row holds after a screen writes text from column 0.
inline std::string messageRow(const std::string& text) {
    std::string row(FRAME_STRIDE, ' ');
    row.replace(0, text.size(), text);
    return row;
}

// Six positional lines followed by settings, each line ended by LF.
inline std::string sceneText(const std::string& homeRow, const std::vector<std::string>& lanes,
                             const std::vector<std::string>& settings = {}, const std::string& title = "Test") {
    std::string s = title + "\n" + homeRow + "\n";
    for (const std::string& lane : lanes) s += lane + "\n";
    for (const std::string& line : settings) s += line + "\n";
    return s;
}

}   // namespace marshdash::test
