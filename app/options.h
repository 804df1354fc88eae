#pragma once
// The command line of marshdash: a table of options, each row naming what it
// sets, so a new option is one more row.

#include <cstdio>

namespace marshdash {

struct CommandLine {
    bool help = false;
    bool version = false;
    bool mute = false;   // no sound this run, the remembered choice kept
    bool printSign = false;   // print a line per sign and exit
    bool newInstance = false;   // run beside a game already running
};

enum class ParseResult { RUN, EXIT_OK, EXIT_USAGE };

// Reads argv[1..]. Prints the usage for --help and the version for --version
// on `out` (EXIT_OK), or one line and a hint to --help on `err` for anything
// it does not know (EXIT_USAGE).
ParseResult parseCommandLine(int argc, char** argv, CommandLine& line, std::FILE* out, std::FILE* err);

}   // namespace marshdash
