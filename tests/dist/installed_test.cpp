// The installed game, from the Debian package and from `cmake --install`:
// played under an X server of our own through real key events, with a
// read-only program folder and the per-user settings in a temporary folder.
// The game's session is the test's own: a session bus it starts and ends, so
// nothing the toolkit starts through a bus (an accessibility bus, a document
// portal with its mount in the runtime folder) outlives the test; what is
// left is checked, and the folder goes.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "sign/packet_reader.h"
#include "tests/support/processes.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_until.h"

namespace fs = std::filesystem;
using marshdash::test::readFile;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

constexpr uid_t NOBODY = 65534;

std::string runtimeDir(const std::string& userDir) { return userDir + "/runtime"; }

// Runs a command line through the shell; its exit status.
int shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string shellQuoted(const std::string& s) { return "'" + s + "'"; }

// A temporary folder the unprivileged game can reach into, removed even
// where the test made parts of it read-only.
struct TempRoot : marshdash::test::TempDir {
    TempRoot() { chmod(path.c_str(), 0755); }
    ~TempRoot() { shell("chmod -R u+w " + shellQuoted(path) + " 2>/dev/null"); }
};

// An X server of our own, on a display number it picks itself. It resets
// whenever its last client leaves, as some desktops' servers do.
struct XServer {
    pid_t pid = -1;
    std::string display;

