#pragma once
// Test doubles for the engine: a host with a hand-set clock that records the
// sounds asked for, and a temporary directory to hold scene files.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/engine.h"

namespace marshdash::test {

class FakeHost : public Host {
public:
    uint32_t clock = 0;
    uint32_t stepPerRead = 0;   // added to the clock after every reading
    int clockReads = 0;
    std::vector<std::string> sounds;
    uint32_t calendar = 1'700'000'000;
    uint32_t cursor = 0x00640032;
    LocalTime local{22, 30, 500};

    uint32_t tickCount() override {
        ++clockReads;
        const uint32_t value = clock;
        clock += stepPerRead;
        return value;
    }
    void playSound(const char* cueFile) override { sounds.emplace_back(cueFile); }
    uint32_t calendarSeconds() override { return calendar; }
    uint32_t lastMessageCursorPos() override { return cursor; }
    LocalTime localTime() override { return local; }
};

// A fresh directory under the system's temporary directory, removed again
// with everything in it.
class SceneDir {
public:
    SceneDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "marshdash-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
        path_ = pattern;
    }
    ~SceneDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    SceneDir(const SceneDir&) = delete;
    SceneDir& operator=(const SceneDir&) = delete;

    const std::string& path() const { return path_; }

    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream out(path_ + "/" + name, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    void writeScene(int stage, const std::string& bytes) const {
        write("scene" + std::to_string(stage) + ".txt", bytes);
    }
    void remove(const std::string& name) const { std::filesystem::remove(path_ + "/" + name); }

    // Points the game at this directory.
    void useFor(GameState& g) const {
        const std::string dir = path_ + "/";
        std::memset(g.programDir, 0, sizeof g.programDir);
        std::memcpy(g.programDir, dir.data(), dir.size() < sizeof g.programDir ? dir.size() : 0);
    }

private:
    std::string path_;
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

}  // namespace marshdash::test
