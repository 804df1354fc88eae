#include "app/game_options.h"

namespace marshdash {

cli::Parsed parseCommandLine(int argc, const char* const* argv, CommandLine& line, std::FILE* out, std::FILE* err) {
    const cli::Program program{"marshdash",
                               {"[OPTION]..."},
                               "Plays Marshdash in a window and mirrors it to the LED sign.",
                               "Settings and the high score: Settings.ini, see marshdash(6)."};
    const std::vector<cli::Option> options = {
        cli::flag("--mute", "start without sound (the Sound setting is kept)", line.mute),
        cli::flag("--print-sign", "print each sign's kind and where it is, a line each, and exit", line.printSign),
        cli::flag("--new-instance", "run even when the game already runs in this session", line.newInstance),
    };
    return cli::parse(program, options, argc, argv, nullptr, out, err);
}

}   // namespace marshdash
