// The shipped stages: all clean, all finishable, and together they use
// every cell role the game knows.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/engine.h"
#include "tools/scene/check.h"
#include "tools/scene/prove.h"
#include "tools/scene/file_bytes.h"
#include "tools/scene/stage_play.h"
#include "tools/scene/stages.h"

using namespace marshdash;
using namespace marshdash::scenetool;

namespace {

constexpr int MIN_STAGES = 8;

std::string read(const std::string& path) {
    std::string bytes, error;
    EXPECT_TRUE(readFileBytes(path, bytes, error)) << path << ": " << error;
    return bytes;
}

std::vector<std::string> shippedStages() { return readStages(LEVELS_SOURCE_DIR); }

// The lines as the game reads them: the six positional lines as stored, then each setting line.
std::vector<std::string> sceneLines(const std::string& bytes) {
    struct Lines : SceneObserver {
        std::vector<std::string> lines;
        void positional(int, const LineRead&, const char* stored) override { lines.emplace_back(stored); }
        void setting(const LineRead& read, const char* line, const Setting&, const GameState&, int) override {
            if (read.length > 0) lines.emplace_back(line);
        }
    } collect;
    auto g = std::make_unique<GameState>();
    clearSceneForLoad(*g);
    MemorySource source(bytes);
    SceneReader reader(source);
    readScene(reader, *g, &collect);
    return collect.lines;
}

}   // namespace

TEST(Levels, EnoughStagesEachCopiedNextToTheProgram) {
    const std::vector<std::string> stages = shippedStages();
    ASSERT_GE(stages.size(), static_cast<size_t>(MIN_STAGES));
    for (size_t i = 0; i < stages.size(); ++i) {
        const std::string name = "/scene" + std::to_string(i + 1) + ".txt";
        EXPECT_EQ(read(std::string(BUILD_DIR) + name), stages[i]) << name;
    }
}

std::string stageFile(int n) { return std::string(LEVELS_SOURCE_DIR) + "/scene" + std::to_string(n) + ".txt"; }

class Stage : public ::testing::TestWithParam<int> {};

TEST_P(Stage, PassesCheckAndHasATitle) {
    const std::string bytes = read(stageFile(GetParam()));
    for (const Problem& p : checkScene(bytes)) ADD_FAILURE() << "line " << p.line << ": " << p.message;
    EXPECT_GT(sceneLines(bytes).at(0).size(), 1u) << "a stage needs a title";
}

TEST_P(Stage, IsProvenAtEveryPhaseAndItsPathsReplay) {
    const std::string bytes = read(stageFile(GetParam()));
    const Proof proof = proveScene(bytes);
    ASSERT_TRUE(proof.readable) << proof.error;
    EXPECT_TRUE(proof.proven());
    for (const PhaseRun& run : proof.phases) {
        EXPECT_TRUE(run.complete) << "at clock " << run.start.clock << ": " << run.failure;
        if (!run.complete) continue;
        // The paths, played one after the other, fill the same homes.
        std::string keys;
        std::vector<int> columns;
        for (const HomeRun& home : run.homes) {
            keys += home.keys + " ";
            columns.push_back(home.column);
        }
        EXPECT_EQ(replayKeys(bytes, run.start, keys), columns) << "at clock " << run.start.clock;
    }
    for (const HomeColumn& c : proof.columns)
        EXPECT_EQ(c.reachedPhases, static_cast<int>(proof.phases.size())) << "home at column " << c.column;
}

INSTANTIATE_TEST_SUITE_P(Shipped, Stage, ::testing::Range(1, static_cast<int>(shippedStages().size()) + 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "scene" + std::to_string(info.param);
                         });

