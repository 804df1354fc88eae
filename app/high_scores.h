#pragma once
// The ten best games: name, score, stage reached and date, best first, kept
// in the settings file's [HighScores] section as Name1, Score1, Stage1,
// Date1 through Name10 ... Date10.

#include <cstdint>
#include <string>
#include <vector>

namespace marshdash {

constexpr int HIGH_SCORE_PLACES = 10;
// The longest name kept, in characters.
constexpr int MAX_PLAYER_NAME = 24;

struct HighScoreEntry {
    std::string name;   // UTF-8
    int32_t score = 0;
    int32_t stage = 0;
    std::string date;   // YYYY-MM-DD

    bool operator==(const HighScoreEntry&) const = default;
};

// Best first, at most HIGH_SCORE_PLACES entries, every score above zero.
using HighScoreTable = std::vector<HighScoreEntry>;

// The table in `settingsPath`; entries without a score above zero are
// skipped, the rest ordered best first.
HighScoreTable loadHighScores(const std::string& settingsPath);

// Writes the whole table in one replace of the file; the places beyond its
// end are written empty. False when it could not be written.
bool saveHighScores(const std::string& settingsPath, const HighScoreTable& table);

// Where `score` would enter the table (0 is the top), or -1 when it does not
// make it. A score equal to one in the table goes below it.
int placeFor(const HighScoreTable& table, int32_t score);

// Puts the entry in its place, dropping the eleventh; its index or -1.
int enterScore(HighScoreTable& table, const HighScoreEntry& entry);

}   // namespace marshdash
