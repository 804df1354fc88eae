#include "app/settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "tests/support/temp_dir.h"

using namespace marshdash;
using namespace marshdash::test;

namespace {

class Settings : public ::testing::Test {
protected:
    TempDir dir;
    GameState game{};
    std::string ini = dir.file("Settings.ini");

    AppSettings load() { return loadSettings(game, dir.file("marshdash").c_str()); }
};

TEST_F(Settings, DefaultsWithoutFile) {
    game.highScore = 77;
    const AppSettings s = load();
    EXPECT_EQ(std::string(game.programDir), dir.path + "/");
    EXPECT_STREQ(s.ipAddress, "127.0.0.1");
    EXPECT_EQ(s.ipPort, 2001);
    EXPECT_EQ(s.updateSpeed, 300);
    EXPECT_EQ(game.highScore, 0);
}

TEST_F(Settings, ReadsEveryKeyUnchecked) {
    writeFile(ini,
              "[Settings]\r\nIPAddress=sign.local\r\nIPPort=70000\r\nUpdateSpeed=0\r\n"
              "[GameInfo]\r\nHighScore=-12\r\n");
    const AppSettings s = load();
    EXPECT_STREQ(s.ipAddress, "sign.local");
    EXPECT_EQ(s.ipPort, 70000);
    EXPECT_EQ(s.updateSpeed, 0);
    EXPECT_EQ(game.highScore, -12);
}

TEST_F(Settings, LongAddressIsCutTo98Characters) {
    const std::string address(120, 'a');
    writeFile(ini, "[Settings]\nIPAddress=" + address + "\n");
    const AppSettings s = load();
    EXPECT_EQ(std::string(s.ipAddress), address.substr(0, 98));
    for (size_t i = 98; i < sizeof s.ipAddress; ++i) EXPECT_EQ(s.ipAddress[i], '\0');
}

TEST_F(Settings, CloseWithoutFileCreatesOnlyTheHighScore) {
    load();
    game.highScore = 1234;
    saveHighScore(game);
    EXPECT_EQ(readFile(ini), "[GameInfo]\nHighScore=1234\n");
}

TEST_F(Settings, CloseKeepsEverythingElseByteForByte) {
    struct Case {
        const char* before;
        const char* after;
    } cases[] = {
        {"; sign\r\n[Settings]\r\nIPAddress = 10.0.0.7 \r\nIPPort=2001\r\n\r\n[GameInfo]\r\nHighScore=500\r\n[Other]\r\nx=y\r\n",
         "; sign\r\n[Settings]\r\nIPAddress = 10.0.0.7 \r\nIPPort=2001\r\n\r\n[GameInfo]\r\nHighScore=900\r\n[Other]\r\nx=y\r\n"},
        {"[Settings]\nUpdateSpeed=200",
         "[Settings]\nUpdateSpeed=200\n[GameInfo]\nHighScore=900\n"},
        {"[gameinfo]\nPlayer=me\n\n[Settings]\nIPPort=1\n",
         "[gameinfo]\nPlayer=me\nHighScore=900\n\n[Settings]\nIPPort=1\n"},
    };
    for (const Case& c : cases) {
        writeFile(ini, c.before);
        load();
        game.highScore = 900;
        saveHighScore(game);
        EXPECT_EQ(readFile(ini), c.after);
    }
}

TEST_F(Settings, UnchangedHighScoreIsWrittenAgain) {
    writeFile(ini, "[GameInfo]\nHighScore = 42 \n");
    load();
    saveHighScore(game);
    EXPECT_EQ(readFile(ini), "[GameInfo]\nHighScore=42\n");
}

TEST_F(Settings, ProgramWithoutDirectoryUsesTheCurrentOne) {
    loadSettings(game, "marshdash");
    EXPECT_STREQ(game.programDir, "");
}

// A program directory that programDir cannot hold opens nothing at all:
// neither the real file nor a cut-off name.
TEST_F(Settings, OverlongDirectoryOpensNothing) {
    for (size_t length : {259u, 300u}) {
        std::string deep = dir.path;
        while (deep.size() < length - 1) deep += "/" + std::string(std::min<size_t>(50, length - 2 - deep.size()), 'd');
        deep += "/";
        ASSERT_EQ(deep.size(), length);
        std::filesystem::create_directories(deep);
        writeFile(deep + "Settings.ini", "[Settings]\nIPPort=5\n[GameInfo]\nHighScore=5\n");

        const AppSettings s = loadSettings(game, (deep + "marshdash").c_str());
        EXPECT_EQ(strnlen(game.programDir, sizeof game.programDir), 259u);
        EXPECT_EQ(s.ipPort, 2001);
        EXPECT_EQ(game.highScore, 0);

        game.highScore = 9;
        saveHighScore(game);
        EXPECT_EQ(readFile(deep + "Settings.ini"), "[Settings]\nIPPort=5\n[GameInfo]\nHighScore=5\n");
    }
    EXPECT_EQ(loadSettings(game, nullptr).ipPort, 2001);
    EXPECT_EQ(strnlen(game.programDir, sizeof game.programDir), 259u);
}

TEST_F(Settings, WindowChoicesReadBackAndBadValuesFallBack) {
    const struct {
        const char* name;
        const char* text;
        WindowSettings expected;
    } cases[] = {
        {"no sections", "[Settings]\nIPPort=5\n", {}},
        {"all set", "[Window]\nZoom=3\nFullScreen=1\nStatusBar=0\n[Sound]\nMuted=1\nVolume=50\n",
         {3, true, false, true, 1}},
        {"largest zoom", "[Window]\nZoom=8\n", {8, false, true, false, 3}},
        {"out of range", "[Window]\nZoom=9\nFullScreen=2\n[Sound]\nVolume=125\n", {}},
        {"zero and negative", "[Window]\nZoom=0\nStatusBar=-1\n[Sound]\nVolume=0\n", {}},
        {"not numbers", "[Window]\nZoom=2x\nFullScreen=yes\n[Sound]\nMuted=true\nVolume=30\n", {}},
        {"empty and huge", "[Window]\nZoom=\nFullScreen=99999999999999999999\n", {}},
    };
    for (const auto& c : cases) {
        writeFile(ini, c.text);
        load();
        const WindowSettings w = loadWindowSettings(game);
        EXPECT_EQ(w.zoom, c.expected.zoom) << c.name;
        EXPECT_EQ(w.fullScreen, c.expected.fullScreen) << c.name;
        EXPECT_EQ(w.statusBar, c.expected.statusBar) << c.name;
        EXPECT_EQ(w.muted, c.expected.muted) << c.name;
        EXPECT_EQ(w.volumeStep, c.expected.volumeStep) << c.name;
    }
}

TEST_F(Settings, WindowChoicesWriteOnlyWhatChanged) {
    writeFile(ini, "[GameInfo]\nHighScore=7\n");
    load();
    const WindowSettings before;
    WindowSettings now = before;
    saveWindowSettings(game, before, now);
    EXPECT_EQ(readFile(ini), "[GameInfo]\nHighScore=7\n");
    now.zoom = 2;
    now.volumeStep = 0;
    saveWindowSettings(game, before, now);
    EXPECT_EQ(readFile(ini), "[GameInfo]\nHighScore=7\n[Window]\nZoom=2\n[Sound]\nVolume=25\n");
    const WindowSettings back = loadWindowSettings(game);
    EXPECT_EQ(back.zoom, 2);
    EXPECT_EQ(back.volumeStep, 0);
}

}  // namespace
