#pragma once
// What the engine tests share: the fake host, a folder of scene files, rows
// of the frame as text, scene text, and the game record field by field.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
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

// One field of the game record: its name, where it lies, its size.
struct GameField {
    const char* name;
    size_t offset;
    size_t size;
};

#define MARSHDASH_GAME_FIELD(field) \
    GameField { #field, offsetof(GameState, field), sizeof(GameState::field) }
// Every field of GameState, in the record's order.
inline constexpr GameField GAME_FIELDS[] = {
    MARSHDASH_GAME_FIELD(programDir),  MARSHDASH_GAME_FIELD(lastKey),     MARSHDASH_GAME_FIELD(displayFrame),
    MARSHDASH_GAME_FIELD(gameMode),    MARSHDASH_GAME_FIELD(score),       MARSHDASH_GAME_FIELD(pendingPoints),
    MARSHDASH_GAME_FIELD(highScore),   MARSHDASH_GAME_FIELD(stage),       MARSHDASH_GAME_FIELD(lives),
    MARSHDASH_GAME_FIELD(homesFilled), MARSHDASH_GAME_FIELD(homeColumns), MARSHDASH_GAME_FIELD(sceneTitle),
    MARSHDASH_GAME_FIELD(homeRowText), MARSHDASH_GAME_FIELD(laneText),    MARSHDASH_GAME_FIELD(lanes),
    MARSHDASH_GAME_FIELD(frogX),       MARSHDASH_GAME_FIELD(frogY),       MARSHDASH_GAME_FIELD(frogState),
    MARSHDASH_GAME_FIELD(homesNeeded), MARSHDASH_GAME_FIELD(timeLimit),   MARSHDASH_GAME_FIELD(bonusCol),
    MARSHDASH_GAME_FIELD(bonusRow),    MARSHDASH_GAME_FIELD(bonusTicks),  MARSHDASH_GAME_FIELD(flyBonus),
    MARSHDASH_GAME_FIELD(flySeed),     MARSHDASH_GAME_FIELD(sceneLoaded), MARSHDASH_GAME_FIELD(sceneStartTick),
    MARSHDASH_GAME_FIELD(stateTick),
};
#undef MARSHDASH_GAME_FIELD

// The scene block runs from sceneTitle through sceneLoaded.
inline bool inSceneBlock(const GameField& f) {
    return f.offset >= offsetof(GameState, sceneTitle) && f.offset <= offsetof(GameState, sceneLoaded);
}

// A game whose every byte is set and none zero: byte i holds i % 251 + 1, so
// each field holds a value of its own.
inline GameState everyFieldSet() {
    GameState g;
    auto* bytes = reinterpret_cast<unsigned char*>(&g);
    for (size_t i = 0; i < sizeof g; ++i) bytes[i] = static_cast<unsigned char>(i % 251 + 1);
    return g;
}

// `after` has the scene block empty and every other field as in `before`,
// but those named in `changed`, which the caller checks.
inline void expectSceneEmptiedAndTheRestKept(const GameState& before, const GameState& after,
                                             const std::vector<std::string_view>& changed = {}) {
    const auto* was = reinterpret_cast<const unsigned char*>(&before);
    const auto* now = reinterpret_cast<const unsigned char*>(&after);
    for (const GameField& f : GAME_FIELDS) {
        if (inSceneBlock(f)) {
            EXPECT_TRUE(std::all_of(now + f.offset, now + f.offset + f.size, [](unsigned char b) { return b == 0; }))
                << f.name << " is not emptied";
        } else if (std::find(changed.begin(), changed.end(), f.name) == changed.end()) {
            EXPECT_EQ(std::memcmp(was + f.offset, now + f.offset, f.size), 0) << f.name << " changed";
        }
    }
}

}   // namespace marshdash::test
