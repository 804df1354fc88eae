// scripts/run-game starts the sign simulator, its web view on, where the game
// will connect, and only when that is this machine (the game itself says
// where: --print-sign); it opens the page, or says where it is.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "support.h"
#include "tests/support/run_program.h"
#include "tests/support/wait_until.h"

namespace {

// A copy of the script beside stand-ins for the two programs and a browser:
// the sign says where it serves its page, as the simulator does, and writes
// down its arguments; the game prints the address it is given and, when that
// is on this machine, waits for the sign before it ends as after a close;
// the browser writes down the page it is asked to open.
struct ScriptTree {
    TempDir root;

    explicit ScriptTree(const std::string& signAt) {
        std::filesystem::create_directories(root.file("scripts"));
        std::filesystem::create_directories(root.file("build"));
        std::filesystem::copy_file(std::string(MARSHDASH_SOURCE_DIR) + "/scripts/run-game",
                                   root.file("scripts/run-game"));
        root.write("build/sign-at", signAt + "\n");
        root.write("build/marshdash-sign",
                   "#!/bin/sh\necho \"marshdash-sign: web view at http://$4/\" >&2\n"
                   "echo \"$@\" > \"$(dirname \"$0\")/sign-args\"\nexec sleep 30\n");
        root.write(
            "build/marshdash",
            "#!/bin/sh\nhere=$(dirname \"$0\")\n"
            "if [ \"$*\" = --print-sign ]; then cat \"$here/sign-at\"; exit 0; fi\n"
            "case $(head -n 1 \"$here/sign-at\") in 'tcp 127.'*|'tcp localhost:'*)\n"
            "    n=0\n    while [ ! -s \"$here/sign-args\" ] && [ $n -lt 100 ]; do sleep 0.05; n=$((n + 1)); done\n"
            "esac\nexit 0\n");
        root.write("build/browser",
                   "#!/bin/sh\necho \"$@\" >> \"$(dirname \"$0\")/opened.part\"\n"
                   "mv \"$(dirname \"$0\")/opened.part\" \"$(dirname \"$0\")/opened\"\n");
        for (const char* program : {"build/marshdash-sign", "build/marshdash", "build/browser"}) {
            std::filesystem::permissions(root.file(program), std::filesystem::perms::owner_all);
        }
    }

