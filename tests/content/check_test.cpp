#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/engine.h"
#include "game/keys.h"
#include "tools/scene/check.h"
#include "tools/scene/host_fixed.h"

using marshdash::scenetool::checkScene;
using marshdash::scenetool::Problem;

namespace {

const std::string TITLE = "Fixture\n";
const std::string HOME_ROW = "##^####^####^####^##\n";
const std::string LANES =
    "1111    1111    \n"
    "\xB2\xB2\xB2   \n"
    "88##  88\n"
    "00000000000000000000\n";
const std::string SETTINGS = "HOMES: 2\nTIME: 30\nLINE: 1\nSPEED: 500\n";

std::string scene(const std::string& settings = SETTINGS) { return TITLE + HOME_ROW + LANES + settings; }

std::string describe(const std::vector<Problem>& problems) {
    std::string s;
    for (const Problem& p : problems) s += "  " + std::to_string(p.line) + ": " + p.message + "\n";
    return s;
}

}   // namespace

TEST(Check, WellFormedScenesAreClean) {
    EXPECT_TRUE(checkScene(scene()).empty()) << describe(checkScene(scene()));
    // Keys in any case, no blank or a tab after the colon, CR LF line ends.
    const std::string relaxed = scene("homes:2\ntime:\t30\nLine:  2\nfly-bonus: 0\n");
    EXPECT_TRUE(checkScene(relaxed).empty()) << describe(checkScene(relaxed));
    std::string crlf;
    for (char c : scene()) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_TRUE(checkScene(crlf).empty()) << describe(checkScene(crlf));
    // UTF-8 in the title, which is never shown, and code page 437 bytes that
    // happen to pair up as UTF-8 among others that do not.
    const std::string title = "Caf\xC3\xA9\n" + HOME_ROW + "11\n11\n11\n00\n" + SETTINGS;
    EXPECT_TRUE(checkScene(title).empty()) << describe(checkScene(title));
    const std::string paired = TITLE + HOME_ROW + "1\xC4\xB2\xB2\xB2\n" + LANES.substr(LANES.find('\n') + 1) + SETTINGS;
    EXPECT_TRUE(checkScene(paired).empty()) << describe(checkScene(paired));
}

struct ProblemCase {
    const char* name;
    std::string file;
    int line;
    const char* fragment;   // part of the message expected on that line
    const char* absent = nullptr;   // part of a message that must not be reported at all
};

void PrintTo(const ProblemCase& c, std::ostream* os) { *os << c.name; }

class CheckProblems : public ::testing::TestWithParam<ProblemCase> {};

TEST_P(CheckProblems, ReportedOnTheirLine) {
    const ProblemCase& c = GetParam();
    const std::vector<Problem> problems = checkScene(c.file);
    bool found = false;
    for (const Problem& p : problems)
        found = found || (p.line == c.line && p.message.find(c.fragment) != std::string::npos);
    EXPECT_TRUE(found) << "expected line " << c.line << " \"" << c.fragment << "\", got:\n" << describe(problems);
    if (c.absent == nullptr) return;
    for (const Problem& p : problems)
        EXPECT_EQ(p.message.find(c.absent), std::string::npos) << "unexpected:\n" << describe(problems);
}

const std::string LONG_TITLE = std::string(98, 'T') + "\n";
const std::string START_ROW_WATER = "0000000000000000000 \n";

