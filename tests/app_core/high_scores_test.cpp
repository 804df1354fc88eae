#include "app/high_scores.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app/profile.h"
#include "app/score_writer.h"
#include "tests/support/folder_lock.h"
#include "tests/support/temp_dir.h"

using namespace marshdash;
using namespace marshdash::test;

namespace {

HighScoreEntry entry(const std::string& name, int32_t score, int32_t stage = 1) {
    return HighScoreEntry{name, score, stage, "2026-12-25"};
}

TEST(HighScores, TableKeepsTheTenBestBestFirstTiesBelow) {
    HighScoreTable table;
    EXPECT_EQ(placeFor(table, 0), -1);
    EXPECT_EQ(placeFor(table, -5), -1);
    for (int32_t s = 100; s <= 1000; s += 100) enterScore(table, entry(std::string("p").append(std::to_string(s)), s));
    ASSERT_EQ(table.size(), 10u);
    EXPECT_EQ(table.front().score, 1000);
    EXPECT_EQ(table.back().score, 100);
    EXPECT_EQ(placeFor(table, 100), -1);   // equal to the last: not in
    EXPECT_EQ(enterScore(table, entry("tie", 500)), 6);   // below the 500 already there
    EXPECT_EQ(table[5].name, "p500");
    EXPECT_EQ(table.size(), 10u);
    EXPECT_EQ(table.back().score, 200);
    EXPECT_EQ(enterScore(table, entry("top", 5000)), 0);
}

TEST(HighScores, SavedTableReadsBackAndKeepsTheRestOfTheFile) {
    TempDir dir;
    dir.write("Settings.ini", "[GameInfo]\nHighScore=900\n[Other]\nKeep=this\n");
    const std::string ini = dir.file("Settings.ini");
    HighScoreTable table{entry("Ann Lee", 900, 3), entry("bob", 40, 1)};
    ASSERT_TRUE(saveHighScores(ini, table));
    EXPECT_EQ(loadHighScores(ini), table);
    const std::string text = dir.read("Settings.ini");
    EXPECT_NE(text.find("[Other]\nKeep=this\n"), std::string::npos);
    EXPECT_NE(text.find("HighScore=900\n"), std::string::npos);
    EXPECT_NE(text.find("Name1=Ann Lee\nScore1=900\nStage1=3\nDate1=2026-12-25\n"), std::string::npos);
    EXPECT_NE(text.find("Name10=\nScore10=\nStage10=\nDate10=\n"), std::string::npos);
    // Cleared: every place empty.
    ASSERT_TRUE(saveHighScores(ini, {}));
    EXPECT_TRUE(loadHighScores(ini).empty());
}

TEST(HighScores, HandEditedTableIsSortedAndBadScoresSkipped) {
    TempDir dir;
    dir.write("Settings.ini",
              "[HighScores]\nName1=low\nScore1=10\nName2=high\nScore2=300\nStage2=2\nName3=bad\nScore3=12x\n"
              "Name4=neg\nScore4=-4\nName5=huge\nScore5=99999999999\nName7=gap\nScore7=20\n");
    const HighScoreTable table = loadHighScores(dir.file("Settings.ini"));
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0].name, "high");
    EXPECT_EQ(table[0].stage, 2);
    EXPECT_EQ(table[1].name, "gap");
    EXPECT_EQ(table[2].name, "low");
    EXPECT_TRUE(loadHighScores("").empty());
    EXPECT_FALSE(saveHighScores("", table));
}

TEST(HighScores, SeveralKeysInOneReplaceOrNoneAtAll) {
    TempDir dir;
    const std::string ini = dir.file("Settings.ini");
    dir.write("Settings.ini", "[A]\nx=1\n");
    // A value with a line break would break the file: nothing is written.
    EXPECT_FALSE(writeProfileStrings("A", {{"x", "2"}, {"y", "a\nb"}}, ini.c_str()));
    EXPECT_EQ(dir.read("Settings.ini"), "[A]\nx=1\n");
    EXPECT_TRUE(writeProfileStrings("A", {{"x", "2"}, {"y", "3"}}, ini.c_str()));
    EXPECT_EQ(dir.read("Settings.ini"), "[A]\nx=2\ny=3\n");
}

}   // namespace

