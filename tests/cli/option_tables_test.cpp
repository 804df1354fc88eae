// The option tables the command-line fuzz target reads are the programs' own:
// each program's --help is the help made from the table it exposes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/game_options.h"
#include "sign/sign_options.h"
#include "tests/support/run_program.h"
#include "tools/scene/scene_options.h"

namespace {

namespace cli = marshdash::cli;
using marshdash::test::runProgram;

}   // namespace

TEST(OptionTables, EachProgramsHelpIsMadeFromTheTableItExposes) {
    marshdash::CommandLine line;
    marshdash::SignOptions sign;
    marshdash::scenetool::SceneArgs scene;
    const struct {
        const char* path;
        cli::Program program;
        std::vector<cli::Option> table;
    } programs[] = {
        {GAME_PROGRAM, marshdash::commandLineProgram(), marshdash::commandLineOptions(line)},
        {SIGN_PROGRAM, marshdash::signProgram(), marshdash::signOptionTable(sign)},
        {SCENE_PROGRAM, marshdash::scenetool::sceneProgram(), marshdash::scenetool::sceneOptionTable(scene)},
    };
    for (const auto& program : programs) {
        const std::string help = runProgram(program.path, "--help").out;
        EXPECT_EQ(help, cli::helpText(program.program, program.table)) << program.program.name;
        EXPECT_NE(help.find("\n  --"), std::string::npos) << help;
    }
}
