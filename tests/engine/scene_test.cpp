/*
 * Checks how loadScene turns a scene file into the scene fields of a GameState, and what it leaves
 * alone. A test writes bytes to a stage's file, loads them with a fake host that supplies the
 * clock readings, and compares the resulting fields. The file is read by position first, as title,
 * home row and four lanes, and then as setting lines, so a line cut at its read limit shifts those
 * after it. Tables of cases mostly reuse one state, so they also show that a load replaces what
 * the previous one set.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine_helpers.h"
#include "game/engine.h"

namespace marshdash::test {
namespace {

using namespace std::string_literals;

const std::string HOME_ROW = "^^ ^^ ^^ ^^ ^^ ^^ ^^";
// Each lane has its own digit, so a text stored in the wrong lane shows up.
const std::vector<std::string> LANES = {"000", "111", "222", "333"};

// The state and host last for one test and are not reset between loads within it.
class Scene : public ::testing::Test {
protected:
    SceneDir dir_;
    GameState g_{};
    FakeHost host_;

    void SetUp() override {
        dir_.useFor(g_);
        g_.gameMode = PLAYING;
        // This must match the stage number that load() writes its file for.
        g_.stage = 1;
    }
    void load(const std::string& bytes) {
        dir_.writeScene(1, bytes);
        loadScene(g_, host_);
    }
    // The settings are appended as raw bytes, so each case decides its own line ends, including a
    // last line without one.
    void loadSettings(const std::string& settings) { load(sceneText(HOME_ROW, LANES) + settings); }
};

using Field = int32_t (*)(const GameState&);

TEST_F(Scene, SixLinesWithoutSettingsGiveTheDefaults) {
    // These values belong to the running game, not the scene, and must come through the load
    // unchanged.
    g_.score = 77;
    g_.lives = 2;
    g_.homesFilled = 1;
    g_.homeColumns[0] = 3;
    host_.clock = 4000;
    load(sceneText(HOME_ROW, LANES, {}, "My title"));
    EXPECT_STREQ(g_.sceneTitle, "My title\n");
    EXPECT_EQ(std::string(g_.homeRowText), HOME_ROW + "\n");
    for (int i = 0; i < LANE_COUNT; ++i) {
        EXPECT_EQ(std::string(g_.laneText[i]), LANES[i] + "\n");
        const Lane& lane = g_.lanes[i];
        // The OR of the fields is zero only if each one is zero; a sum could hide a negative value
        // against a positive one.
        EXPECT_EQ(lane.speed | lane.crocEatPeriod | lane.divePeriod | lane.diveLength | lane.flyPeriod | lane.flyPos |
                      lane.scrollPos | lane.prevScrollPos,
                  0);
    }
    EXPECT_EQ(g_.frogX, 19);
    EXPECT_EQ(g_.frogY, 4);
    EXPECT_EQ(g_.frogState, FROG_ALIVE);
    EXPECT_EQ(g_.homesNeeded, 0);
    EXPECT_EQ(g_.timeLimit, 0);
    EXPECT_EQ(g_.flyBonus, 0);
    EXPECT_EQ(g_.bonusTicks, 0);
    EXPECT_EQ(g_.sceneLoaded, 1);
    EXPECT_EQ(g_.gameMode, PLAYING);
    EXPECT_EQ(g_.score, 77);
    EXPECT_EQ(g_.lives, 2);
    EXPECT_EQ(g_.homesFilled, 1);
    EXPECT_EQ(g_.homeColumns[0], 3);
    // Both ticks are taken from the host's clock when the scene loads.
    EXPECT_EQ(g_.stateTick, 4000u);
    EXPECT_EQ(g_.sceneStartTick, 4000u);
}

TEST_F(Scene, SettingValuesAreParsedLeniently) {
    struct Case {
        std::string settings;
        int32_t expectedTime;
    };
    // Where a second line should be ignored, the first sets 8. The result then tells the outcomes
    // apart: 8 if it was ignored, 0 if it was read without a number, 9 if it was accepted.
    const Case cases[] = {
        {"TIME: 45\n", 45},
        {"time:45\n", 45},
        {"TiMe:  \t 45\n", 45},
        {"TIME:\v\f\r45\n", 45},
        {"TIME: 45 seconds\n", 45},
        {"TIME: 007\n", 7},
        {"TIME: +45\n", 45},
        {"TIME: -45\n", -45},
        {"TIME: seconds\n", 0},
        {"TIME: - 5\n", 0},
        {"TIME:\n", 0},
        {"TIME: 4 5\n", 4},
        {"TIME: 2147483647\n", INT32_MAX},
        {"TIME: 2147483648\n", INT32_MAX},
        {"TIME: 99999999999999999999999\n", INT32_MAX},
        {"TIME: -2147483648\n", INT32_MIN},
        {"TIME: -99999999999999999999999\n", INT32_MIN},
        {"TIME: 1\nTIME: 2\n", 2},
        {"TIME: 8\nTIME :9\n", 8},
        {"TIME: 8\n TIME:9\n", 8},
        {"TIME: 8\nTIME 9\n", 8},
        {"TIME: 8\nTIMER: 9\n", 8},
        {"TIME: 8\nLIMIT: TIME: 9\n", 8},
        {"TIME: 8 FROG-X: 3\n", 8},
        {"TIME: 8\nTIME: 9", 9},   // last line without its line end
        {"\n\nTIME: 8\n\n", 8},
        {"TIME: 8\n\x1ATIME: 9\n", 8},   // 0x1A ends the file
        {"TIME: 8\r\nTIME: 9\r\n", 9},
    };
    for (const Case& c : cases) {
        // The state carries over, so "TIME: seconds" must bring the -45 of the case before it back
        // to 0.
        loadSettings(c.settings);
        EXPECT_EQ(g_.timeLimit, c.expectedTime) << "settings: " << c.settings;
    }
}

TEST_F(Scene, SceneKeysSetTheirFields) {
    struct Case {
        std::string settings;
        Field field;
        int32_t expected;
    };
    const Field homes = [](const GameState& s) { return s.homesNeeded; };
    const Field frogX = [](const GameState& s) { return s.frogX; };
    const Field frogY = [](const GameState& s) { return s.frogY; };
    const Field bonus = [](const GameState& s) { return s.flyBonus; };
    // Each key has its own range. HOMES has an upper bound of 8 but keeps negatives, FROG-Y is
    // held to 0 through 4, and FLY-BONUS is raised to at least 0. For "HOMES: 99999999999" the
    // number parser first gives INT32_MAX, which is then lowered to 8.
    const Case cases[] = {
        {"HOMES: 3", homes, 3},           {"HOMES: 8", homes, 8},     {"HOMES: 9", homes, 8},
        {"HOMES: 99999999999", homes, 8}, {"HOMES: -2", homes, -2},   {"FROG-X: 7", frogX, 7},
        {"frog-x: 25", frogX, 25},   // kept: the bounds step squashes such a frog
        {"FROG-X: -3", frogX, -3},        {"FROG-Y: 2", frogY, 2},    {"FROG-Y: 0", frogY, 0},
        {"FROG-Y: 7", frogY, 4},          {"FROG-Y: -1", frogY, 0},   {"FROG-Y: -2147483648", frogY, 0},
        {"FLY-BONUS: 50", bonus, 50},     {"Fly-Bonus: 0", bonus, 0}, {"FLY-BONUS: -5", bonus, 0},
    };
    for (const Case& c : cases) {
        loadSettings(c.settings + "\n");
        EXPECT_EQ(c.field(g_), c.expected) << c.settings;
    }
}

// LINE counts from 1 while the lanes array counts from 0, so "LINE: 3" selects index 2. Before a
// valid LINE the first lane is current.
TEST_F(Scene, LaneKeysSetTheCurrentLane) {
    struct Case {
        std::string settings;
        int lane;
    };
    const Case cases[] = {
        {"", 0},
        {"LINE: 3\n", 2},
        {"line:4\n", 3},
        {"LINE: 3\nLINE: 1\n", 0},
        {"LINE: 2\nLINE: 0\n", 1},   // out of range: the current lane stays
        {"LINE: 2\nLINE: 5\n", 1},
        {"LINE: 3\nLINE: -1\n", 2},
        {"LINE: 3\nLINE: 99999999999\n", 2},
        {"LINE: 3\nLINE :1\n", 2},
    };
    struct Key {
        const char* name;
        int32_t Lane::*field;
    };
    // Mind the pairing of the two dive keys: CROC-DIVE sets diveLength and CROC-ABOVE sets
    // divePeriod.
    const Key keys[] = {{"SPEED", &Lane::speed},
                        {"CROC-EAT", &Lane::crocEatPeriod},
                        {"CROC-DIVE", &Lane::diveLength},
                        {"CROC-ABOVE", &Lane::divePeriod},
                        {"FLY-APPEAR", &Lane::flyPeriod}};
    for (const Case& c : cases) {
        for (const Key& k : keys) {
            loadSettings(c.settings + k.name + ": 300\n");
            // Every lane is checked, so a value written to a second lane fails, and so does a 300
            // left over from the previous load.
            for (int i = 0; i < LANE_COUNT; ++i)
                EXPECT_EQ(g_.lanes[i].*k.field, i == c.lane ? 300 : 0) << c.settings << k.name << " lane " << i;
        }
    }
}

TEST_F(Scene, LaneKeysFollowEachLineSelection) {
    // Lane 2 is selected twice. The second visit replaces its speed, 200 with 250, and keeps the
    // dive values from the first.
    loadSettings(
        "SPEED: -100\nLINE: 2\nSPEED: 200\nCROC-ABOVE: 5000\nCROC-DIVE: 3000\nLINE: 4\n"
        "FLY-APPEAR: 20000\nSPEED: 400\nLINE: 2\nCROC-EAT: 6000\nSPEED: 250\n");
    EXPECT_EQ(g_.lanes[0].speed, -100);
    EXPECT_EQ(g_.lanes[1].speed, 250);
    EXPECT_EQ(g_.lanes[1].divePeriod, 5000);
    EXPECT_EQ(g_.lanes[1].diveLength, 3000);
    EXPECT_EQ(g_.lanes[1].crocEatPeriod, 6000);
    EXPECT_EQ(g_.lanes[2].speed, 0);
    EXPECT_EQ(g_.lanes[3].speed, 400);
    EXPECT_EQ(g_.lanes[3].flyPeriod, 20000);
}

TEST_F(Scene, WindowsLineEndsLoadTheSameScene) {
    const std::string lf =
        sceneText(HOME_ROW, {"0 1\r2", "111", "222", "333"}, {"TIME: 30", "LINE: 2", "SPEED: 300", "FLY-BONUS: 50"});
    std::string crlf;
    // Only line feeds are widened, so the lone CR inside the first lane stays as it is.
    for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    load(lf);
    // A full copy is needed because the next load overwrites g_.
    const GameState fromLf = g_;
    load(crlf);
    const auto* begin = reinterpret_cast<const char*>(&g_.sceneTitle);
    // The range runs from sceneTitle through the first byte of sceneLoaded, which leaves out the
    // ticks behind it. It includes flySeed, so the host must give the same readings for both
    // loads.
    const size_t size = reinterpret_cast<const char*>(&g_.sceneLoaded) + 1 - begin;
    EXPECT_EQ(std::memcmp(begin, &fromLf.sceneTitle, size), 0);
    EXPECT_STREQ(g_.laneText[0], "0 1\r2\n");   // a lone CR is an ordinary byte
}

// One read holds 98 characters of title, 118 of home row and 1022 of a lane, with the line end
// counted. A title of 97 fits with its line end; one of 98 leaves "\n" to be read as the home row,
// and the real home row becomes lane 0.
TEST_F(Scene, LinesAreCutAtTheirReadLimits) {
    struct Case {
        std::string title;
        size_t homeRowLength;
        size_t laneLength;
        std::string expectTitle, expectHome, expectLane0, expectLane1;
    };
    const std::string t97(97, 't'), t98(98, 't'), t120(120, 't');
    const std::string h117(117, 'h'), h118(118, 'h');
    const std::string l1021(1021, 'a'), l1022(1022, 'a');
    const Case cases[] = {
        // Lines that fit are stored whole with their line end.
        {t97, 20, 5, t97 + "\n", std::string(20, 'h') + "\n", "aaaaa\n", "111\n"},
        {"T", 117, 1021, "T\n", h117 + "\n", l1021 + "\n", "111\n"},
        // One more character and the line end becomes the next line.
        {t98, 20, 5, t98, "\n", std::string(20, 'h') + "\n", "aaaaa\n"},
        {t120, 20, 5, t120.substr(0, 98), t120.substr(98) + "\n", std::string(20, 'h') + "\n", "aaaaa\n"},
        {"T", 118, 5, "T\n", h118, "\n", "aaaaa\n"},
        {"T", 20, 1022, "T\n", std::string(20, 'h') + "\n", l1022, "\n"},
    };
    for (const Case& c : cases) {
        load(c.title + "\n" + std::string(c.homeRowLength, 'h') + "\n" + std::string(c.laneLength, 'a') +
             "\n111\n222\n333\nTIME: 5\n");
        SCOPED_TRACE(testing::Message() << "title " << c.title.size() << " home " << c.homeRowLength << " lane "
                                        << c.laneLength);
        EXPECT_EQ(std::string(g_.sceneTitle), c.expectTitle);
        EXPECT_EQ(std::string(g_.homeRowText), c.expectHome);
        EXPECT_EQ(std::string(g_.laneText[0]), c.expectLane0);
        EXPECT_EQ(std::string(g_.laneText[1]), c.expectLane1);
    }
}

TEST_F(Scene, OverlongSettingLineContinuesAsTheNextLine) {
    // The 198 x's fill one read of a setting line, so "TIME: 7" begins the next and counts as a
    // setting.
    loadSettings(std::string(198, 'x') + "TIME: 7\n");
    EXPECT_EQ(g_.timeLimit, 7);
    // The cut leaves "TIME:" and blanks alone on its line, which reads as 0.
    loadSettings("TIME: 5\nTIME:" + std::string(193, ' ') + "7\n");
    // "TIME:" and 193 blanks make 198 characters. The "7" left for the next line has no colon and
    // sets nothing, while the cut line has already replaced the 5.
    EXPECT_EQ(g_.timeLimit, 0);
}

TEST_F(Scene, ShortAndOddFiles) {
    struct Case {
        std::string bytes;
        std::vector<std::string> lanes;
        int32_t time;
    };
    // Missing lines leave their lanes empty, and the load still succeeds. A zero byte ends the
    // lane's text as a C string, but the reader goes on to the next line; the s suffix keeps that
    // byte in the literal.
    const Case cases[] = {
        {"title\nhome\n000\n", {"000\n", "", "", ""}, 0},
        {"", {"", "", "", ""}, 0},
        {"t\nh\n000\n111\n222\n333", {"000\n", "111\n", "222\n", "333"}, 0},
        {"t\nh\n0\x1A"
         "00\n111\n",
         {"0", "", "", ""},
         0},
        {"t\nh\nA\0B\n111\n222\n333\nTIME: 4\n"s, {"A", "111\n", "222\n", "333\n"}, 4},
        {"t\nh\n\n\n\n\nTIME: 6\n", {"\n", "\n", "\n", "\n"}, 6},
    };
    for (const Case& c : cases) {
        load(c.bytes);
        EXPECT_EQ(g_.sceneLoaded, 1);
        EXPECT_EQ(g_.frogState, FROG_ALIVE);
        EXPECT_EQ(g_.timeLimit, c.time);
        for (int i = 0; i < LANE_COUNT; ++i) EXPECT_EQ(std::string(g_.laneText[i]), c.lanes[i]) << "lane " << i;
    }
}

TEST_F(Scene, ReloadReplacesTheOldTexts) {
    // The long first lane would leave its tail behind if the second load wrote just the new text.
    load(sceneText(HOME_ROW, {std::string(900, 'a'), "1", "2", "3"}, {"LINE: 2", "SPEED: 10"}));
    load(sceneText(HOME_ROW, {"b", "1", "2", "3"}));
    EXPECT_STREQ(g_.laneText[0], "b\n");
    // Indexes 0 to 2 hold "b", the line end and the zero already compared above, so the scan for
    // leftovers starts at 3.
    for (int i = 3; i < LANE_TEXT_SIZE; ++i) ASSERT_EQ(g_.laneText[0][i], '\0');
    EXPECT_EQ(g_.lanes[1].speed, 0);
}

TEST_F(Scene, FlySeedSumsTheClockAndCalendarReadings) {
    // A value this close to the top makes the sum wrap, which unsigned arithmetic defines: the
    // total comes to 331499.
    host_.calendar = 0xFFFFFFF0u;
    host_.cursor = 0x00050007u;
    host_.local = LocalTime{31, 59, 999};
    host_.clock = 1000;
    // Each read moves the clock on by 10, so the ticks show which reading they came from: the seed
    // gets 1000 and the scene's start 1010.
    host_.stepPerRead = 10;
    loadSettings("");
    const uint32_t expected = 0xFFFFFFF0u + 0x00050007u + 1000u + 31u * 59u + 999u;
    EXPECT_EQ(static_cast<uint32_t>(g_.flySeed), expected);
    // The clock is read once more after the seed, for the scene's start.
    EXPECT_EQ(g_.stateTick, 1010u);
    EXPECT_EQ(g_.sceneStartTick, 1010u);
}

// Which file a stage loads. A stage without a scene file ends the game, and
// so does a path that does not fit, an unterminated programDir, or a name that
// is not a regular file: a directory or device would load as an empty scene,
// or block or never end.
TEST_F(Scene, WhichFileLoads) {
    // The time limit identifies the file that was loaded.
    const auto scene = [](int time) { return sceneText(HOME_ROW, LANES, {"TIME: " + std::to_string(time)}); };
    // programDir for a folder whose path plus "scene1.txt" is `pathLength` characters,
    // with a "scene1.tx" beside it that a path cut short to fit would name.
    const auto deepFolder = [&scene](const SceneDir& d, size_t pathLength) {
        const size_t dirLength = pathLength - std::strlen("scene1.txt");
        std::string sub = d.path + "/";
        // The path grows in folder names of at most 100 characters, since file systems limit the
        // length of a single name. The loop can end one character short, when just a slash would
        // be left to add, and the check below catches that.
        while (sub.size() + 1 < dirLength)
            sub += std::string(std::min<size_t>(dirLength - sub.size() - 1, 100), 'd') + "/";
        EXPECT_EQ(sub.size(), dirLength);
        std::filesystem::create_directories(sub);
        for (const char* name : {"scene1.txt", "scene1.tx"}) std::ofstream(sub + name, std::ios::binary) << scene(9);
        return sub;
    };
    struct Case {
        const char* what;
        int32_t stage;
        // Lays out the folder; returns programDir, or "" for the folder itself.
        std::function<std::string(const SceneDir&)> arrange;
        int32_t time;   // 0: nothing loads
    };
    const Case cases[] = {
        {"the stage's number names the file", 10,
         [&](const SceneDir& d) {
             // Both files exist, so taking stage 10 for stage 1 would give a time of 1.
             d.writeScene(10, scene(10));
             d.writeScene(1, scene(1));
             return "";
         },
         10},
        {"no file for the stage", 2,
         [&](const SceneDir& d) {
             d.writeScene(1, scene(1));
             d.writeScene(10, scene(10));
             return "";
         },
         0},
        {"a path of 259 characters fits", 1, [&](const SceneDir& d) { return deepFolder(d, 259); }, 9},
        {"a path of 260 characters does not", 1, [&](const SceneDir& d) { return deepFolder(d, 260); }, 0},
        {"a directory is no scene", 1,
         [](const SceneDir& d) {
             std::filesystem::create_directory(d.path + "/scene1.txt");
             return "";
         },
         0},
        {"a device is no scene", 1,
         [](const SceneDir& d) {
             // The link exists and can be opened, but what it leads to is not a regular file.
             std::filesystem::create_symlink("/dev/null", d.path + "/scene1.txt");
             return "";
         },
         0},
        {"a link to a regular file is followed", 1,
         [&](const SceneDir& d) {
             d.write("real.txt", scene(9));
             std::filesystem::create_symlink(d.path + "/real.txt", d.path + "/scene1.txt");
             return "";
         },
         9},
        {"an unterminated programDir", 1,
         [&](const SceneDir& d) {
             d.writeScene(1, scene(1));
             // This fills the field to its last byte and leaves no room for a terminating zero.
             return std::string(PATH_SIZE, 'd');
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own folder, so files and links from earlier cases cannot affect it.
        SceneDir caseDir;
        const std::string programDir = c.arrange(caseDir);
        GameState s{};
        caseDir.useFor(s);
        // No terminator is copied; a shorter path relies on the zeros already in s to end it.
        if (!programDir.empty())
            std::memcpy(s.programDir, programDir.data(), std::min(programDir.size(), sizeof s.programDir));
        // The scene block of an earlier stage, and the clocks it set.
        std::strcpy(s.laneText[0], "old\n");
        s.timeLimit = 30;
        s.frogState = FROG_ALIVE;
        s.sceneLoaded = 1;
        // The two ticks differ from each other and from the clock's 9000, so a failed load that
        // touches either one is noticed.
        s.stateTick = 1234;
        s.sceneStartTick = 5678;
        s.stage = c.stage;
        s.gameMode = PLAYING;
        host_.clock = 9000;
        loadScene(s, host_);
        // A time of 0 stands for no load, so the scenes written by the cases need a time other
        // than 0.
        const bool loads = c.time != 0;
        EXPECT_EQ(s.gameMode, loads ? PLAYING : ALL_DONE);
        EXPECT_EQ(s.sceneLoaded, loads ? 1 : 0);
        // With no load the expected 0 also proves that the old limit of 30 was cleared.
        EXPECT_EQ(s.timeLimit, c.time);
        EXPECT_EQ(s.frogState, loads ? FROG_ALIVE : FROG_NONE);
        EXPECT_STREQ(s.laneText[0], loads ? "000\n" : "");
        EXPECT_EQ(s.stateTick, loads ? 9000u : 1234u);
        EXPECT_EQ(s.sceneStartTick, loads ? 9000u : 5678u);
    }
}

}   // namespace
}   // namespace marshdash::test