    // The script's exit status; what it said is in `said`. `opener` is
    // SIGN_OPEN: the stand-in browser unless named.
    int run(const char* opener = nullptr) {
        const std::string open = opener != nullptr ? opener : root.file("build/browser");
        const std::string command = "DISPLAY=:0 SIGN_OPEN='" + open + "' sh '" + root.file("scripts/run-game") +
                                    "' >/dev/null 2>'" + root.file("said") + "'";
        const int status = std::system(command.c_str());
        said = root.read("said");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The pages the browser was asked to open, once it has written them down.
    std::string opened() const {
        marshdash::test::waitUntil([this] { return std::filesystem::exists(root.file("build/opened")); }, 30000);
        return root.read("build/opened");
    }

    std::string said;
};

TEST(RunGameTest, SimulatorListensWhereTheGameConnectsWhenThatIsThisMachine) {
    const struct {
        const char* signAt;
        const char* signArgs;   // empty: no simulator started
    } cases[] = {
        {"tcp 127.0.0.1:2001", "--listen 127.0.0.1:2001 --web 127.0.0.1:2080\n"},
        {"tcp 127.0.0.2:40000\nserial /dev/ttyUSB0 9600 8N1 none", "--listen 127.0.0.2:40000 --web 127.0.0.1:2080\n"},
        {"tcp localhost:2001", "--listen localhost:2001 --web 127.0.0.1:2080\n"},
        {"tcp 10.0.0.7:2001", ""},
        {"tcp sign.example:2001", ""},
        {"serial /dev/ttyUSB0 9600 8N1 none\ntcp 127.0.0.1:2001", ""},
        {"no sign set: the window only", ""},
    };
    for (const auto& c : cases) {
        ScriptTree tree(c.signAt);
        EXPECT_EQ(tree.run(), 0) << c.signAt;
        EXPECT_EQ(tree.root.read("build/sign-args"), c.signArgs) << c.signAt;
        // The page opens where the simulator serves it, once.
        if (*c.signArgs != '\0') {
            EXPECT_EQ(tree.opened(), "http://127.0.0.1:2080/\n") << c.signAt;
        }
    }
}

TEST(RunGameTest, SaysWhereThePageIsWhenNoBrowserOpensIt) {
    for (const char* opener : {"", "no-such-browser"}) {
        ScriptTree tree("tcp 127.0.0.1:2001");
        EXPECT_EQ(tree.run(opener), 0) << opener;
        EXPECT_NE(tree.said.find("marshdash-sign: web view at http://127.0.0.1:2080/\n"), std::string::npos)
            << tree.said;
        EXPECT_NE(tree.said.find("run-game: open http://127.0.0.1:2080/ in a browser"), std::string::npos) << tree.said;
        EXPECT_FALSE(std::filesystem::exists(tree.root.file("build/opened"))) << opener;
    }
}

// The output of `marshdash --print-sign` with the settings file given.
std::string printSign(const TempDir& dir, const std::string& settings) {
    std::filesystem::remove(dir.file("Settings.ini"));
    if (!settings.empty()) dir.write("Settings.ini", settings);
    // Without a Settings.ini beside it the game reads the player's own: none here.
    const std::string command =
        "XDG_CONFIG_HOME='" + dir.file("config") + "' '" + dir.program() + "' --print-sign 2>/dev/null";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
        if (pclose(pipe) != 0) out += "(failed)";
    }
    return out;
}

TEST(PrintSignTest, PrintsEachSignAsTheSettingsGiveThem) {
    TempDir dir;   // the game reads the settings next to itself: a copy of it here
    std::filesystem::copy_file(MARSHDASH_GAME_BINARY, dir.program());
    const struct {
        const char* name;
        std::string settings;
        std::string printed;
    } cases[] = {
        {"no settings file", "", "tcp 127.0.0.1:2001\n"},
        {"plain", "[Settings]\nIPAddress=127.0.0.1\nIPPort=4321\n", "tcp 127.0.0.1:4321\n"},
        {"names in any case, CR LF", "[ settings ]\r\n ipport = 4321\r\n", "tcp 127.0.0.1:4321\n"},
        {"text after the number", "[Settings]\nIPPort=4321 ; the sign\n", "tcp 127.0.0.1:4321\n"},
        {"quoted", "[Settings]\nIPPort=\"4321\"\n", "tcp 127.0.0.1:4321\n"},
        {"low 16 bits", "[Settings]\nIPPort=" + std::to_string(4321 + 65536) + "\n", "tcp 127.0.0.1:4321\n"},
        {"negative wraps", "[Settings]\nIPPort=-" + std::to_string(65536 - 4321) + "\n", "tcp 127.0.0.1:4321\n"},
        {"a host name", "[Settings]\nIPAddress=sign.local\n", "tcp sign.local:2001\n"},
        {"every kind, in order, a bad one left out",
         "[Settings]\nIPPort=4321\n[Sign3]\nKind=matrix\nIPAddress=10.0.0.9\n[Sign2]\nKind=serial\n"
         "Device=/dev/ttyUSB0\nFormat=7E1\n[Sign4]\nKind=tcp\n[Sign5]\nKind=tcp\nIPAddress=10.0.0.8\n",
         "tcp 127.0.0.1:4321\nserial /dev/ttyUSB0 9600 7E1 none\nmatrix 10.0.0.9:1337\ntcp 10.0.0.8:2001\n"},
        {"sections only", "[Settings]\nSigns=sections\n[Sign2]\nKind=tcp\nIPAddress=10.0.0.8\n", "tcp 10.0.0.8:2001\n"},
        {"window only", "[Settings]\nIPAddress=10.0.0.7\nSigns=none\n", "no sign set: the window only\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(printSign(dir, c.settings), c.printed) << c.name;
}

// A settings file it will not read is named with the reason, in one line, as
// the game names it.
TEST(PrintSignTest, SaysOnceWhyItDoesNotReadTheSettingsFile) {
    TempDir dir;
    std::filesystem::copy_file(MARSHDASH_GAME_BINARY, dir.program());
    // None beside the program: the player's own is read.
    std::filesystem::create_directories(dir.file("config/marshdash"));
    const std::string ini = dir.file("config/marshdash/Settings.ini");
    const struct {
        const char* name;
        std::function<void()> make;
        std::string reason;
    } cases[] = {
        {"a loop", [&] { std::filesystem::create_symlink("Settings.ini", ini); }, "a loop of symbolic links"},
        {"too large", [&] { marshdash::test::writeFile(ini, std::string((1 << 20) + 1, ';')); },
         "too large (1048577 bytes; at most 1048576)"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(ini);
        c.make();
        const marshdash::test::ProgramRun run = marshdash::test::runProgram(
            "env", "XDG_CONFIG_HOME='" + dir.file("config") + "' '" + dir.program() + "' --print-sign");
        EXPECT_EQ(run.status, 0) << c.name;
        EXPECT_EQ(run.out, "tcp 127.0.0.1:2001\n") << c.name;
        EXPECT_EQ(run.err,
                  "marshdash: " + ini + " is not read and will not be written: " + c.reason + "; the defaults apply\n")
            << c.name;
    }
}

}   // namespace
