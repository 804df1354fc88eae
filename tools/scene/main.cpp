// marshdash-scene: checks, proves, rates and shows scene files for level authors.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "cli/options.h"
#include "tools/scene/check.h"
#include "tools/scene/prove.h"
#include "tools/scene/file_bytes.h"
#include "tools/scene/rate.h"
#include "tools/scene/scene_options.h"
#include "tools/scene/show.h"
#include "tools/scene/stage_exact.h"
#include "tools/scene/stage_play.h"
#include "tools/scene/stages.h"

using namespace marshdash::scenetool;
namespace cli = marshdash::cli;

namespace {

constexpr int EXIT_PROBLEMS = 1;
constexpr int EXIT_USAGE = cli::EXIT_USAGE;
constexpr int EXIT_LIMIT = 3;   // a search stopped at its limit before it could decide

bool parseNumber(const char* text, long lo, long hi, long& out) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < lo || v > hi) return false;
    out = v;
    return true;
}

const cli::Program PROGRAM = sceneProgram();

bool load(const std::string& path, std::string& bytes) {
    std::string error;
    if (readFileBytes(path, bytes, error)) return true;
    std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
    return false;
}

int runCheck(const SceneArgs& args) {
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
        if (problems.empty())
            std::printf("%s: ok\n", path.c_str());
        else if (status == 0)
            status = EXIT_PROBLEMS;
    }
    return status;
}

SearchOptions searchOptions(const SceneArgs& args) {
    SearchOptions options;
    options.phases = static_cast<int>(args.phases);
    options.tickPeriod = static_cast<uint32_t>(args.period);
    options.limits.maxStates = static_cast<size_t>(args.limit);
    return options;
}

void printPhase(size_t index, const PhaseRun& p) {
    std::printf("  clock phase %zu (start at %u ms, calendar %u s):\n", index + 1, p.start.clock, p.start.wallSeconds);
    for (const HomeRun& run : p.homes)
        std::printf("    home %d: column %d, %zu ticks (%d hops): %s\n", run.home, run.column, run.keys.size(),
                    run.hops, run.keys.c_str());
}

int runProve(const SceneArgs& args) {
    int status = 0;
    const SearchOptions options = searchOptions(args);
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
        } else if (proof.limitReached()) {
            std::printf("%s: search limit reached, neither proven nor disproven\n", path.c_str());
            if (status == 0) status = EXIT_LIMIT;
        } else {
            std::printf("%s: NOT proven\n", path.c_str());
            if (status == 0 || status == EXIT_LIMIT) status = EXIT_PROBLEMS;
        }
        // One phase's way through the stage: the quickest one found.
        const PhaseRun* quickest = nullptr;
        size_t quickestIndex = 0, quickestTicks = 0;
        for (size_t i = 0; i < proof.phases.size(); ++i) {
            const PhaseRun& p = proof.phases[i];
            if (!p.complete) continue;
            size_t total = 0;
            for (const HomeRun& run : p.homes) total += run.keys.size();
            if (quickest == nullptr || total < quickestTicks) {
                quickest = &p;
                quickestIndex = i;
                quickestTicks = total;
            }
        }
        if (quickest != nullptr && !args.all) printPhase(quickestIndex, *quickest);
        for (const HomeColumn& c : proof.columns) {
            if (proof.limitReached()) break;
            if (c.reachedPhases == 0)
                std::printf("  home at column %d: never reached in a first attempt\n", c.column);
            else
                std::printf("  home at column %d: reached first at %d of %zu phases, shortest %zu ticks\n", c.column,
                            c.reachedPhases, proof.phases.size(), c.keys.size());
        }
        for (size_t i = 0; i < proof.phases.size(); ++i) {
            const PhaseRun& p = proof.phases[i];
            if (!p.complete)
                std::printf("  clock phase %zu (start at %u ms): %s\n", i + 1, p.start.clock, p.failure.c_str());
            else if (args.all)
                printPhase(i, p);
        }
    }
    return status;
}

// The number N of a file named sceneN.txt, and the folder it is in; 0 for other names.
int stageNumber(const std::string& path, std::string& dir) {
    const size_t slash = path.rfind('/');
    dir = slash == std::string::npos ? "." : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string prefix = "scene", suffix = ".txt";
    if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return 0;
    const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    long n = 0;
    if (digits[0] == '0' || !parseNumber(digits.c_str(), 1, 1'000'000, n)) return 0;
    return static_cast<int>(n);
}

const Player PLAYERS[] = {Player::RANDOM, Player::UP_EAGER};
constexpr int PLAYER_COUNT = 2;
// Live states over all the attempt graphs of one start phase, for an exact whole-stage figure.
constexpr size_t EXACT_STATE_BUDGET = 50'000;

// The stages of a folder played in order by both players, up to the
// highest stage number among the files rated there.
struct Chain {
    int upTo = 0;
    std::vector<std::string> stages;
    std::vector<StageOdds> odds[PLAYER_COUNT];
    std::vector<LivesShare> arrivals[PLAYER_COUNT];
};

std::string oddsText(const StageOdds& o) {
    if (o.games == 0) return "   -";
    char text[64];
    std::snprintf(text, sizeof text, "%6.2f %% [%.1f, %.1f]%s", 100 * o.share, 100 * o.low, 100 * o.high,
                  o.cut > 0 ? " (some games cut)" : "");
    return text;
}

std::string livesText(const LivesShare& share) {
    std::string text;
    for (int l = MOST_LIVES; l >= 1; --l) {
        char part[16];
        std::snprintf(part, sizeof part, "%s%.0f", l == MOST_LIVES ? "" : "/", 100 * share[l]);
        text += part;
    }
    return text + " %";
}

