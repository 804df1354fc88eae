#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/scene/check.h"

using marshdash::scenetool::checkScene;
using marshdash::scenetool::Problem;

namespace {

const std::string TITLE = "Fixture\n";
const std::string HOME_ROW = "##^####^####^####^##\n";
const std::string LANES = "1111    1111    \n"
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

}  // namespace

TEST(Check, WellFormedScenesAreClean) {
    EXPECT_TRUE(checkScene(scene()).empty()) << describe(checkScene(scene()));
    // Keys in any case, no blank or a tab after the colon, CR LF line ends.
    const std::string relaxed = scene("homes:2\ntime:\t30\nLine:  2\nfly-bonus: 0\n");
    EXPECT_TRUE(checkScene(relaxed).empty()) << describe(checkScene(relaxed));
    std::string crlf;
    for (char c : scene()) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_TRUE(checkScene(crlf).empty()) << describe(checkScene(crlf));
}

struct ProblemCase {
    const char* name;
    std::string file;
    int line;
    const char* fragment;   // part of the message expected on that line
};

void PrintTo(const ProblemCase& c, std::ostream* os) { *os << c.name; }

class CheckProblems : public ::testing::TestWithParam<ProblemCase> {};

TEST_P(CheckProblems, ReportedOnTheirLine) {
    const ProblemCase& c = GetParam();
    const std::vector<Problem> problems = checkScene(c.file);
    bool found = false;
    for (const Problem& p : problems) found = found || (p.line == c.line && p.message.find(c.fragment) != std::string::npos);
    EXPECT_TRUE(found) << "expected line " << c.line << " \"" << c.fragment << "\", got:\n" << describe(problems);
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
        ProblemCase{"TitleCutByLimit", LONG_TITLE + HOME_ROW + LANES + SETTINGS, 1, "longer than 97"},
        ProblemCase{"SettingCutByLimit", scene(SETTINGS + "TIME: 30" + std::string(200, ' ') + "\n"), 11,
                    "longer than 197"},
        ProblemCase{"ZeroByte", scene(std::string("TIME: 3\0" "0\n", 10)), 7, "zero byte"},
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
        ProblemCase{"FrogYFive", scene(SETTINGS + "FROG-Y: 5\n"), 11, "FROG-Y 5 is outside 0..4"},
        ProblemCase{"HomesNine", scene("HOMES: 9\nTIME: 30\n"), 7, "HOMES 9 is above 8"},
        ProblemCase{"HomesAboveFreeHomes", scene("HOMES: 5\nTIME: 30\n"), 7, "above the 4 free homes"},
        ProblemCase{"NegativeFlyBonus", scene(SETTINGS + "FLY-BONUS: -5\n"), 11, "FLY-BONUS -5 is negative"},
        ProblemCase{"TimeZero", scene("HOMES: 2\nTIME: 0\n"), 8, "TIME of 0"},
        ProblemCase{"TimeMissing", scene("HOMES: 2\n"), 0, "no TIME"},
        ProblemCase{"StartOnWater", TITLE + HOME_ROW + "11\n11\n11\n" + START_ROW_WATER + SETTINGS, 6,
                    "starts on water"},
        ProblemCase{"StartOnDeadlyCell", scene(SETTINGS + "FROG-Y: 3\nFROG-X: 2\n"), 11, "deadly"},
        ProblemCase{"StartOnJaws", TITLE + HOME_ROW + "1<11\n11\n11\n00\n" + SETTINGS + "FROG-Y: 1\nFROG-X: 1\n",
                    11, "deadly"}),
    [](const ::testing::TestParamInfo<ProblemCase>& info) { return std::string(info.param.name); });
