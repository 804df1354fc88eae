#include "app/display.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <sys/wait.h>

using namespace marshdash;

namespace {

// No X server answers on this display number.
constexpr const char* DEAD_DISPLAY = ":987";

// Sets the three display variables for one case and puts them back after.
class DisplayEnvironment {
public:
    DisplayEnvironment(const char* platform, const char* display, const char* wayland) {
        for (int i = 0; i < 3; ++i) {
            const char* old = std::getenv(NAMES[i]);
            saved[i] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
        }
        set(0, platform);
        set(1, display);
        set(2, wayland);
    }
    ~DisplayEnvironment() {
        for (int i = 0; i < 3; ++i) set(i, saved[i] ? saved[i]->c_str() : nullptr);
    }

private:
    static constexpr const char* NAMES[3] = {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"};
    static void set(int i, const char* value) {
        if (value != nullptr) setenv(NAMES[i], value, 1);
        else unsetenv(NAMES[i]);
    }
    std::optional<std::string> saved[3];
};

TEST(DisplayTest, ReachableOnlyWhenTheToolkitCanOpenIt) {
    struct Case {
        const char* platform;
        const char* display;
        const char* wayland;
        bool reachable;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, false},
        {"", "", "", false},
        {nullptr, DEAD_DISPLAY, nullptr, false},
        {"xcb", DEAD_DISPLAY, nullptr, false},
        {"xcb", nullptr, "wayland-0", false},
        {nullptr, nullptr, "wayland-0", true},
        {"offscreen", nullptr, nullptr, true},
    };
    for (const Case& c : cases) {
        DisplayEnvironment env(c.platform, c.display, c.wayland);
        EXPECT_EQ(displayReachable(), c.reachable)
            << "platform " << (c.platform ? c.platform : "unset") << ", DISPLAY "
            << (c.display ? c.display : "unset") << ", WAYLAND_DISPLAY " << (c.wayland ? c.wayland : "unset");
    }
}

TEST(DisplayTest, GameWithAnUnreachableDisplayEndsQuietlyInsteadOfAborting) {
    const std::string command = std::string("env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY=") + DEAD_DISPLAY +
                                " '" MARSHDASH_GAME_BINARY "' 2>/dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
