#pragma once
// The scene tool's command line: its commands and their options, as one table
// over the shared parser.

#include <string>
#include <vector>

#include "cli/options.h"

namespace marshdash::scenetool {

struct SceneArgs {
    std::vector<std::string> files;
    long phases = 8;
    long period;
    long frames = 40;
    long limit;
    long games;
    long seed;
    bool all = false;

    SceneArgs();   // the engine's step, the search's and the random players' defaults
};

// The tool's name, a usage line per command and the commands' help.
cli::Program sceneProgram();
// Every option of the tool, its defaults taken from `args` and storing into it.
std::vector<cli::Option> sceneOptionTable(SceneArgs& args);

}   // namespace marshdash::scenetool
