#include "cli/options.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>

#include "cli/version.h"

namespace marshdash::cli {

namespace {

constexpr size_t HELP_WIDTH = 79;
constexpr size_t WIDEST_LABEL = 24;   // a longer one has its text on the next line

const char* const HELP_HELP = "show this help and exit";
const char* const VERSION_HELP = "show the version and exit";

std::string quoted(const std::string& text) { return "'" + text + "'"; }

// "  LABEL  TEXT" with TEXT wrapped at word ends and its lines under one another.
void appendRow(std::string& out, const std::string& label, const std::string& help, size_t column) {
    std::string line = "  " + label;
    if (line.size() + 2 > column) {
        out += line + "\n";
        line.clear();
    }
    line.resize(column, ' ');
    bool fresh = true;   // nothing after the indent yet
    size_t at = 0;
    while (at < help.size()) {
        const size_t end = std::min(help.find(' ', at), help.size());
        const std::string word = help.substr(at, end - at);
        at = end + 1;
        if (word.empty()) continue;
        if (!fresh && line.size() + 1 + word.size() > HELP_WIDTH) {
            out += line + "\n";
            line.assign(column, ' ');
            fresh = true;
        }
        line += (fresh ? "" : " ") + word;
        fresh = false;
    }
    out += line + "\n";
}

std::string label(const Option& option) {
    return option.valueName.empty() ? option.name : option.name + " " + option.valueName;
}

std::string usageLines(const Program& program) {
    std::string out;
    const char* lead = "usage: ";
    for (const std::string& synopsis : program.synopses) {
        out += lead + program.name + " " + synopsis + "\n";
        lead = "       ";
    }
    return out;
}

void hint(const Program& program, std::FILE* err) {
    std::fprintf(err, "Try '%s --help' for more information.\n", program.name.c_str());
}

}   // namespace

Option flag(const std::string& name, const std::string& help, bool& into) {
    return {name, "", help, [&into](const std::string&, std::string&) { return into = true; }};
}

Option text(const std::string& name, const std::string& valueName, const std::string& help, std::string& into) {
    return {name, valueName, help, [&into](const std::string& value, std::string&) {
                into = value;
                return true;
            }};
}

Option number(const std::string& name, const std::string& valueName, const std::string& help, long& into, long lo,
              long hi) {
    return {name, valueName, help, [&into, lo, hi, name](const std::string& value, std::string& error) {
                long n = 0;
                const char* end = value.data() + value.size();
                const auto [stop, fault] = std::from_chars(value.data(), end, n);
                if (value.empty() || fault != std::errc{} || stop != end || n < lo || n > hi) {
                    const std::string range = hi == LONG_MAX
                                                  ? "of at least " + std::to_string(lo)
                                                  : "from " + std::to_string(lo) + " to " + std::to_string(hi);
                    error = name + " needs a whole number " + range + ", not " + quoted(value);
                    return false;
                }
                into = n;
                return true;
            }};
}

Parsed parse(const Program& program, const std::vector<Option>& options, int argc, const char* const* argv,
             std::vector<std::string>* operands, std::FILE* out, std::FILE* err) {
    bool help = false;
    bool version = false;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            if (operands == nullptr) {
                usageError(program, err, "unexpected argument " + quoted(arg));
                return Parsed::EXIT_USAGE;
            }
            operands->push_back(arg);
            continue;
        }
        std::string name = arg;
        std::string value;
        const size_t equals = arg.find('=');
        const bool joined = arg.rfind("--", 0) == 0 && equals != std::string::npos;
        if (joined) {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
        }
        const auto found =
            std::find_if(options.begin(), options.end(), [&](const Option& o) { return o.name == name; });
        const bool builtin = name == "--help" || name == "-h" || name == "--version";
        if (!builtin && found == options.end()) {
            usageError(program, err, "unknown option " + quoted(name));
            return Parsed::EXIT_USAGE;
        }
        if (builtin || found->valueName.empty()) {
            if (joined) {
                usageError(program, err, "option " + quoted(name) + " takes no value");
                return Parsed::EXIT_USAGE;
            }
        } else if (!joined) {
            if (i + 1 >= argc) {
                usageError(program, err, "option " + quoted(name) + " needs a value");
                return Parsed::EXIT_USAGE;
            }
            value = argv[++i];
        }
        if (builtin) {
            (name == "--version" ? version : help) = true;
            continue;
        }
        std::string error;
        if (!found->store(value, error)) {
            usageError(program, err, error);
            return Parsed::EXIT_USAGE;
        }
    }
    if (help) {
        std::fputs(helpText(program, options).c_str(), out);
        return Parsed::EXIT_OK;
    }
    if (version) {
        std::fprintf(out, "%s %s\n", program.name.c_str(), VERSION);
        return Parsed::EXIT_OK;
    }
    return Parsed::RUN;
}

int exitStatus(Parsed result) { return result == Parsed::EXIT_USAGE ? EXIT_USAGE : 0; }

std::string helpText(const Program& program, const std::vector<Option>& options) {
    std::string out = usageLines(program);
    if (!program.about.empty()) out += program.about + "\n";
    size_t widest = std::strlen("-h, --help");
    for (const Option& option : options) {
        const size_t width = label(option).size();
        if (width <= WIDEST_LABEL) widest = std::max(widest, width);
    }
    const size_t column = 2 + widest + 2;
    out += "\nOptions:\n";
    for (const Option& option : options) appendRow(out, label(option), option.help, column);
    appendRow(out, "-h, --help", HELP_HELP, column);
    appendRow(out, "--version", VERSION_HELP, column);
    if (!program.footer.empty()) out += "\n" + program.footer + "\n";
    return out;
}

int usageError(const Program& program, std::FILE* err, const std::string& message) {
    std::fprintf(err, "%s: %s\n", program.name.c_str(), message.c_str());
    hint(program, err);
    return EXIT_USAGE;
}

int badOperands(const Program& program, std::FILE* err) {
    std::fputs(usageLines(program).c_str(), err);
    hint(program, err);
    return EXIT_USAGE;
}

}   // namespace marshdash::cli
