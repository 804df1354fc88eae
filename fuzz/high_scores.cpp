// The [HighScores] table over a Settings.ini of any bytes: the table read,
// written back and read again is the same table; a game's result saved on it
// lands in its place with HighScore never lowered.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/high_scores.h"
#include "app/profile.h"
#include "tests/support/temp_dir.h"

namespace {

const marshdash::test::TempDir& folder() {
    static const marshdash::test::TempDir dir;
    return dir;
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = folder().write("Settings.ini", std::string(reinterpret_cast<const char*>(data), size));
    const marshdash::HighScoreTable table = marshdash::loadHighScores(path);
    if (table.size() > static_cast<size_t>(marshdash::HIGH_SCORE_PLACES)) std::abort();
    if (!marshdash::saveHighScores(path, table)) return 0;   // a file the layer will not write
    if (marshdash::loadHighScores(path) != table) std::abort();

    // A game's result, named from the file's first entry (as long as a name
    // is kept), quotes and all.
    const int32_t highScore = static_cast<int32_t>(marshdash::getProfileInt("GameInfo", "HighScore", 0, path.c_str()));
    const marshdash::HighScoreEntry entry{
        table.empty() ? "'x'" : table.front().name.substr(0, marshdash::MAX_PLAYER_NAME * 4 - 1) + "'",
        1 + static_cast<int32_t>(size), 1, "2026-12-25"};
    std::vector<marshdash::ScoreOutcome> outcomes;
    if (!marshdash::saveScoreChanges(path, {marshdash::ScoreChange::finished(entry.score, entry)}, outcomes))
        std::abort();
    const marshdash::HighScoreTable after = marshdash::loadHighScores(path);
    const int place = outcomes[0].place;
    if (place != marshdash::placeFor(table, entry.score)) std::abort();
    if (place >= 0 && (static_cast<size_t>(place) >= after.size() || after[static_cast<size_t>(place)] != entry))
        std::abort();
    const int32_t saved = static_cast<int32_t>(marshdash::getProfileInt("GameInfo", "HighScore", 0, path.c_str()));
    if (saved != std::max(highScore, entry.score)) std::abort();
    return 0;
}
