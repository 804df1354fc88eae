#include "app/game_options.h"

namespace marshdash {

cli::Program commandLineProgram() {
    return {"marshdash",
            {"[OPTION]..."},
            "Plays Marshdash in a window and mirrors it to the LED sign.",
            "Settings and the high score: Settings.ini, see marshdash(6)."};
}

std::vector<cli::Option> commandLineOptions(CommandLine& line) {
    return {
        cli::flag("--mute", "start without sound (the Sound setting is kept)", line.mute),
        cli::flag("--print-sign", "print each sign's kind and where it is, a line each, and exit", line.printSign),
        cli::flag("--new-instance", "run even when the game already runs in this session", line.newInstance),
    };
}

cli::Parsed parseCommandLine(int argc, const char* const* argv, CommandLine& line, std::FILE* out, std::FILE* err) {
    return cli::parse(commandLineProgram(), commandLineOptions(line), argc, argv, nullptr, out, err);
}

}   // namespace marshdash
