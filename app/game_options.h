#pragma once
// The command line of marshdash: its table of options over the shared parser,
// so a new option is one more row.

#include <cstdio>
#include <vector>

#include "cli/options.h"

namespace marshdash {

struct CommandLine {
    bool mute = false;   // no sound this run, the remembered choice kept
    bool printSign = false;   // print a line per sign and exit
    bool newInstance = false;   // run beside a game already running
};

// The game's name, usage line and help text.
cli::Program commandLineProgram();
// Every option of the game, storing into `line`.
std::vector<cli::Option> commandLineOptions(CommandLine& line);

// Reads argv[1..]: RUN with `line` filled, or EXIT_OK after --help or
// --version on `out`, or EXIT_USAGE after one line and a hint on `err`.
cli::Parsed parseCommandLine(int argc, const char* const* argv, CommandLine& line, std::FILE* out, std::FILE* err);

}   // namespace marshdash
