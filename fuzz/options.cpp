// The shared command-line parser: the input split at zero bytes into
// arguments, read by a table of flags and by a table with values and
// operands. A line of flags must read as its arguments do one by one: a
// usage error when any one is refused, otherwise every flag that any one
// sets. Every line ends in one of three ways: run with nothing printed,
// help or version on the output only, or one "NAME: ..." line and the hint
// to --help on the error output only.

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/options.h"
#include "cli/version.h"

namespace {

namespace cli = marshdash::cli;

const cli::Program PROGRAM{"fuzzed", {"[OPTION]... [FILE]..."}, "About.", "Footer."};

struct Flags {
    bool mute = false;
    bool printSign = false;
    bool newInstance = false;
    bool operator==(const Flags&) const = default;
};

std::vector<cli::Option> flagTable(Flags& flags) {
    return {cli::flag("--mute", "one", flags.mute), cli::flag("--print-sign", "two", flags.printSign),
            cli::flag("--new-instance", "three", flags.newInstance)};
}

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

cli::Parsed parse(const std::vector<std::string>& args, const std::vector<cli::Option>& table,
                  std::vector<std::string>* operands, Printed& printed) {
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    Capture out, err;
    const cli::Parsed result =
        cli::parse(PROGRAM, table, static_cast<int>(args.size()), argv.data(), operands, out.file(), err.file());
    printed = {out.text(), err.text()};
    return result;
}

// The ending fits the result: nothing, output only, or the two lines of a usage error.
void checkEnding(cli::Parsed result, const Printed& printed) {
    const std::string hint = "Try 'fuzzed --help' for more information.\n";
    switch (result) {
    case cli::Parsed::RUN:
        if (!printed.out.empty() || !printed.err.empty()) std::abort();
        break;
    case cli::Parsed::EXIT_OK:
        if (printed.out.empty() || !printed.err.empty()) std::abort();
        break;
    case cli::Parsed::EXIT_USAGE:
        if (!printed.out.empty() || printed.err.rfind("fuzzed: ", 0) != 0 || printed.err.size() < hint.size() ||
            printed.err.compare(printed.err.size() - hint.size(), hint.size(), hint) != 0)
            std::abort();
        break;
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

    Printed printed;
    bool dashes = false;   // after "--" every argument is an operand, which the flags refuse
    for (size_t i = 1; i < args.size(); ++i) dashes = dashes || args[i] == "--";
    bool refused = false;
    Flags each;
    for (size_t i = 1; i < args.size(); ++i) {
        Flags alone;
        const cli::Parsed result = parse({args[0], args[i]}, flagTable(alone), nullptr, printed);
        checkEnding(result, printed);
        refused = refused || result == cli::Parsed::EXIT_USAGE;
        each.mute = each.mute || alone.mute;
        each.printSign = each.printSign || alone.printSign;
        each.newInstance = each.newInstance || alone.newInstance;
    }
    Flags whole;
    const cli::Parsed result = parse(args, flagTable(whole), nullptr, printed);
    checkEnding(result, printed);
    if (!dashes) {
        if ((result == cli::Parsed::EXIT_USAGE) != refused) std::abort();
        if (!refused && !(whole == each)) std::abort();
    }

    // Values and operands: each number stored is in its range, and every
    // operand is one of the arguments.
    long ranged = 0;
    long least = 1;
    std::string text;
    bool flag = false;
    const std::vector<cli::Option> valued = {
        cli::number("--number", "N", "a number", ranged, -5, 100),
        cli::number("--least", "N", "a number", least, 1, LONG_MAX),
        cli::text("--text", "TEXT", "a text", text),
        cli::flag("--flag", "a flag", flag),
        {"--refuse", "X", "always refused",
         [](const std::string& value, std::string& error) {
             error = "refused '" + value + "'";
             return false;
         }},
    };
    std::vector<std::string> operands;
    const cli::Parsed withValues = parse(args, valued, &operands, printed);
    checkEnding(withValues, printed);
    if (ranged < -5 || ranged > 100 || least < 1) std::abort();
    if (operands.size() >= args.size()) std::abort();
    for (const std::string& operand : operands) {
        bool given = false;
        for (size_t i = 1; i < args.size(); ++i) given = given || args[i] == operand;
        if (!given) std::abort();
    }
    if (withValues == cli::Parsed::EXIT_OK && printed.out.rfind("usage: fuzzed ", 0) != 0 &&
        printed.out != "fuzzed " + std::string(marshdash::VERSION) + "\n")
        std::abort();
    return 0;
}
