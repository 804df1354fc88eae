#include "app/high_scores.h"

#include <gtest/gtest.h>

#include "app/profile.h"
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
    for (int32_t s = 100; s <= 1000; s += 100) enterScore(table, entry("p" + std::to_string(s), s));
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
