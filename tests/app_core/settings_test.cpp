#include "app/settings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "app/high_scores.h"
#include "app/score_writer.h"
#include "app/profile.h"
#include "game/path.h"
#include "tests/support/processes.h"
#include "tests/support/temp_dir.h"

using namespace marshdash;
using namespace marshdash::test;

namespace {

// Raises HighScore in `path` as a finished game's save does.
bool saveHighScore(const GameState& game, const std::string& path) {
    std::vector<ScoreOutcome> outcomes;
    return saveScoreChanges(path, {ScoreChange::finished(game.highScore, std::nullopt)}, outcomes);
}

class Settings : public ::testing::Test {
protected:
    TempDir dir_;
    GameState game_{};
    std::string ini_ = dir_.file("Settings.ini");

    // As a game started from the folder reads them.
    AppSettings load() { return loadSettings(game_, programFolderLocations(dir_.file("marshdash").c_str())); }
};

TEST_F(Settings, DefaultsWithoutFile) {
    game_.highScore = 77;
    const AppSettings s = load();
    EXPECT_EQ(std::string(game_.programDir), dir_.path + "/");
    EXPECT_STREQ(s.ipAddress, "127.0.0.1");
    EXPECT_EQ(s.ipPort, 2001);
    EXPECT_EQ(s.updateSpeed, 300);
    EXPECT_EQ(game_.highScore, 0);
}

TEST_F(Settings, ReadsEveryKeyUnchecked) {
    writeFile(ini_,
              "[Settings]\r\nIPAddress=sign.local\r\nIPPort=70000\r\nUpdateSpeed=0\r\n"
              "[GameInfo]\r\nHighScore=-12\r\n");
    const AppSettings s = load();
    EXPECT_STREQ(s.ipAddress, "sign.local");
    EXPECT_EQ(s.ipPort, 70000);
    EXPECT_EQ(s.updateSpeed, 0);
    EXPECT_EQ(game_.highScore, -12);
}

TEST_F(Settings, LongAddressIsCutTo98Characters) {
    const std::string address(120, 'a');
    writeFile(ini_, "[Settings]\nIPAddress=" + address + "\n");
    const AppSettings s = load();
    EXPECT_EQ(std::string(s.ipAddress), address.substr(0, 98));
    for (size_t i = 98; i < sizeof s.ipAddress; ++i) EXPECT_EQ(s.ipAddress[i], '\0');
}

TEST_F(Settings, CloseWithoutFileCreatesOnlyTheHighScore) {
    load();
    game_.highScore = 1234;
    saveHighScore(game_, ini_);
    EXPECT_EQ(readFile(ini_), "[GameInfo]\nHighScore=1234\n");
}

TEST_F(Settings, CloseKeepsEverythingElseByteForByte) {
    struct Case {
        const char* before;
        const char* after;
    } cases[] = {
        {"; sign\r\n[Settings]\r\nIPAddress = 10.0.0.7 "
         "\r\nIPPort=2001\r\n\r\n[GameInfo]\r\nHighScore=500\r\n[Other]\r\nx=y\r\n",
         "; sign\r\n[Settings]\r\nIPAddress = 10.0.0.7 "
         "\r\nIPPort=2001\r\n\r\n[GameInfo]\r\nHighScore=900\r\n[Other]\r\nx=y\r\n"},
        {"[Settings]\nUpdateSpeed=200", "[Settings]\nUpdateSpeed=200\n[GameInfo]\nHighScore=900\n"},
        {"[gameinfo]\nPlayer=me\n\n[Settings]\nIPPort=1\n",
         "[gameinfo]\nPlayer=me\nHighScore=900\n\n[Settings]\nIPPort=1\n"},
    };
    for (const Case& c : cases) {
        writeFile(ini_, c.before);
        load();
        game_.highScore = 900;
        saveHighScore(game_, ini_);
        EXPECT_EQ(readFile(ini_), c.after);
    }
}

// A save changes only what is this game's: a high score the file holds
// already, or a higher one another game saved since, stays as it is.
TEST_F(Settings, AHighScoreIsNeverLoweredNorWrittenUnchanged) {
    writeFile(ini_, "[GameInfo]\nHighScore = 42 \n");
    load();
    saveHighScore(game_, ini_);
    EXPECT_EQ(readFile(ini_), "[GameInfo]\nHighScore = 42 \n");
    writeFile(ini_, "[GameInfo]\nHighScore=900\n");
    game_.highScore = 100;
    saveHighScore(game_, ini_);
    EXPECT_EQ(readFile(ini_), "[GameInfo]\nHighScore=900\n");
}

TEST_F(Settings, ProgramWithoutDirectoryUsesTheCurrentOne) {
    loadSettings(game_, programFolderLocations("marshdash"));
    EXPECT_STREQ(game_.programDir, "");
}

// A program directory that programDir cannot hold opens no scene or cue:
// every path built on it is refused, not cut off. The settings file is named
// whole and read as any other.
TEST_F(Settings, OverlongDirectoryOpensNoSceneButReadsItsSettings) {
    for (size_t length : {259u, 300u}) {
        std::string deep = dir_.path;
        while (deep.size() < length - 1) deep += "/" + std::string(std::min<size_t>(50, length - 2 - deep.size()), 'd');
        deep += "/";
        ASSERT_EQ(deep.size(), length);
        std::filesystem::create_directories(deep);
        writeFile(deep + "Settings.ini", "[Settings]\nIPPort=5\n[GameInfo]\nHighScore=5\n");

        const AppSettings s = loadSettings(game_, programFolderLocations((deep + "marshdash").c_str()));
        EXPECT_EQ(strnlen(game_.programDir, sizeof game_.programDir), 259u);
        char scene[PATH_SIZE];
        EXPECT_FALSE(programDirPath(game_.programDir, "scene1.txt", scene));
        EXPECT_EQ(s.ipPort, 5);
        EXPECT_EQ(game_.highScore, 5);
    }
    const AppSettings none = loadSettings(game_, FileLocations{});
    EXPECT_EQ(none.ipPort, 2001);
    EXPECT_EQ(game_.highScore, 0);
}

TEST_F(Settings, WindowChoicesReadBackAndBadValuesFallBack) {
    const struct {
        const char* name;
        const char* text;
        WindowSettings expected;
    } cases[] = {
        {"no sections", "[Settings]\nIPPort=5\n", {}},
        {"all set",
         "[Window]\nZoom=3\nFullScreen=1\nStatusBar=0\n[Sound]\nMuted=1\nVolume=50\n",
         {3, true, false, true, 1}},
        {"largest zoom", "[Window]\nZoom=8\n", {8, false, true, false, 3}},
        {"out of range", "[Window]\nZoom=9\nFullScreen=2\n[Sound]\nVolume=125\n", {}},
        {"zero and negative", "[Window]\nZoom=0\nStatusBar=-1\n[Sound]\nVolume=0\n", {}},
        {"not numbers", "[Window]\nZoom=2x\nFullScreen=yes\n[Sound]\nMuted=true\nVolume=30\n", {}},
        {"empty and huge", "[Window]\nZoom=\nFullScreen=99999999999999999999\n", {}},
    };
    for (const auto& c : cases) {
        writeFile(ini_, c.text);
        load();
        const WindowSettings w = loadWindowSettings(ini_);
        EXPECT_EQ(w.zoom, c.expected.zoom) << c.name;
        EXPECT_EQ(w.fullScreen, c.expected.fullScreen) << c.name;
        EXPECT_EQ(w.statusBar, c.expected.statusBar) << c.name;
        EXPECT_EQ(w.muted, c.expected.muted) << c.name;
        EXPECT_EQ(w.volumeStep, c.expected.volumeStep) << c.name;
    }
}

TEST_F(Settings, WindowChoicesWriteOnlyWhatChanged) {
    writeFile(ini_, "[GameInfo]\nHighScore=7\n");
    load();
    const WindowSettings before;
    WindowSettings now = before;
    saveWindowSettings(ini_, before, now);
    EXPECT_EQ(readFile(ini_), "[GameInfo]\nHighScore=7\n");
    now.zoom = 2;
    now.volumeStep = 0;
    saveWindowSettings(ini_, before, now);
    EXPECT_EQ(readFile(ini_), "[GameInfo]\nHighScore=7\n[Window]\nZoom=2\n[Sound]\nVolume=25\n");
    const WindowSettings back = loadWindowSettings(ini_);
    EXPECT_EQ(back.zoom, 2);
    EXPECT_EQ(back.volumeStep, 0);
}

// XDG_CONFIG_HOME and HOME for one test, put back after.
class UserEnvironment {
public:
    UserEnvironment(const char* configHome, const char* home) {
        for (int i = 0; i < 2; ++i) {
            const char* old = std::getenv(NAMES[i]);
            saved_[i] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        set(0, configHome);
        set(1, home);
    }
    ~UserEnvironment() {
        for (int i = 0; i < 2; ++i) set(i, saved_[i] ? saved_[i]->c_str() : nullptr);
    }

private:
    static constexpr const char* NAMES[2] = {"XDG_CONFIG_HOME", "HOME"};
    static void set(int i, const char* value) {
        if (value)
            setenv(NAMES[i], value, 1);
        else
            unsetenv(NAMES[i]);
    }
    std::optional<std::string> saved_[2];
};

// An installed prefix: the program in games/, its data in share/games/marshdash/.
struct Installed {
    TempDir root;
    std::string games = root.file("games/");
    std::string data = root.file("share/games/marshdash/");
    std::string program = games + "marshdash";
    std::string dataSeenFromProgram = games + "../share/games/marshdash/";

