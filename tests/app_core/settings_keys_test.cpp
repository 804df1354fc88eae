// The one table of settings keys against the manual page, and a whole old
// settings file through every reader and writer.
#include "app/settings_keys.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/high_scores.h"
#include "app/settings.h"
#include "app/sign_settings.h"
#include "tests/support/temp_dir.h"

using namespace marshdash;
using namespace marshdash::test;

namespace {

// The manual page's SETTINGS entry for a key: the heading line that names the
// key under its section, and the lines under it. Empty when there is none.
std::string manualEntry(const std::string& page, const SettingKey& key) {
    const std::string section = std::string("**[") + key.section + "]**";
    const std::string name = std::string("**") + key.name + (key.numbered ? "1" : "") + "**";
    std::istringstream lines(page);
    std::string line;
    std::string entry;
    bool inside = false;
    while (std::getline(lines, line)) {
        const bool heading = line.rfind("**[", 0) == 0 || line.rfind("# ", 0) == 0;
        if (heading && inside) break;
        if (heading && line.rfind(section, 0) == 0 && line.find(name) != std::string::npos) inside = true;
        if (inside) entry += line + "\n";
    }
    return entry;
}

TEST(SettingsKeys, TheManualPageNamesEveryKeyUnderItsSectionWithItsDefault) {
    const std::string page = readFile(MARSHDASH_SOURCE_DIR "/dist/man/marshdash.6.md");
    ASSERT_FALSE(page.empty());
    for (const SettingKey* key : setting::ALL) {
        const std::string entry = manualEntry(page, *key);
        ASSERT_FALSE(entry.empty()) << key->section << " " << key->name;
        const std::string body = entry.substr(entry.find('\n') + 1);
        const std::string fallback = key->text != nullptr ? key->text : std::to_string(key->number);
        EXPECT_NE(body.find(fallback), std::string::npos) << key->name << " default " << fallback << " in\n" << entry;
    }
    // The [SignN] sections' keys, each kind's.
    const size_t signs = page.find("**[Sign2]** ... **[Sign8]**");
    ASSERT_NE(signs, std::string::npos);
    const std::string signEntry = page.substr(signs, page.find("\n**[", signs) - signs);
    for (const SignKind kind : {SignKind::TCP, SignKind::SERIAL, SignKind::MATRIX}) {
        for (const auto& [name, value] : signSectionKeys(defaultSign(kind)))
            EXPECT_NE(signEntry.find("**" + name + "**"), std::string::npos) << kindText(kind) << " " << name;
    }
}

// A file as an older game and a player left it: every section, comments,
// spaces, CR LF and a section of someone else's.
constexpr char OLD_FILE[] =
    "; the venue's sign\r\n"
    "[Settings]\r\nIPAddress = 10.0.0.7 \r\nIPPort=2001\r\nUpdateSpeed=200\r\nSigns=sections\r\n\r\n"
    "[Sign2]\r\nKind=tcp\r\nIPAddress=10.0.0.8\r\nIPPort=2002\r\n"
    "[GameInfo]\r\nHighScore=900\r\n"
    "[Window]\r\nZoom=3\r\nFullScreen=1\r\nStatusBar=0\r\n"
    "[Sound]\r\nMuted=1\r\nVolume=50\r\n"
    "[Keys]\r\nLeft=A,Left\r\nRight=D\r\nUp=W,Up\r\nDown=S\r\nStart=Return\r\nPause=P\r\n"
    "[Other]\r\nKeep=this\r\n";

TEST(SettingsKeys, AnOldFileReadsAndWritesBackByteForByte) {
    TempDir dir;
    std::string text = OLD_FILE;
    const std::string scores = "[HighScores]\r\n";
    std::string places;
    for (int place = 1; place <= HIGH_SCORE_PLACES; ++place) {
        const std::string n = std::to_string(place);
        const bool filled = place <= 2;
        places += "Name" + n + "=" + (filled ? "p" + n : "") + "\r\nScore" + n + "=" +
                  (filled ? std::to_string(1000 - place) : "") + "\r\nStage" + n + "=" + (filled ? "2" : "") +
                  "\r\nDate" + n + "=" + (filled ? "2026-12-2" + n : "") + "\r\n";
    }
    text.insert(text.find("[Other]"), scores + places);
    const std::string ini = dir.write("Settings.ini", text);

    GameState game{};
    FileLocations files;
    files.dataDir = dir.programDir();
    files.settingsPath = ini;
    const AppSettings settings = loadSettings(game, files);
    EXPECT_STREQ(settings.ipAddress, "10.0.0.7");
    EXPECT_EQ(settings.updateSpeed, 200);
    EXPECT_EQ(game.highScore, 900);
    const WindowSettings window = loadWindowSettings(ini);
    EXPECT_EQ(window.zoom, 3);
    EXPECT_EQ(window.volumeStep, 1);
    const SignSettings signs = loadSignSettings(settings, ini, nullptr);
    EXPECT_EQ(signs.use, SignUse::SECTIONS);
    ASSERT_EQ(signs.more.size(), 1u);
    const HighScoreTable best = loadHighScores(ini);
    ASSERT_EQ(best.size(), 2u);

    std::vector<ScoreOutcome> outcomes;
    ASSERT_TRUE(saveScoreChanges(ini, {ScoreChange::finished(game.highScore, std::nullopt)}, outcomes));
    saveWindowSettings(ini, window, window);
    ASSERT_TRUE(saveSignSettings(ini, signs, signs));
    ASSERT_TRUE(saveHighScores(ini, best));
    EXPECT_EQ(readFile(ini), text);
}

}   // namespace
