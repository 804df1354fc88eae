// The game's command line: the input split at zero bytes into arguments. The
// whole line must read as its arguments do one by one: a usage error when
// any one is refused, otherwise every flag that any one of them sets.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/options.h"

namespace {

using marshdash::CommandLine;
using marshdash::ParseResult;

std::FILE* sink() {
    static std::FILE* file = std::fopen("/dev/null", "w");
    if (file == nullptr) std::abort();
    return file;
}

ParseResult parse(std::vector<std::string> args, CommandLine& line) {
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    return marshdash::parseCommandLine(static_cast<int>(args.size()), argv.data(), line, sink(), sink());
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args{"marshdash"};
    if (size > 0) args.emplace_back();
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back().push_back(static_cast<char>(data[i]));
    }

    bool refused = false;
    CommandLine each;
    for (size_t i = 1; i < args.size(); ++i) {
        CommandLine alone;
        refused = refused || parse({args[0], args[i]}, alone) == ParseResult::EXIT_USAGE;
        each.help = each.help || alone.help;
        each.version = each.version || alone.version;
        each.mute = each.mute || alone.mute;
        each.printSign = each.printSign || alone.printSign;
    }
    CommandLine whole;
    const ParseResult result = parse(args, whole);
    if ((result == ParseResult::EXIT_USAGE) != refused) std::abort();
    if (refused) return 0;
    if (whole.help != each.help || whole.version != each.version || whole.mute != each.mute ||
        whole.printSign != each.printSign)
        std::abort();
    if ((result == ParseResult::RUN) == (whole.help || whole.version)) std::abort();
    return 0;
}