    Installed() {
        std::filesystem::create_directories(games);
        std::filesystem::create_directories(data);
        writeFile(data + "scene1.txt", "installed\n");
        writeFile(data + "Settings.ini", "[Settings]\nIPAddress=10.1.2.3\n");
    }
};

TEST(Locations, DataFromTheFirstFolderWithScene1AndSettingsBesideAWritableProgram) {
    UserEnvironment user("/config", "/home/player");
    Installed tree;
    const char* relative = "../share/games/marshdash";
    // Installed: data from the data folder, the per-user settings seeded from its default.
    FileLocations files = locateFiles(tree.program.c_str(), relative);
    EXPECT_EQ(files.dataDir, tree.dataSeenFromProgram);
    EXPECT_TRUE(firstSceneFound(files));
    EXPECT_EQ(files.settingsPath, "/config/marshdash/Settings.ini");
    EXPECT_EQ(files.defaultSettings, tree.dataSeenFromProgram + "Settings.ini");
    // A scene beside the program wins, as in the build folder.
    writeFile(tree.games + "scene1.txt", "beside\n");
    files = locateFiles(tree.program.c_str(), relative);
    EXPECT_EQ(files.dataDir, tree.games);
    EXPECT_EQ(files.settingsPath, "/config/marshdash/Settings.ini");
    EXPECT_EQ(files.defaultSettings, "");
    // A Settings.ini beside a writable program stays in use.
    writeFile(tree.games + "Settings.ini", "[GameInfo]\nHighScore=5\n");
    files = locateFiles(tree.program.c_str(), relative);
    EXPECT_EQ(files.settingsPath, tree.games + "Settings.ini");
    // ... not once the folder is read-only: then it seeds the per-user file.
    ASSERT_EQ(chmod(tree.root.path.c_str(), 0755), 0);
    ASSERT_EQ(chmod(tree.games.c_str(), 0555), 0);
    EXPECT_EQ(asUnprivileged([&] {
                  const FileLocations f = locateFiles(tree.program.c_str(), relative);
                  return f.settingsPath == "/config/marshdash/Settings.ini" &&
                         f.defaultSettings == tree.games + "Settings.ini";
              }),
              1);
    chmod(tree.games.c_str(), 0700);
    // Neither folder has scenes: the program folder, as before.
    std::filesystem::remove(tree.games + "scene1.txt");
    std::filesystem::remove(tree.data + "scene1.txt");
    files = locateFiles(tree.program.c_str(), relative);
    EXPECT_EQ(files.dataDir, tree.games);
    EXPECT_FALSE(firstSceneFound(files));
}

TEST(Locations, PerUserSettingsFollowXdgConfigHome) {
    Installed tree;
    const struct {
        const char* configHome;
        const char* home;
        const char* expected;
    } cases[] = {
        {"/cfg", "/home/p", "/cfg/marshdash/Settings.ini"},
        {nullptr, "/home/p", "/home/p/.config/marshdash/Settings.ini"},
        {"", "/home/p", "/home/p/.config/marshdash/Settings.ini"},
        {"relative/cfg", "/home/p", "/home/p/.config/marshdash/Settings.ini"},
    };
    for (const auto& c : cases) {
        UserEnvironment user(c.configHome, c.home);
        EXPECT_EQ(locateFiles(tree.program.c_str(), "../share/games/marshdash").settingsPath, c.expected)
            << (c.configHome ? c.configHome : "unset");
    }
}

class FirstRun : public ::testing::Test {
protected:
    Installed tree_;
    TempDir user_;
    std::string config_ = user_.file("config");
    UserEnvironment environment_{config_.c_str(), "/nonexistent"};
    FileLocations files_ = locateFiles(tree_.program.c_str(), "../share/games/marshdash");
    GameState game_{};
};

TEST_F(FirstRun, CopiesTheInstalledDefaultIntoAPrivateFolderOnce) {
    ASSERT_EQ(files_.settingsPath, config_ + "/marshdash/Settings.ini");
    ASSERT_TRUE(prepareSettingsFile(files_));
    for (const std::string& folder : {config_, config_ + "/marshdash"}) {
        struct stat info;
        ASSERT_EQ(stat(folder.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
    }
    EXPECT_EQ(readFile(files_.settingsPath), "[Settings]\nIPAddress=10.1.2.3\n");
    EXPECT_STREQ(loadSettings(game_, files_).ipAddress, "10.1.2.3");
    EXPECT_EQ(std::string(game_.programDir), tree_.dataSeenFromProgram);

    game_.highScore = 259;
    ASSERT_TRUE(saveHighScore(game_, files_.settingsPath));
    ASSERT_TRUE(prepareSettingsFile(files_));   // a later run keeps the player's file
    EXPECT_EQ(readFile(files_.settingsPath), "[Settings]\nIPAddress=10.1.2.3\n[GameInfo]\nHighScore=259\n");
}

TEST_F(FirstRun, WithoutAnInstalledDefaultWritesEverySettingFresh) {
    std::filesystem::remove(tree_.data + "Settings.ini");
    files_ = locateFiles(tree_.program.c_str(), "../share/games/marshdash");
    ASSERT_TRUE(prepareSettingsFile(files_));
    EXPECT_EQ(readFile(files_.settingsPath), defaultSettingsText());
    const AppSettings s = loadSettings(game_, files_);
    const AppSettings none = loadSettings(game_, FileLocations{});
    EXPECT_STREQ(s.ipAddress, none.ipAddress);
    EXPECT_EQ(s.ipPort, none.ipPort);
    EXPECT_EQ(s.updateSpeed, none.updateSpeed);
}

TEST_F(FirstRun, TheShippedDefaultHoldsTheDefaults) {
    FileLocations shipped;
    shipped.settingsPath = MARSHDASH_SOURCE_DIR "/dist/Settings.ini";
    const AppSettings s = loadSettings(game_, shipped);
    const AppSettings none = loadSettings(game_, FileLocations{});
    EXPECT_STREQ(s.ipAddress, none.ipAddress);
    EXPECT_EQ(s.ipPort, none.ipPort);
    EXPECT_EQ(s.updateSpeed, none.updateSpeed);
    // Its lines other than the comments are the fresh file's.
    std::string settingLines;
    const std::string text = readFile(shipped.settingsPath);
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at) == std::string::npos ? text.size() : text.find('\n', at) + 1;
        if (text[at] != ';') settingLines += text.substr(at, end - at);
        at = end;
    }
    EXPECT_EQ(settingLines, defaultSettingsText());
}

TEST_F(FirstRun, StartRemovesLeftoversOfAKilledSave) {
    ASSERT_TRUE(prepareSettingsFile(files_));
    const std::string leftover = files_.settingsPath + "." + std::to_string(goneProcess()) + ".0.tmp";
    writeFile(leftover, "[Settings]\nIPA");
    loadSettings(game_, files_);
    EXPECT_FALSE(std::filesystem::exists(leftover));
}

TEST_F(FirstRun, ASaveThatCannotBeMadeSaysSoOnStandardError) {
    for (const std::string& path : {std::string(), user_.file("missing/folder/Settings.ini")}) {
        testing::internal::CaptureStderr();
        {
            ScoreWriter writer(path, nullptr);
            writer.save(ScoreChange::finished(259, std::nullopt));
        }
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("marshdash: could not save the high score 259"), std::string::npos) << said;
        EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
    }
}

}   // namespace