INSTANTIATE_TEST_SUITE_P(
    Classes, CheckProblems,
    ::testing::Values(
        ProblemCase{"ShortHomeRow", TITLE + "##^##^\n" + LANES + SETTINGS, 2, "home row has 6 cells"},
        ProblemCase{"NoFreeHome", TITLE + "####################\n" + LANES + "TIME: 9\n", 2, "no free home"},
        ProblemCase{"LaneWithoutLineEnd", TITLE + HOME_ROW + "11\n11\n11\n0000", 6, "no line end"},
        ProblemCase{"LaneWithoutCell", TITLE + HOME_ROW + "11\n\n11\n00000\n" + SETTINGS, 4, "has no cell"},
        ProblemCase{"MissingLanes", TITLE + HOME_ROW + "11\n", 4, "lane 2 (row 2) is missing"},
        ProblemCase{"EmptyFile", "", 0, "the file is empty"},
        ProblemCase{"OnlyAnEndMark", "\x1A", 0, "the game reads nothing of the file: it starts with a 0x1A byte"},
        ProblemCase{"TitleCutByLimit", LONG_TITLE + HOME_ROW + LANES + SETTINGS, 1, "longer than 97"},
        ProblemCase{"SettingCutByLimit", scene(SETTINGS + "TIME: 30" + std::string(200, ' ') + "\n"), 11,
                    "longer than 197"},
        ProblemCase{"ZeroByte",
                    scene(std::string("TIME: 3\0"
                                      "0\n",
                                      10)),
                    7, "zero byte"},
        ProblemCase{"BlankBeforeColon", scene("HOMES: 2\nTIME : 30\n"), 8, "blank around the key"},
        ProblemCase{"BlankBeforeKey", scene("HOMES: 2\n TIME: 30\n"), 8, "blank around the key"},
        ProblemCase{"UnknownKey", scene(SETTINGS + "SPEEED: 3\n"), 11, "unknown key \"SPEEED\""},
        ProblemCase{"NoColon", scene(SETTINGS + "SPEED 3\n"), 11, "without a colon"},
        ProblemCase{"ValueWithoutDigits", scene(SETTINGS + "SPEED: fast\n"), 11, "no number"},
        ProblemCase{"ValueBeyond32Bits", scene(SETTINGS + "SPEED: 99999999999\n"), 11, "32-bit"},
        ProblemCase{"LineZero", scene(SETTINGS + "LINE: 0\n"), 11, "LINE 0 is outside 1..4"},
        ProblemCase{"LineFive", scene(SETTINGS + "LINE: 5\n"), 11, "LINE 5 is outside 1..4"},
        ProblemCase{"FrogXNegative", scene(SETTINGS + "FROG-X: -1\n"), 11, "FROG-X -1 is outside 0..19"},
        ProblemCase{"FrogXTwenty", scene(SETTINGS + "FROG-X: 20\n"), 11, "FROG-X 20 is outside 0..19"},
        ProblemCase{"FrogYFive", scene(SETTINGS + "FROG-Y: 5\n"), 11, "FROG-Y 5 is held at 4"},
        ProblemCase{"HomesNine", scene("HOMES: 9\nTIME: 30\n"), 7, "HOMES 9 is held at 8, above the 4 free homes"},
        ProblemCase{"HomesAboveFreeHomes", scene("HOMES: 5\nTIME: 30\n"), 7, "above the 4 free homes"},
        ProblemCase{"NegativeFlyBonus", scene(SETTINGS + "FLY-BONUS: -5\n"), 11, "FLY-BONUS -5 is held at 0"},
        ProblemCase{"TimeZero", scene("HOMES: 2\nTIME: 0\n"), 8,
                    "TIME 0 leaves no time to play: the frog is squashed on the tick after it leaves the bottom-right"},
        ProblemCase{"TimeMissing", scene("HOMES: 2\n"), 0, "no TIME"},
        ProblemCase{"StartOnWater", TITLE + HOME_ROW + "11\n11\n11\n" + START_ROW_WATER + SETTINGS, 6,
                    "starts on water"},
        ProblemCase{"StartOnDeadlyCell", scene(SETTINGS + "FROG-Y: 3\nFROG-X: 2\n"), 11, "deadly"},
        ProblemCase{"StartOnJaws", TITLE + HOME_ROW + "1<11\n11\n11\n00\n" + SETTINGS + "FROG-Y: 1\nFROG-X: 1\n", 11,
                    "deadly"},
        ProblemCase{"HomesNegative", scene("HOMES: -2\nTIME: 30\n"), 7,
                    "HOMES -2 is negative: the first home finishes"},
        ProblemCase{"HomesOutOfRange", scene("HOMES: 99999999999\nTIME: 30\n"), 7, "HOMES 99999999999 is held at 8"},
        ProblemCase{"TimeMissingWithStartOutsideTheCorner", scene("HOMES: 2\nFROG-X: 5\n"), 0,
                    "no TIME setting: with a time limit of 0 the frog is squashed on the tick that loads the scene"},
        ProblemCase{"TimeBeyond32Bits", scene("HOMES: 2\nTIME: 9999999999\n"), 8,
                    "TIME 9999999999 is held at 2147483647: a home reached at once earns 2147483647 points, which the "
                    "well-done screen counts into the score at 75 a tick, for 99 days 10 hours",
                    "no TIME"},
        ProblemCase{"TimeBelow32Bits", scene("HOMES: 2\nTIME: -9999999999\n"), 8,
                    "TIME -9999999999 is held at -2147483648 and leaves no time", "no TIME"},
        ProblemCase{"TimeForMinutes", scene("HOMES: 2\nTIME: 20000\n"), 8, "for 1 minute 20 seconds at 300 ms a tick"},
        ProblemCase{"SpeedBeyond32Bits", scene(SETTINGS + "SPEED: -99999999999\n"), 11,
                    "SPEED -99999999999 is held at -2147483648"},
        ProblemCase{"LineOutOfRangeKeepsTheLane", scene(SETTINGS + "LINE: 3\nLINE: 9\n"), 12,
                    "LINE 9 is outside 1..4: the game ignores it and lane 3 stays current"},
        ProblemCase{"FrogXOffTheLeft", scene(SETTINGS + "FROG-X: -4\n"), 11,
                    "the frog is squashed at column 0 on the tick that loads the scene"},
        ProblemCase{"HomeInALane", TITLE + HOME_ROW + "11^1^\n11\n11\n00\n" + SETTINGS, 3,
                    "lane 1 (row 1) has a ^ at characters 3 and 5: the game takes a frog that lands on it as reaching "
                    "a home"},
        ProblemCase{"FlyInALane", TITLE + HOME_ROW + "11\n\xB2\xB8\xB2\xA9\n11\n00\n" + SETTINGS, 4,
                    "lane 2 (row 2) has a fly byte (0xB8) at characters 2 and 4"},
        ProblemCase{"JawsInAStillLane", scene(SETTINGS + "LINE: 4\nCROC-EAT: 6000\nSPEED: 0\n"), 12,
                    "CROC-EAT on lane 4 (row 4), whose SPEED is 0: jaws snap only in moving lanes"},
        ProblemCase{"DivesInAStillLane", scene(SETTINGS + "LINE: 3\nCROC-ABOVE: 5000\nCROC-DIVE: 1000\n"), 12,
                    "CROC-ABOVE on lane 3 (row 3), whose SPEED is 0: only moving lanes dive"},
        ProblemCase{"DiversNeverSurface", scene(SETTINGS + "LINE: 3\nSPEED: 400\nCROC-ABOVE: 5000\nCROC-DIVE: 5000\n"),
                    14, "CROC-DIVE 5000 is not shorter than CROC-ABOVE 5000 on lane 3 (row 3): its divers are under"},
        ProblemCase{"Utf8Glyphs", TITLE + HOME_ROW + "11\xE2\x96\x93\xE2\x96\x93 \n11\n11\n00\n" + SETTINGS, 3,
                    "the file looks like UTF-8: \"\xE2\x96\x93\" is stored as the 3 bytes E2 96 93"},
        ProblemCase{"EndMarkBeforeTheSettings", scene("HOMES: 2\n\x1ATIME: 30\n"), 8,
                    "a 0x1A byte ends the file here: the game reads none of the 9 bytes after it, so the scene it "
                    "reads has no TIME setting",
                    "no TIME setting:"},
        ProblemCase{"NegativeCrocAbove", scene(SETTINGS + "CROC-ABOVE: -5000\nCROC-DIVE: 1000\n"), 11,
                    "CROC-ABOVE -5000 on lane 1 (row 1) is negative: the lane never dives"},
        ProblemCase{"NegativeCrocDive", scene(SETTINGS + "CROC-ABOVE: 5000\nCROC-DIVE: -1\n"), 12,
                    "CROC-DIVE -1 on lane 1 (row 1) is negative: its divers never go under"},
        ProblemCase{"NegativeCrocEat", scene(SETTINGS + "CROC-EAT: -6000\n"), 11,
                    "CROC-EAT -6000 on lane 1 (row 1) is negative: its jaws never snap"},
        ProblemCase{"NegativeFlyAppear", scene(SETTINGS + "LINE: 2\nFLY-APPEAR: -9000\n"), 12,
                    "FLY-APPEAR -9000 on lane 2 (row 2) is negative: no fly ever appears"},
        ProblemCase{"OnlyThreeLaneLines", TITLE + HOME_ROW + "11\n11\n11\nHOMES: 2\nTIME: 30\n", 6,
                    "lane 4 (row 4) is the line \"HOMES: 2\", a HOMES setting read as a lane: the file has only 3 "
                    "lane lines, and the game ignores this setting"},
        // After the end mark: UTF-8 there raises nothing, and a byte that is
        // no UTF-8 there hides nothing before it.
        ProblemCase{"Utf8AfterTheEndMark", "T\n\x1A\n\xC3\xA4\n", 2, "the game reads none of the 4 bytes after it",
                    "UTF-8"},
        ProblemCase{"Utf8BeforeTheEndMark",
                    TITLE + "##^####^####^##\xE2\x96\x93\xE2\x96\x93##\n" + "11\n11\n11\n00\n" + SETTINGS + "\x1A\xFF",
                    2, "the file looks like UTF-8"}),
    [](const ::testing::TestParamInfo<ProblemCase>& info) { return std::string(info.param.name); });

