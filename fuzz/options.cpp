// The programs' command lines, each read by the program's own option table
// over the shared parser: the input split at zero bytes into arguments and
// read as the game's line (flags only), the simulator's (values checked by
// their own rules, no operands) and the scene tool's (numbers and operands).
// A line of the game's flags must read as its arguments do one by one: a
// usage error when any one is refused, otherwise every flag that any one
// sets. Every line ends in one of three ways: run with nothing printed, the
// help made from the table or the version on the output only, or one
// "NAME: ..." line and the hint to --help on the error output only.

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/game_options.h"
#include "cli/options.h"
#include "cli/version.h"
#include "sign/sign_options.h"
#include "terminal/serial_line.h"
#include "tools/scene/scene_options.h"

namespace {

namespace cli = marshdash::cli;
using marshdash::CommandLine;
using marshdash::SignOptions;
using marshdash::scenetool::SceneArgs;

// What a parse printed on each stream.
struct Printed {
    std::string out, err;
};

class Capture {
public:
    Capture() : file_(open_memstream(&data_, &size_)) {
        if (file_ == nullptr) std::abort();
    }
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;
    ~Capture() { std::free(data_); }
    std::FILE* file() { return file_; }
    std::string text() {
        std::fclose(file_);
        file_ = nullptr;
        return std::string(data_, size_);
    }

private:
    char* data_ = nullptr;
    size_t size_ = 0;
    std::FILE* file_;
};

// Parses `args` with the program's table and checks how the line ended: nothing,
// the table's help or the version on the output only, or the two lines of a
// usage error.
cli::Parsed parse(const cli::Program& program, const std::vector<cli::Option>& table,
                  const std::vector<std::string>& args, std::vector<std::string>* operands) {
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    Capture out, err;
    const cli::Parsed result =
        cli::parse(program, table, static_cast<int>(args.size()), argv.data(), operands, out.file(), err.file());
    const Printed printed{out.text(), err.text()};
    const std::string hint = "Try '" + program.name + " --help' for more information.\n";
    switch (result) {
    case cli::Parsed::RUN:
        if (!printed.out.empty() || !printed.err.empty()) std::abort();
        break;
    case cli::Parsed::EXIT_OK:
        if (!printed.err.empty() || (printed.out != cli::helpText(program, table) &&
                                     printed.out != program.name + " " + std::string(marshdash::VERSION) + "\n"))
            std::abort();
        break;
    case cli::Parsed::EXIT_USAGE:
        if (!printed.out.empty() || printed.err.rfind(program.name + ": ", 0) != 0 ||
            printed.err.size() < hint.size() ||
            printed.err.compare(printed.err.size() - hint.size(), hint.size(), hint) != 0)
            std::abort();
        break;
    }
    return result;
}

bool sameFlags(const CommandLine& a, const CommandLine& b) {
    return a.mute == b.mute && a.printSign == b.printSign && a.newInstance == b.newInstance;
}

// The game's flags: the whole line reads as its arguments one by one.
void fuzzGameLine(const std::vector<std::string>& args) {
    const cli::Program program = marshdash::commandLineProgram();
    bool dashes = false;   // after "--" every argument is an operand, which the game refuses
    bool refused = false;
    CommandLine each;
    for (size_t i = 1; i < args.size(); ++i) {
        dashes = dashes || args[i] == "--";
        CommandLine alone;
        const cli::Parsed result = parse(program, marshdash::commandLineOptions(alone), {args[0], args[i]}, nullptr);
        refused = refused || result == cli::Parsed::EXIT_USAGE;
        each.mute = each.mute || alone.mute;
        each.printSign = each.printSign || alone.printSign;
        each.newInstance = each.newInstance || alone.newInstance;
    }
    CommandLine whole;
    const cli::Parsed result = parse(program, marshdash::commandLineOptions(whole), args, nullptr);
    if (dashes) return;
    if ((result == cli::Parsed::EXIT_USAGE) != refused) std::abort();
    if (!refused && !sameFlags(whole, each)) std::abort();
}

// The simulator's line: what runs is within the rules of each value.
void fuzzSignLine(const std::vector<std::string>& args) {
    SignOptions options;
    const cli::Parsed result = parse(marshdash::signProgram(), marshdash::signOptionTable(options), args, nullptr);
    if (result != cli::Parsed::RUN) return;
    const marshdash::SerialLine& line = options.serial.line;
    if (options.frameLimit < 0 || !marshdash::serialBaudOffered(line.baud) || line.dataBits < 5 || line.dataBits > 8 ||
        (line.stopBits != 1 && line.stopBits != 2))
        std::abort();
}

// The scene tool's line: each number stored is in its range, and every operand
// is one of the arguments.
void fuzzSceneLine(const std::vector<std::string>& args) {
    SceneArgs scene;
    std::vector<std::string> operands;
    parse(marshdash::scenetool::sceneProgram(), marshdash::scenetool::sceneOptionTable(scene), args, &operands);
    if (scene.phases < 1 || scene.phases > 100'000 || scene.period < 1 || scene.period > 60'000 || scene.limit < 1 ||
        scene.games < 1 || scene.seed < 1 || scene.frames < 1 || scene.frames > 100'000)
        std::abort();
    if (operands.size() >= args.size()) std::abort();
    for (const std::string& operand : operands) {
        bool given = false;
        for (size_t i = 1; i < args.size(); ++i) given = given || args[i] == operand;
        if (!given) std::abort();
    }
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args{"fuzzed"};
    if (size > 0) args.emplace_back();
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back().push_back(static_cast<char>(data[i]));
    }
    fuzzGameLine(args);
    fuzzSignLine(args);
    fuzzSceneLine(args);
    return 0;
}
