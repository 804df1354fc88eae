#pragma once
// The simulator's command line: where it accepts the game (TCP, or a serial
// port or pseudo-terminal and its line), the web view, the view and the frame
// limit, as one table over the shared parser.

#include <cstdio>
#include <string>
#include <vector>

#include "cli/options.h"
#include "terminal/sign_config.h"

namespace marshdash {

inline constexpr const char* SIGN_PROGRAM_NAME = "marshdash-sign";

struct SerialOptions {
    std::string device;   // empty: TCP; "pty": a new pseudo-terminal
    SerialLine line;
};

struct SignOptions {
    std::string listen;   // HOST:PORT to accept the game on
    long frameLimit = 0;   // 0 = run until interrupted
    bool plain = false;
    SerialOptions serial;
    std::string web;   // [ADDRESS:]PORT of the web view; empty for none

    SignOptions();
};

// Where the game looks for a sign when its settings say nothing: the default of --listen.
std::string defaultListenAddress();

// The simulator's name, usage lines and help text.
cli::Program signProgram();
// Every option of the simulator, storing into `into`.
std::vector<cli::Option> signOptionTable(SignOptions& into);

// Reads argv[1..] into `options`: RUN, or the exit status's cause after what
// it printed on `out` or `err`.
cli::Parsed parseSignOptions(int argc, const char* const* argv, SignOptions& options, std::FILE* out, std::FILE* err);

}   // namespace marshdash
