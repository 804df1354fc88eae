#include "app/display.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "support.h"

using namespace marshdash;

namespace {

// No X server answers on this display number.
constexpr const char* DEAD_DISPLAY = ":987";

// A Wayland compositor's socket that accepts connections (and says nothing).
constexpr const char* LIVE_WAYLAND = "wayland-live";

// Sets the display variables for one case and puts them back after.
class DisplayEnvironment {
public:
    DisplayEnvironment(const char* platform, const char* display, const char* wayland, const char* runtimeDir) {
        for (int i = 0; i < COUNT; ++i) {
            const char* old = std::getenv(NAMES[i]);
            saved_[i] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
        }
        set(0, platform);
        set(1, display);
        set(2, wayland);
        set(3, runtimeDir);
    }
    ~DisplayEnvironment() {
        for (int i = 0; i < COUNT; ++i) set(i, saved_[i] ? saved_[i]->c_str() : nullptr);
    }

private:
    static constexpr int COUNT = 4;
    static constexpr const char* NAMES[COUNT] = {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"};
    static void set(int i, const char* value) {
        if (value != nullptr)
            setenv(NAMES[i], value, 1);
        else
            unsetenv(NAMES[i]);
    }
    std::optional<std::string> saved_[COUNT];
};

// A listening Unix socket named LIVE_WAYLAND in a folder of its own.
struct FakeCompositor {
    TempDir runtime;
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);

    FakeCompositor() {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = runtime.file(LIVE_WAYLAND);
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 4) != 0) {
            close(fd);
            fd = -1;
        }
    }
    ~FakeCompositor() {
        if (fd >= 0) close(fd);
    }
};

TEST(DisplayTest, ReachableOnlyWhenTheToolkitCanOpenIt) {
    FakeCompositor compositor;
    ASSERT_GE(compositor.fd, 0);
    const std::string absolute = compositor.runtime.file(LIVE_WAYLAND);
    struct Case {
        const char* platform;
        const char* display;
        const char* wayland;
        bool reachable;
        const char* platformAfter;   // QT_QPA_PLATFORM as the check leaves it
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, false, nullptr},
        {"", "", "", false, ""},
        {nullptr, DEAD_DISPLAY, nullptr, false, nullptr},
        {"xcb", DEAD_DISPLAY, nullptr, false, "xcb"},
        {"xcb", nullptr, LIVE_WAYLAND, false, "xcb"},
        {nullptr, nullptr, "wayland-none", false, nullptr},
        {"wayland", DEAD_DISPLAY, "wayland-none", false, "wayland"},
        // Only Wayland answers: the toolkit is told not to try X.
        {nullptr, DEAD_DISPLAY, LIVE_WAYLAND, true, "wayland"},
        {nullptr, nullptr, absolute.c_str(), true, "wayland"},
        {"wayland", nullptr, LIVE_WAYLAND, true, "wayland"},
        {"offscreen", nullptr, nullptr, true, "offscreen"},
    };
    for (const Case& c : cases) {
        DisplayEnvironment env(c.platform, c.display, c.wayland, compositor.runtime.path.c_str());
        const std::string label = std::string("platform ") + (c.platform ? c.platform : "unset") + ", DISPLAY " +
                                  (c.display ? c.display : "unset") + ", WAYLAND_DISPLAY " +
                                  (c.wayland ? c.wayland : "unset");
        EXPECT_EQ(DisplayCheck().reachable(), c.reachable) << label;
        const char* after = std::getenv("QT_QPA_PLATFORM");
        EXPECT_EQ(after ? std::optional<std::string>(after) : std::nullopt,
                  c.platformAfter ? std::optional<std::string>(c.platformAfter) : std::nullopt)
            << label;
    }
}

TEST(DisplayTest, GameWithAnUnreachableDisplayEndsWithOneLineAndStatus1) {
    const std::string command = std::string("env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY=") + DEAD_DISPLAY +
                                " '" MARSHDASH_GAME_BINARY "' 2>&1";
    std::FILE* game = popen(command.c_str(), "r");
    ASSERT_NE(game, nullptr);
    std::string said;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, game) != nullptr) said += buffer;
    const int status = pclose(game);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(said, "marshdash: no display to open the window on\n");
}

}   // namespace