// The whole-stage lines under a file's first-attempt line.
void printWholeStage(const std::string& bytes, const std::string& path, const SearchOptions& searchOptions,
                     const StageOptions& stageOptions, std::map<std::string, Chain>& chains, std::string& error) {
    std::string fresh[PLAYER_COUNT];
    for (int p = 0; p < PLAYER_COUNT; ++p) {
        const ExactStage exact = exactStage(bytes, PLAYERS[p], searchOptions, EXACT_STATE_BUDGET);
        if (exact.affordable) {
            char text[64];
            std::snprintf(text, sizeof text, "%6.2f %% (exact)", 100 * exact.chance);
            fresh[p] = text;
        } else {
            fresh[p] = oddsText(playStage(bytes, PLAYERS[p], freshLives(), stageOptions, error));
        }
    }
    std::printf("  whole stage, fresh game (%d lives): random %s  up-eager %s\n", MOST_LIVES, fresh[0].c_str(),
                fresh[1].c_str());
    std::string dir;
    const int n = stageNumber(path, dir);
    if (n < 2) return;
    Chain& chain = chains[dir];
    if (chain.stages.empty()) chain.stages = readStages(dir);
    if (static_cast<int>(chain.stages.size()) < n || chain.stages[n - 1] != bytes) {
        std::printf("  whole stage, from the stage before: - (%s/scene1.txt to scene%d.txt are not all there)\n",
                    dir.c_str(), n - 1);
        return;
    }
    for (int p = 0; p < PLAYER_COUNT; ++p) {
        if (static_cast<int>(chain.odds[p].size()) >= n) continue;
        chain.arrivals[p].clear();
        const int last = std::clamp(chain.upTo, n, static_cast<int>(chain.stages.size()));
        const std::vector<std::string> upTo(chain.stages.begin(), chain.stages.begin() + last);
        chain.odds[p] = playInOrder(upTo, PLAYERS[p], stageOptions, &chain.arrivals[p], error);
    }
    std::printf("  whole stage, from scene1.txt on:    random %s  up-eager %s\n",
                oddsText(chain.odds[0][n - 1]).c_str(), oddsText(chain.odds[1][n - 1]).c_str());
    std::printf("    lives on arrival (3/2/1):          random %s  up-eager %s\n",
                livesText(chain.arrivals[0][n - 1]).c_str(), livesText(chain.arrivals[1][n - 1]).c_str());
}

int runRate(const SceneArgs& args) {
    int status = 0;
    const SearchOptions options = searchOptions(args);
    StageOptions stageOptions;
    stageOptions.tickPeriod = options.tickPeriod;
    stageOptions.games = args.games;
    stageOptions.seed = static_cast<uint64_t>(args.seed);
    std::map<std::string, Chain> chains;
    for (const std::string& path : args.files) {
        std::string dir;
        const int n = stageNumber(path, dir);
        if (n >= 2) chains[dir].upTo = std::max(chains[dir].upTo, n);
    }
    bool header = false;
    for (const std::string& path : args.files) {
        std::string bytes;
        if (!load(path, bytes)) {
            status = EXIT_USAGE;
            continue;
        }
        const Rating r = rateScene(bytes, options);
        if (!r.readable) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), r.error.c_str());
            status = EXIT_USAGE;
            continue;
        }
        if (!header) {
            std::printf("%-8s %-8s %-8s %-9s %-11s %s\n", "random", "up-eager", "winnable", "idle", "states", "file");
            header = true;
        }
        char idle[32];
        std::snprintf(idle, sizeof idle, "%.1f s", r.idleTicks * static_cast<double>(options.tickPeriod) / 1000.0);
        std::printf("%6.2f %% %6.2f %% %6.2f %% %-9s %-11zu %s%s\n", 100 * r.randomHome, 100 * r.eagerHome,
                    100 * r.winnableShare, idle, r.states, path.c_str(), r.limited ? " (search limit reached)" : "");
        if (r.limited && status == 0) status = EXIT_LIMIT;
        std::string error;
        printWholeStage(bytes, path, options, stageOptions, chains, error);
        if (!error.empty()) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
            status = EXIT_USAGE;
        }
    }
    return status;
}

int runShow(const SceneArgs& args) {
    if (args.files.size() != 1) {
        return cli::usageError(PROGRAM, stderr, "show takes one FILE, not " + std::to_string(args.files.size()));
    }
    std::string bytes;
    if (!load(args.files[0], bytes)) return EXIT_USAGE;
    if (bytes.empty()) {
        std::fprintf(stderr, "%s: the file is empty\n", args.files[0].c_str());
        return EXIT_PROBLEMS;
    }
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

}   // namespace

int main(int argc, char** argv) {
    SceneArgs args;
    std::vector<std::string> operands;
    const cli::Parsed parsed = cli::parse(PROGRAM, sceneOptionTable(args), argc, argv, &operands, stdout, stderr);
    if (parsed != cli::Parsed::RUN) return cli::exitStatus(parsed);
    if (operands.empty()) return cli::badOperands(PROGRAM, stderr);
    const std::string command = operands.front();
    if (command != "check" && command != "prove" && command != "rate" && command != "show")
        return cli::usageError(PROGRAM, stderr, "unknown command '" + command + "'");
    args.files.assign(operands.begin() + 1, operands.end());
    if (args.files.empty()) return cli::badOperands(PROGRAM, stderr);
    if (command == "check") return runCheck(args);
    if (command == "prove") return runProve(args);
    if (command == "rate") return runRate(args);
    return runShow(args);
}