// What the messages above say the game does, played through the game itself.
namespace {

using namespace marshdash;
using marshdash::scenetool::FixedHost;
using marshdash::scenetool::SceneFolder;

// A scene played from the tick that loads it; still lanes unless it says otherwise.
struct Played {
    SceneFolder folder;
    FixedHost host;
    std::unique_ptr<GameState> g = std::make_unique<GameState>();

    explicit Played(const std::string& bytes) {
        std::string error;
        EXPECT_TRUE(folder.create(bytes, error)) << error;
        std::snprintf(g->programDir, sizeof g->programDir, "%s", folder.dir().c_str());
        g->stage = 1;
        g->lives = 3;
        g->gameMode = PLAYING;
        host.now = 100'000;
        tick(*g, host);
    }
    void step(uint8_t code = key::NONE, uint32_t ms = 100) {
        host.now += ms;
        g->lastKey = static_cast<int8_t>(code);
        tick(*g, host);
    }
    const uint8_t* row(int r) const { return g->displayFrame.cells[r]; }
};

const std::string SAFE = "11111111111111111111\n";
const std::string CORNER_HOME = "###################^\n";   // a home straight above the start

std::string withLane3(const std::string& lane, const std::string& settings) {
    return TITLE + CORNER_HOME + SAFE + SAFE + lane + SAFE + settings;
}

}   // namespace

