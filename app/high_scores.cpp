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

std::string readText(const std::string& key, const std::string& path) {
    char buffer[256];
    getProfileString(SECTION, key.c_str(), "", buffer, sizeof buffer, path.c_str());
    return buffer;
}

// A plain decimal number of 1..2^31-1, or 0.
int32_t readCount(const std::string& key, const std::string& path) {
    const std::string text = readText(key, path);
    if (text.empty() || text.size() > 10) return 0;
    int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + (c - '0');
    }
    return value > INT32_MAX ? 0 : static_cast<int32_t>(value);
}

}   // namespace

HighScoreTable loadHighScores(const std::string& settingsPath) {
    HighScoreTable table;
    if (settingsPath.empty()) return table;
    for (int place = 0; place < HIGH_SCORE_PLACES; ++place) {
        HighScoreEntry entry;
        entry.score = readCount(keyOf(setting::BEST_SCORE, place), settingsPath);
        if (entry.score <= 0) continue;
        entry.name = readText(keyOf(setting::BEST_NAME, place), settingsPath).substr(0, MAX_PLAYER_NAME * 4);
        entry.stage = readCount(keyOf(setting::BEST_STAGE, place), settingsPath);
        entry.date = readText(keyOf(setting::BEST_DATE, place), settingsPath).substr(0, 10);
        table.push_back(std::move(entry));
    }
    std::stable_sort(table.begin(), table.end(), [](const auto& a, const auto& b) { return a.score > b.score; });
    return table;
}

bool saveHighScores(const std::string& settingsPath, const HighScoreTable& table) {
    if (settingsPath.empty()) return false;
    std::vector<std::pair<std::string, std::string>> values;
    for (int place = 0; place < HIGH_SCORE_PLACES; ++place) {
        const bool filled = place < static_cast<int>(table.size());
        const HighScoreEntry empty;
        const HighScoreEntry& entry = filled ? table[static_cast<size_t>(place)] : empty;
        values.emplace_back(keyOf(setting::BEST_NAME, place), entry.name);
        values.emplace_back(keyOf(setting::BEST_SCORE, place), filled ? std::to_string(entry.score) : "");
        values.emplace_back(keyOf(setting::BEST_STAGE, place), filled ? std::to_string(entry.stage) : "");
        values.emplace_back(keyOf(setting::BEST_DATE, place), entry.date);
    }
    return writeProfileStrings(SECTION, values, settingsPath.c_str());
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
