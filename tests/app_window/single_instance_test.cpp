// One game per user: a later start raises the running one over a real Unix
// socket in a temporary folder; what is left at the path is replaced only
// when it is this user's dead socket; another user is heard by neither end.

#include "app/single_instance.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <cerrno>
#include <future>
#include <string>

#include "app/unix_address.h"
#include "support.h"

using namespace marshdash;

namespace {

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

// Asks from another thread, as a later start would, while this thread's
// events let the running game answer.
bool askFromAnotherStart(const QString& path) {
    auto asked = std::async(std::launch::async, [path] { return SingleInstance(path).askRunningGame(); });
    spinUntil([&] { return asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    return asked.get();
}

TEST(SingleInstance, ALaterStartRaisesTheGameThatListens) {
    TempDir dir;
    const QString path = QString::fromStdString(dir.file("game.socket"));
    EXPECT_FALSE(SingleInstance(path).askRunningGame()) << "nobody listens yet";
    {
        SingleInstance running(path);
        QSignalSpy raised(&running, &SingleInstance::raiseRequested);
        ASSERT_TRUE(running.listen());
        struct stat st {};
        ASSERT_EQ(stat(dir.file("game.socket").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << "only this user may connect";

        EXPECT_TRUE(askFromAnotherStart(path));
        EXPECT_TRUE(spinUntil([&] { return raised.count() == 1; }));
        EXPECT_TRUE(askFromAnotherStart(path));
        EXPECT_TRUE(spinUntil([&] { return raised.count() == 2; }));

        // Something that connects and says anything else raises nothing,
        // and is closed on.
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

TEST(SingleInstance, OnlyThisUsersDeadSocketIsReplaced) {
    TempDir dir;
    {   // a dead game's socket file
        const QString path = QString::fromStdString(dir.file("dead.socket"));
        ASSERT_EQ(boundSocket(dir.file("dead.socket"), false), -1);
        ASSERT_EQ(access(dir.file("dead.socket").c_str(), F_OK), 0);
        SingleInstance running(path);
        QSignalSpy raised(&running, &SingleInstance::raiseRequested);
        ASSERT_TRUE(running.listen());
        EXPECT_TRUE(askFromAnotherStart(path));
        EXPECT_TRUE(spinUntil([&] { return raised.count() == 1; }));
    }
    {   // a file that is not a socket is left as it is
        const std::string file = dir.write("notes.socket", "keep me");
        SingleInstance running(QString::fromStdString(file));
        EXPECT_FALSE(running.listen());
        EXPECT_EQ(dir.read("notes.socket"), "keep me");
    }
    {   // a path too long for a socket address
        const QString path = QString::fromStdString(dir.file(std::string(200, 'x')));
        SingleInstance running(path);
        EXPECT_FALSE(running.listen());
        EXPECT_FALSE(running.askRunningGame());
    }
}

// Run as root with a child as 'nobody': the socket's mode is opened up so
// only the peer check stands between the two users.
TEST(SingleInstance, AnotherUserIsHeardByNeitherEnd) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to talk as another user";
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "no user 'nobody' to talk as";
    TempDir dir;
    ASSERT_EQ(chmod(dir.path.c_str(), 0777), 0);
    const auto asNobody = [&] {
        return setgroups(0, nullptr) == 0 && setgid(nobody->pw_gid) == 0 && setuid(nobody->pw_uid) == 0;
    };
    const auto finished = [](pid_t child) {
        int status = 0;
        spinUntil([&] { return waitpid(child, &status, WNOHANG) == child; });
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };

    // The other user's start is closed on unheard.
    const std::string path = dir.file("game.socket");
    SingleInstance running(QString::fromStdString(path));
    QSignalSpy raised(&running, &SingleInstance::raiseRequested);
    ASSERT_TRUE(running.listen());
    ASSERT_EQ(chmod(path.c_str(), 0666), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!asNobody()) _exit(3);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un address = addressOf(path);
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) _exit(4);
        (void)!write(fd, "raise\n", 6);
        char scrap;
        const ssize_t n = read(fd, &scrap, 1);   // closed on, unread or read
        _exit(n == 0 || (n < 0 && errno == ECONNRESET) ? 0 : 5);
    }
    // The child saw the game close on it: the game had decided by then, and
    // a raise would have been emitted in the same step.
    EXPECT_EQ(finished(child), 0);
    EXPECT_EQ(raised.count(), 0);

    // A game of the other user's at the path is not asked, nor replaced.
    const std::string theirs = dir.file("theirs.socket");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        if (!asNobody()) _exit(3);
        const int fd = boundSocket(theirs, true);
        if (fd < 0 || chmod(theirs.c_str(), 0666) != 0) _exit(4);
        (void)!write(ready[1], "r", 1);
        for (int peer; (peer = accept(fd, nullptr, nullptr)) >= 0;) close(peer);
        _exit(0);
    }
    close(ready[1]);
    char go = 0;
    ASSERT_EQ(read(ready[0], &go, 1), 1);
    close(ready[0]);
    SingleInstance later(QString::fromStdString(theirs));
    EXPECT_FALSE(later.askRunningGame());
    EXPECT_FALSE(later.listen());
    EXPECT_EQ(access(theirs.c_str(), F_OK), 0);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

}   // namespace
