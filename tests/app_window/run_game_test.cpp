// scripts/run-game starts the sign simulator on the port the game will use.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support.h"

namespace {

// A copy of the script beside stand-ins for the two programs: the sign
// writes down its arguments, the game waits for them and ends as after a
// close.
struct ScriptTree {
    ProgramDir root;

    ScriptTree() {
        std::filesystem::create_directories(root.path + "scripts");
        std::filesystem::create_directories(root.path + "build");
        std::filesystem::copy_file(std::string(MARSHDASH_SOURCE_DIR) + "/scripts/run-game",
                                   root.path + "scripts/run-game");
        root.write("build/marshdash-sign",
                   "#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/sign-args\"\nexec sleep 30\n");
        root.write("build/marshdash",
                   "#!/bin/sh\nn=0\nwhile [ ! -s \"$(dirname \"$0\")/sign-args\" ] && [ $n -lt 100 ]; do\n"
                   "    sleep 0.05; n=$((n + 1))\ndone\nexit 0\n");
        for (const char* program : {"build/marshdash-sign", "build/marshdash"}) {
            std::filesystem::permissions(root.path + program, std::filesystem::perms::owner_all);
        }
    }

    // The script's exit status.
    int run(const std::string& environment = "") const {
        const std::string command =
            environment + " DISPLAY=:0 sh '" + root.path + "scripts/run-game' >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST(RunGameTest, SignListensWhereTheGameConnects) {
    Listener sign;   // stands for the simulator's socket, so the script finds the port open
    ASSERT_GT(sign.port, 0);
    const std::string port = std::to_string(sign.port);
    const struct {
        const char* name;
        std::string settings;
    } cases[] = {
        {"plain", "[Settings]\nIPPort=" + port + "\n"},
        {"names in any case, CR LF", "[ settings ]\r\n ipport = " + port + "\r\n"},
        {"text after the number", "[Settings]\nIPPort=" + port + " ; the sign\n"},
        {"quoted", "[Settings]\nIPPort=\"" + port + "\"\n"},
        {"low 16 bits", "[Settings]\nIPPort=" + std::to_string(sign.port + 65536) + "\n"},
        {"negative wraps", "[Settings]\nIPPort=-" + std::to_string(65536 - sign.port) + "\n"},
    };
    for (const auto& c : cases) {
        ScriptTree tree;
        tree.root.write("build/Settings.ini", c.settings);
        EXPECT_EQ(tree.run(), 0) << c.name;
        EXPECT_EQ(tree.root.read("build/sign-args"), "--listen 127.0.0.1:" + port + "\n") << c.name;
    }
    // Without a Settings.ini in build/ the game uses the player's own, and so does the script.
    ScriptTree tree;
    std::filesystem::create_directories(tree.root.path + "config/marshdash");
    tree.root.write("config/marshdash/Settings.ini", "[Settings]\nIPPort=" + port + "\n");
    EXPECT_EQ(tree.run("XDG_CONFIG_HOME='" + tree.root.path + "config'"), 0);
    EXPECT_EQ(tree.root.read("build/sign-args"), "--listen 127.0.0.1:" + port + "\n");
}

}  // namespace
