#pragma once
// The ten best games: name, score, stage reached and date, best first, kept
// in the settings file's [HighScores] section as Name1, Score1, Stage1,
// Date1 through Name10 ... Date10.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace marshdash {

class ProfileText;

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
// The same from a file's text.
HighScoreTable readHighScores(const ProfileText& file);

// Writes the whole table in one replace of the file; the places beyond its
// end are written empty. False when it could not be written.
bool saveHighScores(const std::string& settingsPath, const HighScoreTable& table);

// Where `score` would enter the table (0 is the top), or -1 when it does not
// make it. A score equal to one in the table goes below it.
// One change a game makes to the scores: a finished game's high score and
// its entry, or a new name for an entry entered before.
struct ScoreChange {
    int32_t highScore = 0;   // [GameInfo] HighScore becomes at least this
    std::optional<HighScoreEntry> entry;   // entered where it belongs, when it makes the table
    std::optional<HighScoreEntry> renamed;   // the entry as entered, renamed to `name`
    std::string name;

    static ScoreChange finished(int32_t highScore, std::optional<HighScoreEntry> entry);
    static ScoreChange rename(HighScoreEntry entered, std::string name);
};

// What became of a change: the place of its entry in the table as saved
// (-1: not in it), and the high score saved.
struct ScoreOutcome {
    int place = -1;
    int32_t highScore = 0;
};

// Makes the changes, in order, to HighScore and the table as the file holds
// them at this moment (another game's saves since this one started stay),
// and writes what changed, both in one replace of the file. Nothing is
// written when nothing changed. False when it could not be written; the
// outcomes then say what would have been saved.
bool saveScoreChanges(const std::string& settingsPath, const std::vector<ScoreChange>& changes,
                      std::vector<ScoreOutcome>& outcomes);

int placeFor(const HighScoreTable& table, int32_t score);

// Puts the entry in its place, dropping the eleventh; its index or -1.
int enterScore(HighScoreTable& table, const HighScoreEntry& entry);

}   // namespace marshdash
