#pragma once
// One command-line parser for every program: a table of options, the --help
// text made from it, --version from the build's version, and every usage
// error in one form with exit status EXIT_USAGE.

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace marshdash::cli {

constexpr int EXIT_USAGE = 2;

// Takes an option's value; false with `error` saying why it is refused.
using Store = std::function<bool(const std::string& value, std::string& error)>;

struct Option {
    std::string name;   // "--listen"
    std::string valueName;   // "HOST:PORT" in the help; empty for a flag
    std::string help;   // a sentence for --help, wrapped there
    Store store;   // a flag's is called with an empty value
};

// A flag that sets `into`.
Option flag(const std::string& name, const std::string& help, bool& into);
// An option whose value is kept as given.
Option text(const std::string& name, const std::string& valueName, const std::string& help, std::string& into);
// An option whose value is a whole number from `lo` to `hi`.
Option number(const std::string& name, const std::string& valueName, const std::string& help, long& into, long lo,
              long hi);

struct Program {
    std::string name;   // "marshdash-sign"
    std::vector<std::string> synopses;   // each usage line after the name: "[OPTION]... OUTDIR"
    std::string about;   // printed under the usage lines by --help
    std::string footer;   // printed after the options by --help
};

enum class Parsed { RUN, EXIT_OK, EXIT_USAGE };

// Reads argv[1..] from left to right: "--name VALUE" and "--name=VALUE" for an
// option with a value, "--" ends the options. Arguments that are no option go
// to `operands`; with no `operands` each is refused. The first refusal is
// reported on `err` (EXIT_USAGE); otherwise --help (also -h) prints the help
// and --version "NAME VERSION" on `out` (EXIT_OK).
Parsed parse(const Program& program, const std::vector<Option>& options, int argc, const char* const* argv,
             std::vector<std::string>* operands, std::FILE* out, std::FILE* err);

// The exit status for a result that is not RUN: 0 or EXIT_USAGE.
int exitStatus(Parsed result);

// The help as --help prints it.
std::string helpText(const Program& program, const std::vector<Option>& options);

// "NAME: MESSAGE" and the hint to --help on `err`; returns EXIT_USAGE.
int usageError(const Program& program, std::FILE* err, const std::string& message);
// The usage lines and the hint to --help on `err`, for operands that do not
// fit them; returns EXIT_USAGE.
int badOperands(const Program& program, std::FILE* err);

}   // namespace marshdash::cli