namespace {

// A file the game will not read is named with the reason and never written.
TEST(UnreadableSettings, TooLargeOrNotARegularFileIsNamedAndLeftAlone) {
    TempDir dir;
    const std::string big(PROFILE_SIZE_LIMIT + 1, ';');
    dir.write("big.ini", big);
    dir.write("fine.ini", "[GameInfo]\nHighScore=5\n");
    std::filesystem::create_directories(dir.file("folder.ini"));
    ASSERT_EQ(::mkfifo(dir.file("pipe.ini").c_str(), 0600), 0);
    std::filesystem::create_symlink("loop.ini", dir.file("loop.ini"));
    const struct {
        const char* name;
        std::string reason;
    } cases[] = {
        {"big.ini", "too large (1048577 bytes; at most 1048576)"},
        {"folder.ini", "not a regular file"},
        {"pipe.ini", "not a regular file"},
        {"loop.ini", "a loop of symbolic links"},
        {"fine.ini", ""},
        {"missing.ini", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(unreadableSettingsReason(dir.file(c.name)), c.reason) << c.name;
    GameState game{};
    game.highScore = 77;
    EXPECT_FALSE(saveHighScore(game, dir.file("big.ini")));
    EXPECT_EQ(dir.read("big.ini"), big);
    // One its user may not read: root reads anything, so the look is a child's as nobody.
    if (::geteuid() != 0) return;
    ASSERT_EQ(::chmod(dir.path.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(dir.file("fine.ini").c_str(), 0600), 0);
    const int seen =
        asUnprivileged([&] { return unreadableSettingsReason(dir.file("fine.ini")) == "Permission denied" ? 0 : 1; });
    if (seen == CANNOT_DROP_ROOT) GTEST_SKIP() << "could not run as another user";
    EXPECT_EQ(seen, 0);
}

}   // namespace

namespace {

// Only a zoom the file holds counts as the player's: without one the first
// window is sized to the screen.
TEST(WindowChoices, AZoomCountsAsSavedOnlyWhenTheFileHoldsAGoodOne) {
    TempDir dir;
    const struct {
        const char* text;
        bool saved;
        int32_t zoom;
    } cases[] = {
        {"", false, 1},
        {"[Window]\nZoom=3\n", true, 3},
        {"[Window]\nZoom=two\n", false, 1},
        {"[Window]\nZoom=9\n", false, 1},
    };
    for (const auto& c : cases) {
        const WindowSettings read = loadWindowSettings(dir.write("Settings.ini", c.text));
        EXPECT_EQ(read.zoomSaved, c.saved) << c.text;
        EXPECT_EQ(read.zoom, c.zoom) << c.text;
    }
}

}   // namespace
