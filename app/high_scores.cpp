#include "app/high_scores.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

#include "app/profile.h"
#include "app/settings_keys.h"

namespace marshdash {

namespace {

const char* const SECTION = setting::BEST_SCORE.section;

std::string keyOf(const SettingKey& field, int place) { return field.name + std::to_string(place + 1); }

// As a read into the game's 256-byte buffer gives it.
std::string readText(const ProfileText& file, const std::string& key) {
    return file.string(SECTION, key, "").substr(0, 255);
}

// A plain decimal number of 1..2^31-1, or 0.
int32_t readCount(const ProfileText& file, const std::string& key) {
    const std::string text = readText(file, key);
    if (text.empty() || text.size() > 10) return 0;
    int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + (c - '0');
    }
    return value > INT32_MAX ? 0 : static_cast<int32_t>(value);
}

// The table's keys, every place written, the places beyond its end empty.
std::vector<ProfileChange> tableChanges(const HighScoreTable& table) {
    std::vector<ProfileChange> changes;
    for (int place = 0; place < HIGH_SCORE_PLACES; ++place) {
        const bool filled = place < static_cast<int>(table.size());
        const HighScoreEntry empty;
        const HighScoreEntry& entry = filled ? table[static_cast<size_t>(place)] : empty;
        changes.push_back(ProfileChange::setKey(SECTION, keyOf(setting::BEST_NAME, place), entry.name));
        changes.push_back(ProfileChange::setKey(SECTION, keyOf(setting::BEST_SCORE, place),
                                                filled ? std::to_string(entry.score) : ""));
        changes.push_back(ProfileChange::setKey(SECTION, keyOf(setting::BEST_STAGE, place),
                                                filled ? std::to_string(entry.stage) : ""));
        changes.push_back(ProfileChange::setKey(SECTION, keyOf(setting::BEST_DATE, place), entry.date));
    }
    return changes;
}

int32_t readHighScore(const ProfileText& file) {
    return static_cast<int32_t>(
        file.number(setting::HIGH_SCORE.section, setting::HIGH_SCORE.name, setting::HIGH_SCORE.number));
}

}   // namespace

HighScoreTable readHighScores(const ProfileText& file) {
    HighScoreTable table;
    for (int place = 0; place < HIGH_SCORE_PLACES; ++place) {
        HighScoreEntry entry;
        entry.score = readCount(file, keyOf(setting::BEST_SCORE, place));
        if (entry.score <= 0) continue;
        entry.name = readText(file, keyOf(setting::BEST_NAME, place)).substr(0, MAX_PLAYER_NAME * 4);
        entry.stage = readCount(file, keyOf(setting::BEST_STAGE, place));
        entry.date = readText(file, keyOf(setting::BEST_DATE, place)).substr(0, 10);
        table.push_back(std::move(entry));
    }
    std::stable_sort(table.begin(), table.end(), [](const auto& a, const auto& b) { return a.score > b.score; });
    return table;
}

HighScoreTable loadHighScores(const std::string& settingsPath) {
    if (settingsPath.empty()) return {};
    return readHighScores(ProfileText::read(settingsPath.c_str()));
}

bool saveHighScores(const std::string& settingsPath, const HighScoreTable& table) {
    return !settingsPath.empty() && writeProfileChanges(tableChanges(table), settingsPath.c_str());
}

ScoreChange ScoreChange::finished(int32_t highScore, std::optional<HighScoreEntry> entry) {
    ScoreChange change;
    change.highScore = highScore;
    change.entry = std::move(entry);
    return change;
}

ScoreChange ScoreChange::rename(HighScoreEntry entered, std::string name) {
    ScoreChange change;
    change.renamed = std::move(entered);
    change.name = std::move(name);
    return change;
}

bool saveScoreChanges(const std::string& settingsPath, const std::vector<ScoreChange>& changes,
                      std::vector<ScoreOutcome>& outcomes) {
    outcomes.assign(changes.size(), ScoreOutcome{});
    if (settingsPath.empty()) return false;
    return updateProfile(settingsPath.c_str(), [&](const ProfileText& now, std::vector<ProfileChange>& out) {
        const int32_t fileHighScore = readHighScore(now);
        const HighScoreTable fileTable = readHighScores(now);
        int32_t highScore = fileHighScore;
        HighScoreTable table = fileTable;
        for (size_t i = 0; i < changes.size(); ++i) {
            const ScoreChange& change = changes[i];
            highScore = std::max(highScore, change.highScore);
            if (change.entry) {
                outcomes[i].place = enterScore(table, *change.entry);
                // A later change's entry may push this one down or out.
                for (size_t j = 0; j < i; ++j) {
                    if (outcomes[j].place >= outcomes[i].place && outcomes[i].place >= 0) ++outcomes[j].place;
                    if (outcomes[j].place >= HIGH_SCORE_PLACES) outcomes[j].place = -1;
                }
            }
            if (change.renamed) {
                const auto at = std::find(table.begin(), table.end(), *change.renamed);
                if (at != table.end()) at->name = change.name;
                outcomes[i].place = at != table.end() ? static_cast<int>(at - table.begin()) : -1;
            }
        }
        for (ScoreOutcome& outcome : outcomes) outcome.highScore = highScore;
        if (highScore != fileHighScore) {
            out.push_back(ProfileChange::setKey(setting::HIGH_SCORE.section, setting::HIGH_SCORE.name,
                                                std::to_string(highScore)));
        }
        if (table != fileTable) {
            const std::vector<ProfileChange> keys = tableChanges(table);
            out.insert(out.end(), keys.begin(), keys.end());
        }
        return true;
    });
}

int placeFor(const HighScoreTable& table, int32_t score) {
    if (score <= 0) return -1;
    const auto at = std::find_if(table.begin(), table.end(), [score](const auto& e) { return e.score < score; });
    const int place = static_cast<int>(at - table.begin());
    return place < HIGH_SCORE_PLACES ? place : -1;
}

int enterScore(HighScoreTable& table, const HighScoreEntry& entry) {
    const int place = placeFor(table, entry.score);
    if (place < 0) return -1;
    table.insert(table.begin() + place, entry);
    if (table.size() > HIGH_SCORE_PLACES) table.resize(HIGH_SCORE_PLACES);
    return place;
}

}   // namespace marshdash
