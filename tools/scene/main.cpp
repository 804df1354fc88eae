// marshdash-scene: checks, proves and shows scene files for level authors.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tools/scene/check.h"
#include "tools/scene/prove.h"
#include "tools/scene/scene_lines.h"
#include "tools/scene/show.h"

using namespace marshdash::scenetool;

namespace {

constexpr int EXIT_PROBLEMS = 1;
constexpr int EXIT_USAGE = 2;

constexpr const char* USAGE =
    "usage: marshdash-scene check FILE...\n"
    "       marshdash-scene prove [--phases N] [--period MS] [--all] FILE...\n"
    "       marshdash-scene show [--frames N] [--period MS] FILE\n";

int usage() {
    std::fputs(USAGE, stderr);
    return EXIT_USAGE;
}

// --help and --version anywhere on the line: true when one was answered.
bool answerHelpOrVersion(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(USAGE, stdout);
            std::puts("\n  check   print the problems of each scene file\n"
                      "  prove   show that every home of each scene can be reached\n"
                      "  show    print the frames of a scene's lanes\n"
                      "  --help, --version   show this help or the version and exit");
            return true;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("marshdash-scene %s\n", MARSHDASH_VERSION);
            return true;
        }
    }
    return false;
}

int unknownOption(const char* option) {
    std::fprintf(stderr, "marshdash-scene: unknown option '%s'\nTry 'marshdash-scene --help' for more information.\n",
                 option);
    return EXIT_USAGE;
}

bool parseNumber(const char* text, long lo, long hi, long& out) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < lo || v > hi) return false;
    out = v;
    return true;
}

struct Args {
    std::vector<std::string> files;
    long phases = 8;
    long period = DEFAULT_TICK_PERIOD;
    long frames = 40;
    bool all = false;
};

bool parseArgs(int argc, char** argv, Args& args) {
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--all") {
            args.all = true;
        } else if (a == "--phases" || a == "--period" || a == "--frames") {
            if (i + 1 >= argc) return false;
            long& target = a == "--phases" ? args.phases : a == "--period" ? args.period : args.frames;
            if (!parseNumber(argv[++i], 1, a == "--period" ? 60'000 : 100'000, target)) return false;
        } else if (a.size() > 1 && a[0] == '-') {
            std::exit(unknownOption(argv[i]));
        } else {
            args.files.push_back(a);
        }
    }
    return !args.files.empty();
}

bool load(const std::string& path, std::string& bytes) {
    std::string error;
    if (readFileBytes(path, bytes, error)) return true;
    std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
    return false;
}

int runCheck(const Args& args) {
    int status = 0;
    for (const std::string& path : args.files) {
        std::string bytes;
        if (!load(path, bytes)) {
            status = EXIT_USAGE;
            continue;
        }
        const std::vector<Problem> problems = checkScene(bytes);
        for (const Problem& p : problems) {
            if (p.line > 0)
                std::printf("%s:%d: %s\n", path.c_str(), p.line, p.message.c_str());
            else
                std::printf("%s: %s\n", path.c_str(), p.message.c_str());
        }
        if (problems.empty()) std::printf("%s: ok\n", path.c_str());
        else if (status == 0) status = EXIT_PROBLEMS;
    }
    return status;
}

int runProve(const Args& args) {
    int status = 0;
    ProveOptions options;
    options.phases = static_cast<int>(args.phases);
    options.tickPeriod = static_cast<uint32_t>(args.period);
    for (const std::string& path : args.files) {
        std::string bytes;
        if (!load(path, bytes)) {
            status = EXIT_USAGE;
            continue;
        }
        const Proof proof = proveScene(bytes, options);
        if (!proof.readable) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), proof.error.c_str());
            status = EXIT_USAGE;
            continue;
        }
        if (proof.proven()) {
            std::printf("%s: proven at %zu clock phases, %d home%s\n", path.c_str(), proof.phases.size(),
                        proof.homesNeeded, proof.homesNeeded == 1 ? "" : "s");
        } else {
            std::printf("%s: NOT proven\n", path.c_str());
            if (status == 0) status = EXIT_PROBLEMS;
        }
        for (int h = 0; h < proof.homesNeeded; ++h) {
            const HomeRun* best = nullptr;
            size_t longest = 0;
            for (const PhaseRun& p : proof.phases) {
                if (h >= static_cast<int>(p.homes.size()) || !p.homes[h].reached) continue;
                const HomeRun& run = p.homes[h];
                if (best == nullptr || run.keys.size() < best->keys.size()) best = &run;
                longest = std::max(longest, run.keys.size());
            }
            if (best == nullptr) continue;
            std::printf("  home %d: column %d, shortest %zu ticks (%d hops), longest %zu: %s\n", h + 1, best->column,
                        best->keys.size(), best->hops, longest, best->keys.c_str());
        }
        for (const HomeColumn& c : proof.columns) {
            if (c.reachedPhases == 0)
                std::printf("  home at column %d: never reached\n", c.column);
            else
                std::printf("  home at column %d: reached at %d of %zu phases, shortest %zu ticks\n", c.column,
                            c.reachedPhases, proof.phases.size(), c.keys.size());
        }
        for (size_t i = 0; i < proof.phases.size(); ++i) {
            const PhaseRun& p = proof.phases[i];
            if (!p.complete)
                std::printf("  clock phase %zu (start at %u ms): %s\n", i + 1, p.startClock, p.failure.c_str());
            else if (args.all)
                for (const HomeRun& run : p.homes)
                    std::printf("  clock phase %zu (start at %u ms) home %d: column %d, %zu ticks: %s\n", i + 1,
                                p.startClock, run.home, run.column, run.keys.size(), run.keys.c_str());
        }
    }
    return status;
}

int runShow(const Args& args) {
    if (args.files.size() != 1) return usage();
    std::string bytes;
    if (!load(args.files[0], bytes)) return EXIT_USAGE;
    ShowOptions options;
    options.frames = static_cast<int>(args.frames);
    options.tickPeriod = static_cast<uint32_t>(args.period);
    const bool animate = isatty(STDOUT_FILENO) != 0;
    bool first = true;
    std::string error;
    const bool ok = showScene(
        bytes, options,
        [&](uint32_t now, const FrameRows& rows) {
            if (animate && !first) std::printf("\x1b[%zuA", rows.size() + 1);
            first = false;
            std::printf("t=%-10u ms\n", now - options.startClock);
            for (const std::string& row : rows) std::printf("|%s|\n", row.c_str());
            std::fflush(stdout);
            if (animate) std::this_thread::sleep_for(std::chrono::milliseconds(options.tickPeriod));
        },
        error);
    if (!ok) {
        std::fprintf(stderr, "%s: %s\n", args.files[0].c_str(), error.c_str());
        return EXIT_USAGE;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (answerHelpOrVersion(argc, argv)) return 0;
    if (argc < 2) return usage();
    if (argv[1][0] == '-') return unknownOption(argv[1]);
    const std::string command = argv[1];
    Args args;
    if (!parseArgs(argc, argv, args)) return usage();
    if (command == "check") return runCheck(args);
    if (command == "prove") return runProve(args);
    if (command == "show") return runShow(args);
    return usage();
}
