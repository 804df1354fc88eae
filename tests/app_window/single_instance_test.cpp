// One game per user: a later start raises the running one over a real Unix
// socket and is told when that is done; what is left at the path is replaced
// only when it is this user's dead socket; another user is heard by neither
// end. Then real games: a stopped first game, and places the socket cannot
// be, each said in one line, with the next place taken by both starts.

#include "app/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "app/unix_address.h"
#include "support.h"
#include "tests/support/processes.h"

using namespace marshdash;
using marshdash::test::becomeUnprivileged;
using marshdash::test::readFile;
using marshdash::test::UNPRIVILEGED;

namespace {

using Answer = RunningGame::Answer;

sockaddr_un addressOf(const std::string& path) {
    sockaddr_un address;
    unixAddress(path, address);
    return address;
}

// A socket bound at `path` and listening, or closed at once: a dead game's
// file. Returns the descriptor, or -1 when closed.
int boundSocket(const std::string& path, bool keepListening) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un address = addressOf(path);
    if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return -1;
    if (keepListening && listen(fd, 4) == 0) return fd;
    close(fd);
    return -1;
}

// Whether something listens at `path` (a connect is taken).
bool listening(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un address = addressOf(path);
    const bool taken = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return taken;
}

// Asks from another thread, as a later start would, while this thread's
// events let the running game answer.
RunningGame askFromAnotherStart(const QString& path) {
    auto asked = std::async(std::launch::async, [path] { return SingleInstance({path}).askRunningGame(); });
    spinUntil([&] { return asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    return asked.get();
}

// Waits for a child to end: its exit status, -1 when it did not exit of
// itself (it is killed when it has not ended by the generous limit).
int exitOf(pid_t child) {
    int status = 0;
    if (!spinUntil([&] { return waitpid(child, &status, WNOHANG) == child; }, 60000)) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs `work` in a child that is "nobody" (when we are root), without
// waiting for it.
pid_t startUnprivileged(const std::function<int()>& work) {
    const pid_t child = fork();
    if (child == 0) _exit(becomeUnprivileged() ? work() : test::CANNOT_DROP_ROOT);
    return child;
}

// Kills and reaps the child it holds, at the latest when it goes, however
// the test ends.
struct ChildGuard {
    pid_t pid = 0;
    ~ChildGuard() { end(); }
    void end() {
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        waitpid(std::exchange(pid, 0), nullptr, 0);
    }
};

TEST(SingleInstance, ALaterStartRaisesTheGameThatListensAndIsToldSo) {
    TempDir dir;
    const QString path = QString::fromStdString(dir.file("game.socket"));
    EXPECT_EQ(SingleInstance({path}).askRunningGame().answer, Answer::NONE) << "nobody listens yet";
    {
        SingleInstance running({path});
        QSignalSpy raised(&running, &SingleInstance::raiseRequested);
        ASSERT_TRUE(running.listen());
        EXPECT_EQ(running.path(), path);
        EXPECT_TRUE(running.problems().empty());
        struct stat st {};
        ASSERT_EQ(stat(dir.file("game.socket").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << "only this user may connect";

        for (int n = 1; n <= 2; ++n) {
            const RunningGame found = askFromAnotherStart(path);
            EXPECT_EQ(found.answer, Answer::RAISED);
            EXPECT_EQ(found.pid, getpid());
            EXPECT_EQ(raised.count(), n) << "told only once the window was raised";
        }

        // Something that connects and says anything else raises nothing,
        // and is closed on unanswered.
        const int other = socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un address = addressOf(path.toStdString());
        ASSERT_EQ(connect(other, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(write(other, "hello!\n", 7), 7);
        char scrap;
        EXPECT_TRUE(spinUntil([&] { return recv(other, &scrap, 1, MSG_DONTWAIT) == 0; }));
        close(other);
        EXPECT_EQ(raised.count(), 2);
    }
    EXPECT_NE(access(dir.file("game.socket").c_str(), F_OK), 0) << "the socket goes with the game";
}

TEST(SingleInstance, AGameThatTakesTheRequestButNeverAnswersIsSilent) {
    TempDir dir;
    const std::string path = dir.file("hung.socket");
    const int hung = boundSocket(path, true);   // queued, never accepted
    ASSERT_GE(hung, 0);
    const RunningGame found = SingleInstance({QString::fromStdString(path)}).askRunningGame();
    close(hung);
    EXPECT_EQ(found.answer, Answer::SILENT);
    EXPECT_EQ(found.pid, getpid());
    EXPECT_EQ(found.message().find("brought to the front"), std::string::npos) << found.message();
}

TEST(SingleInstance, OnlyThisUsersDeadSocketIsReplaced) {
    TempDir dir;
    {   // a dead game's socket file
        const QString path = QString::fromStdString(dir.file("dead.socket"));
        ASSERT_EQ(boundSocket(dir.file("dead.socket"), false), -1);
        ASSERT_EQ(access(dir.file("dead.socket").c_str(), F_OK), 0);
        SingleInstance running({path});
        QSignalSpy raised(&running, &SingleInstance::raiseRequested);
        ASSERT_TRUE(running.listen());
        EXPECT_TRUE(running.problems().empty());
        EXPECT_EQ(askFromAnotherStart(path).answer, Answer::RAISED);
        EXPECT_EQ(raised.count(), 1);
    }
    {   // a file that is not a socket is left as it is
        const std::string file = dir.write("notes.socket", "keep me");
        SingleInstance running({QString::fromStdString(file)});
        EXPECT_FALSE(running.listen());
        EXPECT_EQ(running.problems().size(), 1u);
        EXPECT_EQ(dir.read("notes.socket"), "keep me");
    }
}

// Run as root with a child as 'nobody': the socket's mode is opened up so
// only the peer check stands between the two users.
TEST(SingleInstance, AnotherUserIsHeardByNeitherEnd) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to talk as another user";
    TempDir dir;
    ASSERT_EQ(chmod(dir.path.c_str(), 0777), 0);

    // The other user's start is closed on unheard.
    const std::string path = dir.file("game.socket");
    SingleInstance running({QString::fromStdString(path)});
    QSignalSpy raised(&running, &SingleInstance::raiseRequested);
    ASSERT_TRUE(running.listen());
    ASSERT_EQ(chmod(path.c_str(), 0666), 0);
    const pid_t asker = startUnprivileged([&] {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un address = addressOf(path);
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return 4;
        (void)!write(fd, "raise\n", 6);
        char scrap;
        const ssize_t n = read(fd, &scrap, 1);   // closed on, unread or read
        return n == 0 || (n < 0 && errno == ECONNRESET) ? 0 : 5;
    });
    // The child saw the game close on it: the game had decided by then, and
    // a raise would have been emitted in the same step.
    EXPECT_EQ(exitOf(asker), 0);
    EXPECT_EQ(raised.count(), 0);

    // A game of the other user's at the path is not asked, nor replaced.
    const std::string theirs = dir.file("theirs.socket");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const ChildGuard other{startUnprivileged([&] {
        close(ready[0]);
        const int fd = boundSocket(theirs, true);
        if (fd < 0 || chmod(theirs.c_str(), 0666) != 0) return 4;
        (void)!write(ready[1], "r", 1);
        for (int peer; (peer = accept(fd, nullptr, nullptr)) >= 0;) close(peer);
        return 0;
    })};
    close(ready[1]);
    char go = 0;
    ASSERT_EQ(read(ready[0], &go, 1), 1);
    close(ready[0]);
    SingleInstance later({QString::fromStdString(theirs)});
    EXPECT_EQ(later.askRunningGame().answer, Answer::NONE);
    EXPECT_FALSE(later.listen());
    EXPECT_EQ(access(theirs.c_str(), F_OK), 0);
}

// A folder for real games, reachable by "nobody": the program with a
// Settings.ini that drives no sign, a configuration folder, and a runtime
// and a temporary folder for the socket.
struct GameTree {
    TempDir root;
    std::string runtime = root.file("run");
    std::string temp = root.file("tmp");

    GameTree() {
        chmod(root.path.c_str(), 0755);
        std::filesystem::copy_file(MARSHDASH_GAME_BINARY, root.program());
        root.write("Settings.ini", "[Settings]\nSigns=none\n");
        std::filesystem::create_directory(root.file("config"));
        chmod(root.file("config").c_str(), 0777);
        std::filesystem::create_directory(runtime);
        chmod(runtime.c_str(), 0700);
        std::filesystem::create_directory(temp);
        chmod(temp.c_str(), 01777);
    }
    // Where a game of `uid` listens when the runtime folder cannot be used.
    std::string fallback(uid_t uid) const { return temp + "/marshdash-" + std::to_string(uid) + ".socket"; }
    std::string preferred() const { return runtime + "/marshdash.socket"; }
};

// A game started in a tree, its standard error in a file.
class Game {
public:
    Game(const GameTree& tree, const std::string& name, bool unprivileged) : err_(tree.root.file(name + ".err")) {
        std::vector<std::string> env = {
            "QT_QPA_PLATFORM=offscreen",        "SDL_AUDIODRIVER=dummy",
            "XDG_RUNTIME_DIR=" + tree.runtime,  "TMPDIR=" + tree.temp,
            "HOME=" + tree.root.file("config"), "XDG_CONFIG_HOME=" + tree.root.file("config"),
        };
        for (const char* kept : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
            if (const char* value = std::getenv(kept)) env.push_back(std::string(kept) + "=" + value);
        }
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string program = tree.root.program();
        std::string mute = "--mute";
        char* argv[] = {program.data(), mute.data(), nullptr};
        const int err = open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        pid_ = fork();
        if (pid_ == 0) {
            dup2(err, STDERR_FILENO);
            const int none = open("/dev/null", O_WRONLY);
            dup2(none, STDOUT_FILENO);
            if (unprivileged && !becomeUnprivileged()) _exit(test::CANNOT_DROP_ROOT);
            execve(argv[0], argv, envp.data());
            _exit(127);
        }
        ::close(err);
    }
    ~Game() {
        if (pid_ <= 0) return;
        kill(pid_, SIGCONT);
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    pid_t pid() const { return pid_; }
    // What the game itself said on standard error (not the toolkit).
    std::string err() const {
        std::string said;
        const std::string all = readFile(err_);
        for (size_t at = 0, end; at < all.size(); at = end + 1) {
            end = std::min(all.find('\n', at), all.size());
            if (all.compare(at, 11, "marshdash: ") == 0) said += all.substr(at, end - at) + "\n";
        }
        return said;
    }
    bool says(const std::string& line) const {
        return spinUntil([&] { return err().find(line) != std::string::npos; });
    }
    // Its exit status once it has ended of itself; -1 otherwise.
    int exitStatus() { return exitOf(std::exchange(pid_, 0)); }
    // Closed as by the desktop; its exit status.
    int close() {
        kill(pid_, SIGTERM);
        return exitStatus();
    }

private:
    std::string err_;
    pid_t pid_ = 0;
};

const char RAISED_LINE[] = "marshdash: already running; its window was brought to the front\n";
const char ASKED_LINE[] = "marshdash: another start asked for the window\n";

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(SingleInstanceGame, AStoppedFirstGameIsSaidToBeSoAndNoSecondGameStarts) {
    GameTree tree;
    Game first(tree, "first", false);
    ASSERT_TRUE(spinUntil([&] { return listening(tree.preferred()); }));
    ASSERT_EQ(kill(first.pid(), SIGSTOP), 0);
    int status = 0;
    ASSERT_EQ(waitpid(first.pid(), &status, WUNTRACED), first.pid());
    ASSERT_TRUE(WIFSTOPPED(status));

    Game second(tree, "second", false);
    EXPECT_EQ(second.exitStatus(), 3);
    EXPECT_EQ(second.err(), "marshdash: a game is already running (pid " + std::to_string(first.pid()) + ") at " +
                                tree.preferred() +
                                " but did not answer within 2 s (stopped or hung?); no second game is started: end "
                                "that one, or run marshdash --new-instance\n");

    // Going on, the first game drops the request its asker gave up on, and
    // answers the next one.
    ASSERT_EQ(kill(first.pid(), SIGCONT), 0);
    Game third(tree, "third", false);
    EXPECT_EQ(third.exitStatus(), 0);
    EXPECT_EQ(third.err(), RAISED_LINE);
    EXPECT_EQ(count(first.err(), ASKED_LINE), 1u) << first.err();
    EXPECT_EQ(first.close(), 0);
}

// Every place the socket cannot be: one line that says where and why, the
// next place taken, and a second start of the same user finds the game
// there; where no place is left the game says it runs without the check.
TEST(SingleInstanceGame, EachPlaceTheSocketCannotBeIsSaidAndTheNextOneTaken) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    struct Case {
        const char* name;
        bool unprivileged;   // the games run as "nobody"
        std::function<void(GameTree&)> prepare;   // spoils the runtime folder
        std::function<std::string(GameTree&)> why;   // the reason said; empty: none
        std::function<bool(GameTree&)> untouched;   // what was there is still there
    };
    const std::string tooLong(120, 'r');
    ChildGuard theirs;   // another user's game
    const Case cases[] = {
        {"a dead socket of this user's", false, [](GameTree& t) { boundSocket(t.preferred(), false); },
         [](GameTree&) { return std::string(); }, [](GameTree&) { return true; }},
        {"a file", false, [](GameTree& t) { t.root.write("run/marshdash.socket", "keep me"); },
         [](GameTree&) { return std::string("a file that is not a socket is there (left as it is)"); },
         [](GameTree& t) { return t.root.read("run/marshdash.socket") == "keep me"; }},
        {"a folder", false, [](GameTree& t) { std::filesystem::create_directory(t.preferred()); },
         [](GameTree&) { return std::string("a folder is there (left as it is)"); },
         [](GameTree& t) { return std::filesystem::is_directory(t.preferred()); }},
        {"another user's game", false,
         [&](GameTree& t) {
             chmod(t.runtime.c_str(), 0777);
             const std::string path = t.preferred();
             theirs.pid = startUnprivileged([path] {
                 const int fd = boundSocket(path, true);
                 for (int peer; fd >= 0 && (peer = accept(fd, nullptr, nullptr)) >= 0;) close(peer);
                 return 4;
             });
             spinUntil([&] { return listening(path); });
         },
         [](GameTree&) {
             return "a socket of another user (uid " + std::to_string(UNPRIVILEGED) + ") is there (left as it is)";
         },
         [](GameTree& t) { return listening(t.preferred()); }},
        {"a runtime folder this user may not write", true, [](GameTree& t) { chmod(t.runtime.c_str(), 0755); },
         [](GameTree& t) { return "this user may not create files in " + t.runtime; },
         [](GameTree& t) { return !std::filesystem::exists(t.preferred()); }},
        {"a path too long", false,
         [&](GameTree& t) {
             t.runtime += "/" + tooLong;
             std::filesystem::create_directory(t.runtime);
         },
         [](GameTree& t) {
             return "the path is " + std::to_string(t.preferred().size()) +
                    " bytes, too long for a socket address (at most 107)";
         },
         [](GameTree&) { return true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameTree tree;
        c.prepare(tree);
        const uid_t uid = c.unprivileged ? UNPRIVILEGED : geteuid();
        const std::string why = c.why(tree);
        const std::string at = why.empty() ? tree.preferred() : tree.fallback(uid);
        Game first(tree, "first", c.unprivileged);
        ASSERT_TRUE(spinUntil([&] { return listening(at); }));
        if (!why.empty()) {
            EXPECT_TRUE(first.says("marshdash: cannot use " + tree.preferred() + " for the one-game check: " + why +
                                   "; listening at " + at + " instead\n"))
                << first.err();
        }
        EXPECT_EQ(count(first.err(), "one-game check"), why.empty() ? 0u : 1u) << first.err();

        Game second(tree, "second", c.unprivileged);
        EXPECT_EQ(second.exitStatus(), 0);
        EXPECT_EQ(second.err(), RAISED_LINE);
        EXPECT_TRUE(first.says(ASKED_LINE));
        EXPECT_EQ(first.close(), 0);
        EXPECT_TRUE(c.untouched(tree));
        theirs.end();
    }
}

TEST(SingleInstanceGame, WithNoPlaceLeftTheGameSaysItRunsWithoutTheCheck) {
    GameTree tree;
    tree.root.write("run/marshdash.socket", "keep me");
    tree.temp += "/" + std::string(120, 't');
    std::filesystem::create_directory(tree.temp);
    const std::string without = "; this game runs without the one-game check, and a later start opens a second game\n";
    Game first(tree, "first", false);
    EXPECT_TRUE(first.says("marshdash: cannot use " + tree.preferred() +
                           " for the one-game check: a file that is not a socket is there (left as it is)" + without));
    const std::string fallback = tree.fallback(geteuid());
    EXPECT_TRUE(first.says("marshdash: cannot use " + fallback + " for the one-game check: the path is " +
                           std::to_string(fallback.size()) + " bytes, too long for a socket address (at most 107)" +
                           without));
    EXPECT_EQ(first.close(), 0);
}

}   // namespace