TEST(CheckClaims, LaneCellsActAsTheirRolesSay) {
    // A ^ in a lane is a home.
    Played home(withLane3(std::string(19, '1') + "^\n", "TIME: 30\n"));
    home.step(key::UP);
    EXPECT_EQ(home.g->gameMode, HOME_REACHED);
    EXPECT_EQ(home.g->homesFilled, 1);

    // A fly byte in a lane stays and is eaten each time.
    Played fly(withLane3(std::string(19, '1') + "\xA9\n", "TIME: 30\nFLY-BONUS: 50\n"));
    fly.step(key::UP);
    fly.step(key::DOWN);
    fly.step(key::UP);
    EXPECT_EQ(fly.g->frogState, FROG_ALIVE);
    EXPECT_EQ(fly.g->pendingPoints, 100);

    // UTF-8 bytes are one cell each.
    Played utf8(withLane3("\xE2\x96\x93\n", "TIME: 30\n"));
    EXPECT_EQ(laneLength(*utf8.g, 2), 3);
}

TEST(CheckClaims, StillLanesNeitherSnapNorDiveAndLongDivesNeverSurface) {
    const std::string heads = "\xAE\xAF\xAE\xAF\xAE\xAF\xAE\xAF\xAE\xAF\xAE\xAF\xAE\xAF\xAE\xAF\xAE\xAF\xAE\xAF\n";
    const std::string hazards = "TIME: 30\nLINE: 3\nCROC-EAT: 4000\nCROC-ABOVE: 5000\nCROC-DIVE: 2000\n";
    for (const char* speed : {"SPEED: 0\n", "SPEED: 100000\n"}) {
        Played p(withLane3(heads, hazards + speed));
        bool changed = false;
        for (int i = 0; i < 120; ++i) {
            p.step();
            changed = changed || std::string(reinterpret_cast<const char*>(p.row(3)), 20) != heads.substr(0, 20);
        }
        EXPECT_EQ(changed, speed[7] != '0') << speed;
    }
    for (const char* dive : {"CROC-DIVE: 5000\n", "CROC-DIVE: 6000\n", "CROC-DIVE: 2500\n"}) {
        Played p(withLane3("88888888888888888888\n",
                           std::string("TIME: 30\nLINE: 3\nSPEED: 400\nCROC-ABOVE: 5000\n") + dive));
        bool surfaced = false;
        for (int i = 0; i < 150; ++i) {
            p.step();
            surfaced = surfaced || std::memchr(p.row(3), '8', 20) != nullptr;
        }
        EXPECT_EQ(surfaced, dive[11] == '2') << dive;
    }
}

