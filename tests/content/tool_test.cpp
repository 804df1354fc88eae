// The command-line tool: its exit status and messages, and that no file
// content makes it or the engine under it fail.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>

#include "game/engine.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tools/scene/check.h"
#include "tools/scene/host_fixed.h"
#include "tools/scene/prove.h"
#include "tools/scene/rate.h"
#include "tools/scene/show.h"
#include "tools/scene/stage_exact.h"
#include "tools/scene/stage_play.h"

using namespace marshdash;
using namespace marshdash::scenetool;

namespace {

struct ToolRun {
    int status;
    std::string output;   // stdout and stderr together
};

ToolRun runTool(const std::string& args) {
    const test::ProgramRun run = test::runProgram(SCENE_TOOL, args);
    return {run.status, run.out + run.err};
}

class ToolFiles : public ::testing::Test {
protected:
    std::string write(const std::string& name, const std::string& bytes) { return dir_.write(name, bytes); }
    test::TempDir dir_;
};

const std::string GOOD =
    "Good\n##^#################\n"
    "000                 \n000                 \n000                 \n"
    "00000000000000000000\nHOMES: 1\nTIME: 30\n";

}   // namespace

TEST_F(ToolFiles, ExitStatusAndMessages) {
    const std::string good = write("good.txt", GOOD);
    const std::string bad = write("bad.txt", "Bad\n^^\n");
    const std::string missing = dir_.file("missing.txt");
    const std::string empty = write("empty.txt", "");
    write("scene1.txt", GOOD);
    const std::string second = write("scene2.txt", GOOD);
    const std::string lonely = write("scene5.txt", GOOD);
    struct Case {
        std::string args;
        int status;
        std::string fragment;
    };
    const Case cases[] = {
        {"check " + good, 0, good + ": ok"},
        {"check " + bad, 1, bad + ":2: home row has 2 cells"},
        {"check " + missing, 2, missing + ": cannot open"},
        {"prove " + good, 0, "home 1: column 2, 21 ticks"},
        {"prove --limit 5 " + good, 3, "search limit reached"},
        {"rate --phases 2 --games 50 " + good, 0, "up-eager"},
        {"rate --phases 2 --games 50 " + good, 0, "whole stage, fresh game (3 lives): random "},
        {"rate --games 50 " + second, 0, "whole stage, from scene1.txt on:"},
        {"rate --games 50 " + lonely, 0, "scene1.txt to scene4.txt are not all there"},
        {"rate --games 0 " + good, 2, "--games needs a whole number from 1 to 1000000000, not '0'"},
        {"rate --limit 5 --games 50 " + good, 3, "(search limit reached)"},
        {"rate " + missing, 2, "cannot open"},
        {"prove --phases 1 " + bad, 1, "NOT proven"},
        {"show --frames 2 " + good, 0, "|00000000000000000000|"},
        {"show " + missing, 2, "cannot open"},
        {"check", 2, "usage"},
        {"prove --phases zero " + good, 2, "--phases needs a whole number from 1 to 100000, not 'zero'"},
        {"show --frames ", 2, "option '--frames' needs a value"},
        {"check --verbose " + good, 2, "unknown option '--verbose'"},
        {"frobnicate " + good, 2, "unknown command 'frobnicate'"},
        {"show " + good + " " + good, 2, "show takes one FILE, not 2"},
        {"show " + empty, 1, empty + ": the file is empty"},
        {"check " + dir_.path, 2, dir_.path + ": is a directory"},
        {"show " + dir_.path, 2, dir_.path + ": is a directory"},
        {"check /dev/null", 2, "/dev/null: is not a regular file"},
    };
    for (const Case& c : cases) {
        const ToolRun run = runTool(c.args);
        EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.output;
        EXPECT_NE(run.output.find(c.fragment), std::string::npos) << c.args << "\n" << run.output;
    }
}

TEST(SceneTool, ShowDrawsTwentyGlyphsPerRow) {
    ShowOptions options;
    options.frames = 3;
    int frames = 0;
    std::string error;
    ASSERT_TRUE(showScene(
        GOOD, options,
        [&](uint32_t, const FrameRows& rows) {
            ++frames;
            ASSERT_EQ(rows.size(), 5u);
            EXPECT_EQ(rows[0], "##^#################");
            for (const std::string& row : rows) {
                size_t glyphs = 0;
                for (unsigned char c : row) glyphs += (c & 0xC0) != 0x80;
                EXPECT_EQ(glyphs, 20u);
            }
        },
        error))
        << error;
    EXPECT_EQ(frames, 3);
}

TEST(SceneTool, AnyBytesAreHandled) {
    // Arbitrary files, some built from scene-like pieces, through every command.
    std::mt19937 rng(12345);
    const std::string pieces[] = {"\n",
                                  "\r\n",
                                  "^",
                                  " ",
                                  "8",
                                  "\xAE",
                                  "\xAF",
                                  "\xB0",
                                  "\xB1",
                                  "\xB2",
                                  "LINE:",
                                  "SPEED:",
                                  "-",
                                  "9",
                                  "TIME:2",
                                  "HOMES:",
                                  "FROG-X:",
                                  "\x1A",
                                  std::string(1, '\0'),
                                  "FLY-APPEAR:1",
                                  "CROC-EAT:1",
                                  "CROC-DIVE:99",
                                  "CROC-ABOVE:2",
                                  "2147483647",
                                  "\xE2\x96\x93",
                                  "\xA9",
                                  "TIME:99999999999",
                                  "HOMES:-3"};
    ProveOptions prove;
    prove.phases = 1;
    prove.limits.maxStates = 20'000;   // a huge TIME would otherwise search for long
    RateOptions rate;
    rate.phases = 1;
    rate.limits = prove.limits;
    StageOptions stage;
    stage.games = 3;
    stage.maxTicks = 2'000;
    ShowOptions show;
    show.frames = 4;
    for (int i = 0; i < 60; ++i) {
        std::string file;
        const int length = static_cast<int>(rng() % 300);
        for (int k = 0; k < length; ++k) {
            if (i % 2 == 0)
                file += static_cast<char>(rng() & 0xFF);
            else
                file += pieces[rng() % std::size(pieces)];
        }
        checkScene(file);
        // The reader gives the game's loader and the checker the same scene.
        auto fromMemory = std::make_unique<GameState>();
        clearSceneForLoad(*fromMemory);
        MemorySource source(file);
        SceneReader reader(source);
        readScene(reader, *fromMemory);
        fromMemory->frogState = FROG_ALIVE;
        SceneFolder folder;
        std::string folderError;
        ASSERT_TRUE(folder.create(file, folderError)) << folderError;
        auto fromFile = std::make_unique<GameState>();
        std::snprintf(fromFile->programDir, sizeof fromFile->programDir, "%s", folder.dir().c_str());
        fromFile->stage = 1;
        FixedHost host;
        loadScene(*fromFile, host);
        EXPECT_EQ(std::memcmp(fromMemory->sceneTitle, fromFile->sceneTitle,
                              offsetof(GameState, flySeed) - offsetof(GameState, sceneTitle)),
                  0)
            << "file " << i;
        const Proof proof = proveScene(file, prove);
        EXPECT_TRUE(proof.readable);
        EXPECT_TRUE(rateScene(file, rate).readable);
        exactStage(file, Player::UP_EAGER, rate, 2'000);
        std::string stageError;
        EXPECT_EQ(playStage(file, Player::RANDOM, freshLives(), stage, stageError).games, stage.games);
        std::string error;
        showScene(
            file, show, [](uint32_t, const FrameRows&) {}, error);
    }
}