    XServer() {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid = fork();
        if (pid == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c;
        pollfd p{fds[0], POLLIN, 0};
        while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (!number.empty()) display = ":" + number;
    }
    ~XServer() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

// A loopback listener standing in for the LED sign; cuts what the game sends into frames.
struct Sign {
    int listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int clientFd = -1;
    int port = 0;
    marshdash::PacketReader reader;
    std::vector<uint8_t> frame;   // the newest frame, 100 cells
    uint64_t frameCount = 0;

    Sign() {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (bind(listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && listen(listenFd, 4) == 0 &&
            getsockname(listenFd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
            port = ntohs(addr.sin_port);
    }
    ~Sign() {
        dropClient();
        close(listenFd);
    }
    void dropClient() {
        if (clientFd >= 0) close(clientFd);
        clientFd = -1;
        reader = marshdash::PacketReader();
        frame.clear();
    }
    // A new connection waits to be taken.
    bool connectionWaiting(int timeoutMs) {
        pollfd p{listenFd, POLLIN, 0};
        return poll(&p, 1, timeoutMs) > 0;
    }
    bool accept(int timeoutMs = 15000) {
        dropClient();
        pollfd p{listenFd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0) return false;
        clientFd = ::accept(listenFd, nullptr, nullptr);
        return clientFd >= 0;
    }
    // Waits up to timeoutMs for the next frame; false when none came.
    bool nextFrame(int timeoutMs = 2000) {
        const uint64_t before = reader.framesReceived();
        const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (reader.framesReceived() == before && Clock::now() < end) {
            pollfd p{clientFd, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            uint8_t buffer[4096];
            const ssize_t n = recv(clientFd, buffer, sizeof buffer, 0);
            if (n <= 0) return false;
            for (ssize_t i = 0; i < n; ++i)
                if (reader.push(buffer[i])) frame.assign(reader.cells(), reader.cells() + marshdash::FRAME_CELL_COUNT);
        }
        frameCount = reader.framesReceived();
        return reader.framesReceived() != before;
    }
    uint8_t at(int row, int col) const { return frame[row * marshdash::VISIBLE_COLUMNS + col]; }
    std::string row(int r) const {
        return std::string(frame.begin() + r * marshdash::VISIBLE_COLUMNS,
                           frame.begin() + (r + 1) * marshdash::VISIBLE_COLUMNS);
    }
    bool shows(const char* text) const {
        for (int r = 0; r < marshdash::FRAME_ROWS; ++r)
            if (row(r).find(text) != std::string::npos) return true;
        return false;
    }
};

// The environment of the player's session, the sanitizers' options kept,
// for the calling child; then it gives up root. False when it cannot.
bool enterSession(const std::string& display, const std::string& userDir, const std::string& bus) {
    const char* asan = std::getenv("ASAN_OPTIONS");
    const char* ubsan = std::getenv("UBSAN_OPTIONS");
    const std::string asanOptions = asan ? asan : "", ubsanOptions = ubsan ? ubsan : "";
    clearenv();
    // A sanitized build checks the installed game too, but not the
    // system libraries that a real display brings in.
    if (!asanOptions.empty()) setenv("ASAN_OPTIONS", asanOptions.c_str(), 1);
    if (!ubsanOptions.empty()) setenv("UBSAN_OPTIONS", ubsanOptions.c_str(), 1);
    setenv("LSAN_OPTIONS", ("suppressions=" + userDir + "/lsan.supp").c_str(), 1);
    setenv("PATH", "/usr/bin:/bin", 1);
    setenv("DISPLAY", display.c_str(), 1);
    setenv("HOME", userDir.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (userDir + "/config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtimeDir(userDir).c_str(), 1);
    // Without an address the bus library would start a bus of its own for
    // the display, outside the test's reach.
    if (!bus.empty()) setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    return geteuid() != 0 || (setgid(NOBODY) == 0 && setuid(NOBODY) == 0);
}

// The player's session bus, started as the player with the session's
// environment, so that whatever it starts carries XDG_RUNTIME_DIR too.
// Ending it ends all of the session: the bus, what it started, and anything
// else still carrying the session's runtime folder.
struct SessionBus {
    pid_t pid = -1;
    std::string address;
    std::string mark;   // the session's XDG_RUNTIME_DIR entry

    SessionBus(const std::string& display, const std::string& userDir)
        : mark("XDG_RUNTIME_DIR=" + runtimeDir(userDir)) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid = fork();
        if (pid == 0) {
            close(fds[0]);
            if (!enterSession(display, userDir, "")) _exit(126);
            const std::string printTo = "--print-address=" + std::to_string(fds[1]);
            const std::string listen = "--address=unix:path=" + runtimeDir(userDir) + "/bus";
            execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile", printTo.c_str(),
                   listen.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char c;
        pollfd p{fds[0], POLLIN, 0};
        while (poll(&p, 1, 30000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') address += c;
        close(fds[0]);
        if (address.empty()) {
            // No bus program: an address where none answers, so that no bus
            // is started for the display either.
            std::fprintf(stderr, "no session bus (is dbus-daemon installed?): the game runs without one\n");
            address = "unix:path=" + runtimeDir(userDir) + "/no-bus";
        }
    }
    // Ends the session; the processes that would not end.
    std::vector<pid_t> end() {
        const std::vector<pid_t> left = marshdash::test::endSession(mark, pid);
        if (pid > 0) waitpid(pid, nullptr, WNOHANG);   // a bus that never started
        pid = -1;
        return left;
    }
    ~SessionBus() { end(); }
};

// The installed game, started as a player would start it, in the session.
struct Game {
    pid_t pid = -1;
    std::string display;

    Game(const std::string& program, const std::string& display, const std::string& userDir, const std::string& bus,
         const char* option = nullptr)
        : display(display) {
        pid = fork();
        if (pid == 0) {
            if (!enterSession(display, userDir, bus)) _exit(126);
            execl(program.c_str(), program.c_str(), option, static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Game() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    // The exit status, or nullopt when it did not end normally within the time.
    std::optional<int> wait(std::chrono::milliseconds timeout = 10s) {
        int status = 0;
        if (!marshdash::test::waitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; },
                                        static_cast<int>(timeout.count())))
            return std::nullopt;
        pid = -1;
        if (WIFEXITED(status)) return WEXITSTATUS(status);
        std::fprintf(stderr, "the game ended on signal %d\n", WIFSIGNALED(status) ? WTERMSIG(status) : -1);
        return std::nullopt;
    }
    // Focuses the game's window, so the keys typed reach it. Only a mapped
    // window takes the focus, and a busy machine may name the window well
    // before it maps it, so the focus is asked for again until it is taken.
    bool focus() const {
        for (const auto end = Clock::now() + 30s; Clock::now() < end;) {
            if (shell("DISPLAY=" + display +
                      " timeout 20 xdotool search --sync --onlyvisible --name '^Marshdash$' windowfocus --sync"
                      " >/dev/null 2>&1") == 0)
                return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }
    // Waits for a window of the game with this exact title.
    bool shows(const char* title) const {
        return shell("DISPLAY=" + display + " timeout 20 xdotool search --sync --name '^" + title +
                     "$' >/dev/null 2>&1") == 0;
    }
    // Destroys the game's window from outside, as a window manager might.
    void destroyWindow() const {
        shell("DISPLAY=" + display + " xdotool search --onlyvisible --name '^Marshdash$' windowclose >/dev/null 2>&1");
    }
    // Types keys through the X server's test extension, as a keyboard would.
    void press(const char* keys) const { shell("DISPLAY=" + display + " xdotool key " + keys + " >/dev/null 2>&1"); }
};

bool isFrog(uint8_t b) { return b == 0x94 || b == 0x93 || b == 0x95 || b == 0x7F || b == 0x59; }
// Cells a frog may stand on, as the game classifies them.
bool isSafe(uint8_t b) { return (b >= 0x30 && b <= 0x39) || (b >= 0xAE && b <= 0xB2); }

// Plays by what the sign shows: starts a game, brings a frog home (in as
// many games as that takes), then hops into the water until the game is over. Returns the number on the game-over
// screen's HIGHSCORE line, -1 on a timeout.
long playUntilGameOver(Game& game, Sign& sign) {
    std::string lanes[5];
    long frameNo = 0, lastShift[5] = {0, 0, 0, 0, 0}, period[5] = {3, 3, 3, 3, 3};
    long waitUntil = 0;   // no decision before this frame: a key is on its way
    bool scored = false;
    const auto end = Clock::now() + 150s;
    while (Clock::now() < end) {
        if (!sign.nextFrame()) continue;
        ++frameNo;
        // When each lane last moved, and how often it does.
        for (int r = 1; r <= 3; ++r) {
            std::string now = sign.row(r);
            for (char& c : now)
                if (isFrog(static_cast<uint8_t>(c))) c = '?';
            if (!lanes[r].empty() && now != lanes[r]) {
                if (frameNo - lastShift[r] >= 2) period[r] = frameNo - lastShift[r];
                lastShift[r] = frameNo;
            }
            lanes[r] = now;
        }
        if (sign.shows("WELL DONE")) scored = true;
        if (sign.shows("GAME OVER")) {
            if (scored) {
                const std::string line = sign.row(3);
                const size_t at = line.find("HIGHSCORE: ");
                return at == std::string::npos ? -1 : std::strtol(line.c_str() + at + 11, nullptr, 10);
            }
            if (frameNo >= waitUntil) {   // all lives lost on the way home: once more
                game.press("space");
                waitUntil = frameNo + 2;
            }
            continue;
        }
        if (frameNo < waitUntil) continue;
        if (sign.shows("PRESS")) {
            game.press("space");
            waitUntil = frameNo + 2;
            continue;
        }
        // The playfield, not a screen of text.
        if (sign.shows("WELL DONE") || sign.shows("YOU DIED") || sign.shows("ALL DONE")) continue;
        int fr = -1, fc = -1;
        for (int r = 1; r < marshdash::FRAME_ROWS && fr < 0; ++r)
            for (int c = 0; c < marshdash::VISIBLE_COLUMNS; ++c)
                if (isFrog(sign.at(r, c))) fr = r, fc = c;
        if (fr < 0) continue;
        // No lane under or above the frog is about to move at the next step.
        const auto calm = [&](int r) { return r < 1 || r > 3 || frameNo + 1 < lastShift[r] + period[r]; };
        const char* key = nullptr;
        if (scored) {
            // Into the nearest water, to end the game: above, beside, or
            // along the row towards water in the row above (or in its own).
            const int look = fr == 4 ? 3 : fr;
            int nearest = -1;
            for (int c = 0; c < marshdash::VISIBLE_COLUMNS; ++c)
                if (sign.at(look, c) == ' ' && (nearest < 0 || std::abs(c - fc) < std::abs(nearest - fc))) nearest = c;
            if (fr > 1 && sign.at(fr - 1, fc) == ' ')
                key = "Up";
            else if (nearest >= 0 && nearest < fc)
                key = "Left";
            else if (nearest > fc)
                key = "Right";
        } else if (fr == 1) {
            if (sign.at(0, fc) == '^' && calm(1)) key = "Up";
        } else if (isSafe(sign.at(fr - 1, fc)) && calm(fr) && calm(fr - 1)) {
            key = "Up";
        }
        // A step aside, onto a cell below a place to hop to.
        for (int d : {-1, 1}) {
            const int c = fc + d;
            if (key != nullptr || scored || c < 0 || c >= marshdash::VISIBLE_COLUMNS) continue;
            const bool above = fr == 1 ? sign.at(0, c) == '^' : isSafe(sign.at(fr - 1, c));
            if (above && isSafe(sign.at(fr, c)) && calm(fr) && calm(fr - 1)) key = d < 0 ? "Left" : "Right";
        }
        // Keep away from the edges a lane would carry the frog over.
        if (key == nullptr && !scored && fr <= 3 && calm(fr)) {
            if (fc <= 1 && isSafe(sign.at(fr, fc + 1))) key = "Right";
            if (fc >= 18 && isSafe(sign.at(fr, fc - 1))) key = "Left";
        }
        if (key != nullptr) {
            game.press(key);
            // Wait for a hop to show before the next on the way home; one too
            // many on the way into the water does no harm.
            waitUntil = frameNo + (scored ? 1 : 2);
        }
    }
    return -1;
}

std::string highScoreLine(long score) { return "HighScore=" + std::to_string(score); }

// The whole round: a first run that makes the per-user settings and ends on
// SIGTERM, a game played to a score and killed as soon as it is over, and a
// third start that reads the score back, turns a second start away and ends
// when its window is destroyed. `user` is the player's home.
void playRound(const std::string& program, const std::string& dataDir, const std::string& display,
               const std::string& user, const std::string& bus) {
    const std::string settings = user + "/config/marshdash/Settings.ini";

    {
        Game first(program, display, user, bus);
        ASSERT_TRUE(first.focus()) << "no window";
        ASSERT_EQ(kill(first.pid, SIGTERM), 0);
        EXPECT_EQ(first.wait(), std::optional<int>(0));
    }
    const std::string installedDefault = readFile(dataDir + "/Settings.ini");
    // A game that played nothing writes nothing at its exit.
    ASSERT_EQ(readFile(settings), installedDefault);
    struct stat folder;
    ASSERT_EQ(stat((user + "/config/marshdash").c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);

    // The player points the game at the sign.
    Sign sign;
    ASSERT_GT(sign.port, 0);
    std::string text = readFile(settings);
    const size_t port = text.find("IPPort=2001");
    ASSERT_NE(port, std::string::npos);
    text.replace(port, 11, "IPPort=" + std::to_string(sign.port));
    std::ofstream(settings, std::ios::binary | std::ios::trunc) << text;

    long score = 0;
    {
        Game game(program, display, user, bus);
        ASSERT_TRUE(sign.accept()) << "the game did not connect to the sign";
        ASSERT_TRUE(game.focus());
        score = playUntilGameOver(game, sign);
        ASSERT_GT(score, 0);
        // The score is in the table before the name is asked for: a kill
        // while the dialog is up loses nothing.
        ASSERT_TRUE(game.shows("New High Score"));
        ASSERT_EQ(kill(game.pid, SIGKILL), 0);
        EXPECT_EQ(game.wait(), std::nullopt);
    }
    const std::string saved = readFile(settings);
    EXPECT_NE(saved.find(highScoreLine(score) + "\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("[HighScores]\nName1=" + std::string(geteuid() == 0 ? "nobody" : "")), std::string::npos)
        << saved;
    EXPECT_NE(saved.find("\nScore1=" + std::to_string(score) + "\nStage1="), std::string::npos) << saved;

    // The next start reads the score back, in the player's own spelling,
    // and leaves it as it is when its window is destroyed from outside.
    text = readFile(settings);
    text.replace(text.find(highScoreLine(score)), highScoreLine(score).size(),
                 "HighScore = " + std::to_string(score) + " ");
    std::ofstream(settings, std::ios::binary | std::ios::trunc) << text;
    {
        Game again(program, display, user, bus);
        ASSERT_TRUE(sign.accept());
        ASSERT_TRUE(again.focus());
        // A second start hands over to the running game and ends; the sign
        // keeps its one connection.
        {
            Game second(program, display, user, bus);
            EXPECT_EQ(second.wait(), std::optional<int>(0));
            EXPECT_FALSE(sign.connectionWaiting(500));
        }
        {   // unless asked for
            Game beside(program, display, user, bus, "--new-instance");
            EXPECT_TRUE(sign.connectionWaiting(15000));
        }
        again.destroyWindow();
        EXPECT_EQ(again.wait(), std::optional<int>(0));
    }
    EXPECT_NE(readFile(settings).find("HighScore = " + std::to_string(score) + " \n"), std::string::npos)
        << readFile(settings);
}

// The round under an X server and in a session of its own. After it no
// process of the session is left, nothing is mounted in its folder, and
// the folder has gone.
void playInstalled(const std::string& program, const std::string& dataDir) {
    ASSERT_TRUE(fs::exists(program)) << program;
    ASSERT_TRUE(fs::exists(dataDir + "/scene1.txt"));
    std::string folder;
    {
        TempRoot home;
        folder = home.path;
        XServer x;
        ASSERT_FALSE(x.display.empty()) << "Xvfb did not start";
        const std::string user = home.path + "/user";
        for (const std::string& dir : {user, runtimeDir(user)}) {
            fs::create_directory(dir);
            chmod(dir.c_str(), 0700);
            if (geteuid() == 0) {
                ASSERT_EQ(chown(dir.c_str(), NOBODY, NOBODY), 0);
            }
        }
        // The player may not be able to reach into the tree (a checkout in a
        // private folder), so what it reads from there is copied beside it.
        fs::copy_file(MARSHDASH_LSAN_SUPPRESSIONS, user + "/lsan.supp");
        SessionBus bus(x.display, user);

        playRound(program, dataDir, x.display, user, bus.address);

        // Everything the games left running came from the session's bus.
        std::vector<pid_t> outside;
        for (const pid_t pid : marshdash::test::sessionProcesses(bus.mark))
            if (!marshdash::test::descendsFrom(pid, bus.pid)) outside.push_back(pid);
        EXPECT_TRUE(outside.empty()) << "running outside the session's bus: "
                                     << marshdash::test::describeProcesses(outside);
        const std::vector<pid_t> left = bus.end();
        EXPECT_TRUE(left.empty()) << "would not end: " << marshdash::test::describeProcesses(left);
        const std::vector<std::string> mounts = marshdash::test::mountsUnder(folder);
        EXPECT_EQ(mounts, std::vector<std::string>{}) << "still mounted in the session's folder";
        for (const std::string& mount : mounts) umount2(mount.c_str(), MNT_DETACH);   // so that the folder can go
    }
    EXPECT_FALSE(fs::exists(folder)) << folder << " left behind";
}

// Makes every folder and file under `root` read-only.
void makeReadOnly(const std::string& root) { ASSERT_EQ(shell("chmod -R a-w " + shellQuoted(root)), 0); }

TEST(Installed, FromThePackage) {
    std::string deb;
    for (const auto& entry : fs::directory_iterator(MARSHDASH_PACKAGE_DIR))
        if (entry.path().extension() == ".deb") deb = entry.path().string();
    ASSERT_FALSE(deb.empty()) << "no package in " MARSHDASH_PACKAGE_DIR;
    TempRoot root;
    ASSERT_EQ(shell("dpkg -x " + shellQuoted(deb) + " " + shellQuoted(root.path)), 0);
    makeReadOnly(root.path + "/usr");
    playInstalled(root.path + "/usr/games/marshdash", root.path + "/usr/share/games/marshdash");
}

TEST(Installed, FromCmakeInstall) {
    TempRoot root;
    const std::string prefix = root.path + "/opt/marshdash";
    ASSERT_EQ(shell("cmake --install " MARSHDASH_BINARY_DIR " --prefix " + shellQuoted(prefix) + " >/dev/null"), 0);
    makeReadOnly(prefix);
    playInstalled(prefix + "/games/marshdash", prefix + "/share/games/marshdash");
}

}   // namespace