TEST(Levels, EachStageIsHarderThanTheOneBefore) {
    // By rate's whole-stage figure: the chance that an up-eager player
    // completes the stage from a fresh game falls from stage to stage, by
    // steps a player can take. Fewer games than rate plays, with a fixed seed.
    constexpr double FIRST_AT_LEAST = 0.95;
    constexpr double LAST_AT_LEAST = 0.25;
    constexpr double LAST_AT_MOST = 0.40;
    constexpr double LARGEST_STEP = 0.20;
    const std::vector<std::string> stages = shippedStages();
    ASSERT_GE(stages.size(), static_cast<size_t>(MIN_STAGES));
    StageOptions options;
    options.games = 1000;
    std::vector<double> eager;
    for (size_t i = 0; i < stages.size(); ++i) {
        std::string error;
        const StageOdds odds = playStage(stages[i], Player::UP_EAGER, freshLives(), options, error);
        ASSERT_TRUE(error.empty()) << error;
        EXPECT_EQ(odds.cut, 0) << "scene" << i + 1;
        eager.push_back(odds.share);
        if (i > 0) {
            EXPECT_LE(eager[i], eager[i - 1]) << "scene" << i + 1 << " is easier than scene" << i;
            EXPECT_LE(eager[i - 1] - eager[i], LARGEST_STEP) << "scene" << i + 1 << " after scene" << i;
        }
    }
    EXPECT_GE(eager.front(), FIRST_AT_LEAST);
    EXPECT_GE(eager.back(), LAST_AT_LEAST);
    EXPECT_LE(eager.back(), LAST_AT_MOST);
}

TEST(Levels, TogetherTheyUseEveryCellRole) {
    const std::set<uint8_t> roles = {0x20, 0x5E, 0x38, 0xAE, 0xAF, 0xB0, 0xB1, 0xB2};
    std::set<uint8_t> used;
    bool digits = false, flies = false, left = false, right = false;
    for (const std::string& stage : shippedStages()) {
        const std::vector<std::string> lines = sceneLines(stage);
        for (size_t i = 1; i < POSITIONAL_LINES && i < lines.size(); ++i)
            for (unsigned char c : lines[i]) {
                used.insert(c);
                digits = digits || (c >= '0' && c <= '9' && c != '8');
            }
        for (size_t i = POSITIONAL_LINES; i < lines.size(); ++i) {
            const std::string& t = lines[i];
            flies = flies || t.rfind("FLY-APPEAR:", 0) == 0;
            if (t.rfind("SPEED: -", 0) == 0)
                right = true;
            else if (t.rfind("SPEED: ", 0) == 0 && t != "SPEED: 0\n")
                left = true;
        }
    }
    for (uint8_t role : roles) EXPECT_TRUE(used.count(role)) << "byte 0x" << std::hex << int(role) << " unused";
    EXPECT_TRUE(digits);
    EXPECT_TRUE(flies);
    EXPECT_TRUE(left && right) << "lanes should run both ways somewhere";
}

TEST(Prove, ReportsTheHomeThatCannotBeReached) {
    // Nothing but water between the bank and the homes.
    const std::string drowned = "Water\n##^####^####^####^##\n \n \n \n0000000000\nHOMES: 1\nTIME: 20\n";
    ProveOptions options;
    options.phases = 2;
    const Proof proof = proveScene(drowned, options);
    ASSERT_TRUE(proof.readable);
    EXPECT_FALSE(proof.proven());
    ASSERT_EQ(proof.phases.size(), 2u);
    EXPECT_EQ(proof.phases[0].failure.rfind("home 1 cannot be reached", 0), 0u) << proof.phases[0].failure;
}

TEST(Prove, SecondHomeBlockedOnceTheOnlyReachableOneIsFilled) {
    // A still stair of safe cells leads to column 2 only; the home at column 17 sits over water.
    const std::string scene =
        "Stair\n##^##############^##\n"
        "000                 \n000                 \n000                 \n"
        "00000000000000000000\nHOMES: 2\nTIME: 15\n";
    ProveOptions options;
    options.phases = 1;
    const Proof proof = proveScene(scene, options);
    ASSERT_EQ(proof.phases.size(), 1u);
    EXPECT_FALSE(proof.proven());
    EXPECT_FALSE(proof.limitReached());
    ASSERT_EQ(proof.columns.size(), 2u);
    EXPECT_EQ(proof.columns[0].column, 2);
    EXPECT_EQ(proof.columns[0].keys.size(), 21u);   // 17 steps left, then 4 up
    EXPECT_EQ(proof.columns[1].reachedPhases, 0);
    const std::string& failure = proof.phases[0].failure;
    EXPECT_EQ(failure.rfind("home 2 cannot be reached", 0), 0u) << failure;
    EXPECT_NE(failure.find("no further than row 1"), std::string::npos) << failure;
    EXPECT_NE(failure.find("a filled home (0x94)"), std::string::npos) << failure;
}
