#include "app/options.h"

#include <cstring>

namespace marshdash {

namespace {

constexpr const char* PROGRAM = "marshdash";
#ifndef MARSHDASH_VERSION
#define MARSHDASH_VERSION "1.0.0"
#endif

struct Option {
    const char* name;
    const char* help;
    bool CommandLine::*flag;
};

const Option OPTIONS[] = {
    {"--help", "show this help and exit", &CommandLine::help},
    {"--version", "show the version and exit", &CommandLine::version},
    {"--mute", "start without sound (the Sound setting is kept)", &CommandLine::mute},
    {"--print-sign", "print each sign's kind and where it is, a line each, and exit", &CommandLine::printSign},
    {"--new-instance", "run even when the game already runs in this session", &CommandLine::newInstance},
};

void printUsage(std::FILE* out) {
    std::fprintf(out, "usage: %s [OPTION]...\nPlays Marshdash in a window and mirrors it to the LED sign.\n\n",
                 PROGRAM);
    for (const Option& option : OPTIONS) std::fprintf(out, "  %-14s %s\n", option.name, option.help);
    std::fputs("\nSettings and the high score: Settings.ini, see marshdash(6).\n", out);
}

}   // namespace

ParseResult parseCommandLine(int argc, char** argv, CommandLine& line, std::FILE* out, std::FILE* err) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const Option* found = nullptr;
        for (const Option& option : OPTIONS)
            if (std::strcmp(arg, option.name) == 0) found = &option;
        if (found == nullptr) {
            if (arg[0] == '-')
                std::fprintf(err, "%s: unknown option '%s'\n", PROGRAM, arg);
            else
                std::fprintf(err, "%s: unexpected argument '%s'\n", PROGRAM, arg);
            std::fprintf(err, "Try '%s --help' for more information.\n", PROGRAM);
            return ParseResult::EXIT_USAGE;
        }
        line.*(found->flag) = true;
    }
    if (line.help) {
        printUsage(out);
        return ParseResult::EXIT_OK;
    }
    if (line.version) {
        std::fprintf(out, "%s %s\n", PROGRAM, MARSHDASH_VERSION);
        return ParseResult::EXIT_OK;
    }
    return ParseResult::RUN;
}

}   // namespace marshdash
