// The parser over a small table: values in both forms, operands, the order of
// refusals and answers, each usage error's one form, and the help's layout.

#include "cli/options.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/version.h"

using namespace marshdash;

namespace {

// One parse over a table of every kind of option, with what it stored and printed.
struct Outcome {
    cli::Parsed result = cli::Parsed::RUN;
    bool flag = false;
    std::string text;
    long number = 0;
    std::vector<std::string> operands;
    std::string out, err;
};

const cli::Program PROGRAM{"prog", {"[OPTION]... FILE..."}, "Does a thing.", "See prog(6)."};

std::string closeAndRead(std::FILE* file, char*& data, size_t& size) {
    std::fclose(file);
    std::string text(data, size);
    std::free(data);
    return text;
}

Outcome parse(std::vector<std::string> args, bool takesOperands = true) {
    Outcome run;
    const std::vector<cli::Option> table = {
        cli::flag("--flag", "a flag", run.flag),
        cli::text("--text", "TEXT", "a text", run.text),
        cli::number("--number", "N", "a number", run.number, 1, 50),
        {"--refused", "X", "never taken",
         [](const std::string& value, std::string& error) {
             error = "no '" + value + "' here";
             return false;
         }},
    };
    args.insert(args.begin(), "prog");
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    char *outData = nullptr, *errData = nullptr;
    size_t outSize = 0, errSize = 0;
    std::FILE* out = open_memstream(&outData, &outSize);
    std::FILE* err = open_memstream(&errData, &errSize);
    run.result = cli::parse(PROGRAM, table, static_cast<int>(args.size()), argv.data(),
                            takesOperands ? &run.operands : nullptr, out, err);
    run.out = closeAndRead(out, outData, outSize);
    run.err = closeAndRead(err, errData, errSize);
    return run;
}

}   // namespace

TEST(CliParse, StoresValuesInBothFormsAndKeepsOperandsInOrder) {
    const Outcome run = parse({"a", "--number", "7", "--text=x=y", "-", "--flag", "--", "--number", "b"});
    ASSERT_EQ(run.result, cli::Parsed::RUN) << run.err;
    EXPECT_TRUE(run.flag);
    EXPECT_EQ(run.text, "x=y");
    EXPECT_EQ(run.number, 7);
    EXPECT_EQ(run.operands, (std::vector<std::string>{"a", "-", "--number", "b"}));
    EXPECT_EQ(run.out + run.err, "");
    // A value may look like an option, and may be empty.
    EXPECT_EQ(parse({"--text", "--flag"}).text, "--flag");
    EXPECT_EQ(parse({"--text="}).result, cli::Parsed::RUN);
}

TEST(CliParse, EveryUsageErrorIsOneLineAndTheHint) {
    const struct {
        std::vector<std::string> args;
        bool takesOperands;
        std::string line;
    } cases[] = {
        {{"--bogus"}, true, "unknown option '--bogus'"},
        {{"--bogus=3"}, true, "unknown option '--bogus'"},
        {{"-x"}, true, "unknown option '-x'"},
        {{"--flag", "--number"}, true, "option '--number' needs a value"},
        {{"--flag=yes"}, true, "option '--flag' takes no value"},
        {{"--version=2"}, true, "option '--version' takes no value"},
        {{"--number", "0"}, true, "--number needs a whole number from 1 to 50, not '0'"},
        {{"--number=7x"}, true, "--number needs a whole number from 1 to 50, not '7x'"},
        {{"--number", " 7"}, true, "--number needs a whole number from 1 to 50, not ' 7'"},
        {{"--number", "99999999999999999999"},
         true,
         "--number needs a whole number from 1 to 50, not '99999999999999999999'"},
        {{"--refused", "it"}, true, "no 'it' here"},
        {{"file"}, false, "unexpected argument 'file'"},
        // The first refusal is the one reported, and it wins over --help after it or before it.
        {{"--help", "--bogus", "--number"}, true, "unknown option '--bogus'"},
    };
    for (const auto& c : cases) {
        const Outcome run = parse(c.args, c.takesOperands);
        EXPECT_EQ(run.result, cli::Parsed::EXIT_USAGE) << c.line;
        EXPECT_EQ(run.err, "prog: " + c.line + "\nTry 'prog --help' for more information.\n");
        EXPECT_EQ(run.out, "") << c.line;
    }
    EXPECT_EQ(cli::exitStatus(cli::Parsed::EXIT_USAGE), 2);
    EXPECT_EQ(cli::exitStatus(cli::Parsed::EXIT_OK), 0);
}

TEST(CliParse, HelpAndVersionAnswerAWholeGoodLine) {
    const Outcome version = parse({"a", "--version", "--flag"});
    EXPECT_EQ(version.result, cli::Parsed::EXIT_OK);
    EXPECT_EQ(version.out, std::string("prog ") + VERSION + "\n");
    EXPECT_EQ(version.err, "");
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--version", "--help"}, {"-h"}}) {
        const Outcome help = parse(args);
        EXPECT_EQ(help.result, cli::Parsed::EXIT_OK);
        EXPECT_EQ(help.out.rfind("usage: prog [OPTION]... FILE...\nDoes a thing.\n", 0), 0u) << help.out;
        EXPECT_NE(help.out.find("  --number N   a number\n"), std::string::npos) << help.out;
        EXPECT_NE(help.out.find("\nSee prog(6).\n"), std::string::npos) << help.out;
    }
}

TEST(CliHelp, WrapsUnderItsColumnAndPutsALongLabelAbove) {
    bool unused = false;
    std::string value;
    const std::vector<cli::Option> table = {
        cli::flag("--short", std::string(30, 'a') + " " + std::string(30, 'b') + " " + std::string(30, 'c'), unused),
        cli::text("--a-very-long-option-name", "VALUE", "text", value),
    };
    const cli::Program program{"prog", {"check FILE", "show FILE"}, "", ""};
    EXPECT_EQ(cli::helpText(program, table),
              "usage: prog check FILE\n"
              "       prog show FILE\n"
              "\nOptions:\n"
              "  --short     " +
                  std::string(30, 'a') + " " + std::string(30, 'b') + "\n" + "              " + std::string(30, 'c') +
                  "\n" +
                  "  --a-very-long-option-name VALUE\n"
                  "              text\n"
                  "  -h, --help  show this help and exit\n"
                  "  --version   show the version and exit\n");
}