TEST(CheckClaims, NegativeCyclesNeverRun) {
    struct Case {
        const char* lane;
        const char* settings;
        const char* never;   // bytes the lane never shows
    };
    const std::string heads = "\xAE\xB2\xAF\xB2\xAE\xB2\xAF\xB2\xAE\xB2\xAF\xB2\xAE\xB2\xAF\xB2\xAE\xB2\xAF\xB2\n";
    const Case cases[] = {
        {"88888888888888888888\n", "CROC-ABOVE: -5000\nCROC-DIVE: 2000\n", " ;"},
        {"88888888888888888888\n", "CROC-ABOVE: 5000\nCROC-DIVE: -2000\n", " ;"},
        {heads.c_str(), "CROC-EAT: -4000\n", "<>="},
        {heads.c_str(), "FLY-APPEAR: -9000\n", "\xA9\xB8"},
    };
    for (const Case& c : cases) {
        Played p(withLane3(c.lane, std::string("TIME: 30\nLINE: 3\nSPEED: 400\n") + c.settings));
        bool shown = false;
        for (int i = 0; i < 150; ++i) {
            p.step();
            for (const char* b = c.never; *b != '\0'; ++b) shown = shown || std::memchr(p.row(3), *b, 20) != nullptr;
        }
        EXPECT_FALSE(shown) << c.settings;
    }
}

TEST(CheckClaims, HomesAndTimeDoWhatTheMessagesSay) {
    // HOMES below 1: the first home ends the stage, without the last home's extra points.
    Played negative(withLane3(SAFE, "HOMES: -2\nTIME: 30\n"));
    for (int i = 0; i < 4; ++i) negative.step(key::UP);
    ASSERT_EQ(negative.g->gameMode, HOME_REACHED);
    EXPECT_EQ(negative.g->pendingPoints, 30 + HOME_POINTS);
    for (int i = 0; i < 200 && negative.g->gameMode == HOME_REACHED; ++i) negative.step(key::NONE, 300);
    EXPECT_EQ(negative.g->stage, 2);

    // A large TIME: the count-up takes points / 75 ticks.
    struct Case {
        const char* time;
        int32_t points;
    };
    for (const Case& c : {Case{"TIME: 20000\n", 20000 + HOME_POINTS}, Case{"TIME: 9999999999\n", INT32_MAX}}) {
        Played p(withLane3(SAFE, std::string("HOMES: 2\n") + c.time));
        for (int i = 0; i < 4; ++i) p.step(key::UP);
        ASSERT_EQ(p.g->gameMode, HOME_REACHED);
        EXPECT_EQ(p.g->pendingPoints, c.points) << c.time;
        if (c.points > 100'000) continue;
        int ticks = 0;
        for (; p.g->pendingPoints > 0; ++ticks) p.step(key::NONE, 300);
        EXPECT_EQ(ticks, (c.points + COUNT_UP_STEP - 1) / COUNT_UP_STEP);
        EXPECT_EQ(ticks * 300, 80'400);   // "1 minute 20 seconds"
    }

    // No time: squashed at load outside the corner, on the tick after leaving it inside.
    Played outside(withLane3(SAFE, "FROG-X: 5\n"));
    EXPECT_EQ(outside.g->frogState, FROG_SQUASHED);
    Played corner(withLane3(SAFE, "TIME: 0\n"));
    corner.step(key::LEFT);
    corner.step(key::UP);
    EXPECT_EQ(corner.g->frogState, FROG_ALIVE);
    corner.step();
    EXPECT_EQ(corner.g->frogState, FROG_SQUASHED);

    // 0x1A: nothing after it is read.
    Played cut(withLane3(SAFE, "HOMES: 2\n\x1ATIME: 30\n"));
    EXPECT_EQ(cut.g->timeLimit, 0);
    EXPECT_EQ(cut.g->homesNeeded, 2);
}

TEST(CheckClaims, AStartOffThePlayfieldIsSquashedAtTheEdge) {
    for (const auto& [setting, column] :
         {std::pair{"FROG-X: 20\n", 19}, std::pair{"FROG-X: -4\n", 0}, std::pair{"FROG-X: 99999999999\n", 19}}) {
        Played p(withLane3(SAFE, std::string("TIME: 30\n") + setting));
        EXPECT_EQ(p.g->frogState, FROG_SQUASHED) << setting;
        EXPECT_EQ(p.g->frogX, column) << setting;
    }
}