namespace {

int32_t savedHighScore(const std::string& ini) {
    return static_cast<int32_t>(getProfileInt("GameInfo", "HighScore", 0, ini.c_str()));
}

ino_t inodeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// Two games on one file: each save changes only what its game changed,
// against the file as it is at that moment.
TEST(ScoreChanges, EachSaveMergesWithTheFileAsItIsThen) {
    TempDir dir;
    const std::string ini = dir.write("Settings.ini", "[GameInfo]\nHighScore=100\n");
    std::vector<ScoreOutcome> outcomes;
    // B ends with 900 while A, which read 100, still runs; then A ends with 300.
    ASSERT_TRUE(saveScoreChanges(ini, {ScoreChange::finished(900, entry("B", 900))}, outcomes));
    EXPECT_EQ(outcomes[0].place, 0);
    ASSERT_TRUE(saveScoreChanges(ini, {ScoreChange::finished(300, entry("A", 300))}, outcomes));
    EXPECT_EQ(outcomes[0].place, 1);
    EXPECT_EQ(outcomes[0].highScore, 900);
    EXPECT_EQ(savedHighScore(ini), 900);
    EXPECT_EQ(loadHighScores(ini), (HighScoreTable{entry("B", 900), entry("A", 300)}));

    // In one batch: places as saved, a rename finds its entry wherever it is
    // by then, and a rename of one gone changes nothing.
    ASSERT_TRUE(
        saveScoreChanges(ini,
                         {ScoreChange::finished(0, entry("C", 500)), ScoreChange::finished(950, entry("D", 950)),
                          ScoreChange::rename(entry("A", 300), "Ann"), ScoreChange::rename(entry("Z", 5), "x")},
                         outcomes));
    EXPECT_EQ(outcomes[0].place, 2);
    EXPECT_EQ(outcomes[1].place, 0);
    EXPECT_EQ(outcomes[2].place, 3);
    EXPECT_EQ(outcomes[3].place, -1);
    EXPECT_EQ(savedHighScore(ini), 950);
    EXPECT_EQ(loadHighScores(ini),
              (HighScoreTable{entry("D", 950), entry("B", 900), entry("C", 500), entry("Ann", 300)}));

    // Nothing this game changed: the file is not replaced at all.
    const ino_t before = inodeOf(ini);
    ASSERT_TRUE(saveScoreChanges(ini, {ScoreChange::finished(400, std::nullopt)}, outcomes));
    EXPECT_EQ(inodeOf(ini), before);
    EXPECT_EQ(savedHighScore(ini), 950);
}

// Names the name dialog accepts read back as saved: in quotes, or with them.
TEST(ScoreChanges, NamesReadBackAsSaved) {
    TempDir dir;
    const std::string ini = dir.file("Settings.ini");
    for (const char* name : {"'Ann'", "\"Bob\"", "''", "'", "O'Neil'", "\"x", "a\"b\""}) {
        const HighScoreTable table{entry(name, 10)};
        ASSERT_TRUE(saveHighScores(ini, table));
        EXPECT_EQ(loadHighScores(ini), table) << name;
    }
}

// The writer's thread waits for the file; the caller never does. What was
// handed over is saved in order, and all of it by the writer's end.
TEST(ScoreWriterTest, SavesOnItsOwnThreadInOrderAndLosesNothingAtTheEnd) {
    TempDir dir;
    const std::string ini = dir.write("Settings.ini", "[GameInfo]\nHighScore=100\n");
    std::mutex mutex;
    std::vector<std::thread::id> threads;
    std::vector<int> places;
    {
        auto held = std::make_unique<FolderLock>(dir.path);   // as another game's save would
        ASSERT_TRUE(held->held());
        ScoreWriter writer(ini, [&](const ScoreChange&, const ScoreOutcome& outcome) {
            const std::lock_guard<std::mutex> hold(mutex);
            threads.push_back(std::this_thread::get_id());
            places.push_back(outcome.place);
        });
        writer.save(ScoreChange::finished(500, entry("a", 500)));
        writer.save(ScoreChange::finished(700, entry("b", 700)));
        writer.save(ScoreChange::rename(entry("a", 500), "Ann"));
        EXPECT_EQ(dir.read("Settings.ini"), "[GameInfo]\nHighScore=100\n");   // handed over, not written
        held.reset();
    }
    EXPECT_EQ(savedHighScore(ini), 700);
    EXPECT_EQ(loadHighScores(ini), (HighScoreTable{entry("b", 700), entry("Ann", 500)}));
    ASSERT_EQ(places.size(), 3u);
    EXPECT_EQ(places[1], 0);
    EXPECT_EQ(places[2], 1);
    for (const std::thread::id id : threads) EXPECT_NE(id, std::this_thread::get_id());
}

// One line for a file that cannot be written, whatever is lost after it.
TEST(ScoreWriterTest, AFailedSaveIsSaidOnceWithWhatIsLost) {
    TempDir dir;
    const std::string ini = dir.file("missing/Settings.ini");
    std::FILE* err = std::fopen(dir.file("err").c_str(), "w+");
    ASSERT_NE(err, nullptr);
    {
        ScoreWriter writer(ini, nullptr, err);
        writer.save(ScoreChange::finished(900, entry("a", 900)));
        writer.flush();
        writer.save(ScoreChange::finished(950, std::nullopt));
        writer.save(ScoreChange::rename(entry("a", 900), "Ann"));
    }
    std::fclose(err);
    EXPECT_EQ(dir.read("err"),
              "marshdash: could not save the high score 900 and the high-score table in " + ini + "\n");
}

}   // namespace
