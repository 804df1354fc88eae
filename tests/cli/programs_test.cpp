// The five programs read their command lines through the one parser: each
// says its name and the project's version, shows its help, and refuses an
// unknown option in the one form with exit status 2.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_program.h"

namespace {

using marshdash::test::ProgramRun;
using marshdash::test::runProgram;

struct Program {
    const char* name;
    const char* path;
};

const Program PROGRAMS[] = {
    {"marshdash", GAME_PROGRAM},        {"marshdash-sign", SIGN_PROGRAM},   {"marshdash-scene", SCENE_PROGRAM},
    {"marshdash-synth", SYNTH_PROGRAM}, {"marshdash-icons", ICONS_PROGRAM},
};

}   // namespace

TEST(Programs, VersionHelpAndAnUnknownOptionAlike) {
    for (const Program& program : PROGRAMS) {
        const std::string name = program.name;
        const ProgramRun version = runProgram(program.path, "--version");
        EXPECT_EQ(version.status, 0) << name;
        EXPECT_EQ(version.out, name + " " + PROJECT_VERSION + "\n");
        EXPECT_EQ(version.err, "") << name;

        const ProgramRun help = runProgram(program.path, "--help");
        EXPECT_EQ(help.status, 0) << name;
        EXPECT_EQ(help.out.rfind("usage: " + name + " ", 0), 0u) << help.out;
        EXPECT_NE(help.out.find("\n  --version "), std::string::npos) << help.out;

        const ProgramRun unknown = runProgram(program.path, "--bogus");
        EXPECT_EQ(unknown.status, 2) << name;
        EXPECT_EQ(unknown.out, "") << name;
        EXPECT_EQ(unknown.err, name + ": unknown option '--bogus'\nTry '" + name + " --help' for more information.\n");
    }
}

TEST(Programs, TheToolsSayWhatTheirOperandsShouldBe) {
    for (const Program& program : {PROGRAMS[2], PROGRAMS[3], PROGRAMS[4]}) {
        const std::string name = program.name;
        const ProgramRun bare = runProgram(program.path, "");
        EXPECT_EQ(bare.status, 2) << name;
        EXPECT_EQ(bare.err.rfind("usage: " + name + " ", 0), 0u) << bare.err;
        EXPECT_NE(bare.err.find("\nTry '" + name + " --help' for more information.\n"), std::string::npos) << bare.err;
    }
}
