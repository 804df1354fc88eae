#include "app/single_instance.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

#include "app/unix_address.h"

namespace marshdash {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int ANSWER_MS = 2000;
constexpr int RETRY_MS = 50;
// A later start asks with the first line; the game answers with the second
// once its window is in front.
constexpr char RAISE[] = "raise\n";
constexpr qsizetype RAISE_SIZE = sizeof RAISE - 1;
constexpr char RAISED[] = "raised\n";
constexpr qsizetype RAISED_SIZE = sizeof RAISED - 1;
// Later starts talking at once; the oldest is dropped for a new one, so a
// peer that never speaks holds up nothing.
constexpr size_t MAX_PEERS = 4;

// Who runs the socket's other end; false when that cannot be told.
bool peerOf(int fd, ucred& peer) {
    socklen_t size = sizeof peer;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0;
}

bool sameUser(int fd) {
    ucred peer{};
    return peerOf(fd, peer) && peer.uid == geteuid();
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

int msLeft(Clock::time_point end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

std::string text(const QString& s) { return s.toStdString(); }

// Connects to `address`, waiting while the game's queue of starts is full
// (a local connect is otherwise made or refused at once).
bool connectBy(int fd, const sockaddr_un& address, Clock::time_point end) {
    while (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (errno != EAGAIN || msLeft(end) == 0) return false;
        ::poll(nullptr, 0, RETRY_MS);
    }
    return true;
}

// Asks the game at `path`, if one of this user's listens there.
RunningGame knock(const QString& path) {
    RunningGame found;
    found.path = path;
    sockaddr_un address;
    if (!unixAddress(QFile::encodeName(path).toStdString(), address)) return found;
    const Fd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (socket.get() < 0) return found;
    const auto end = Clock::now() + std::chrono::milliseconds(ANSWER_MS);
    if (!connectBy(socket.get(), address, end)) {
        // A queue full until the end: a game is there that takes no one.
        if (errno == EAGAIN) found.answer = RunningGame::Answer::SILENT;
        return found;
    }
    ucred peer{};
    if (!peerOf(socket.get(), peer) || peer.uid != geteuid()) return found;   // not ours to ask
    found.answer = RunningGame::Answer::SILENT;
    found.pid = peer.pid;
    if (::send(socket.get(), RAISE, RAISE_SIZE, MSG_NOSIGNAL) != RAISE_SIZE) return found;
    QByteArray answer;
    pollfd wait{socket.get(), POLLIN, 0};
    char buffer[16];
    while (answer.size() < RAISED_SIZE && ::poll(&wait, 1, msLeft(end)) > 0) {
        const ssize_t n = ::recv(socket.get(), buffer, sizeof buffer, 0);
        if (n <= 0) break;
        answer.append(buffer, n);
    }
    if (answer.startsWith(QByteArray(RAISED, RAISED_SIZE))) found.answer = RunningGame::Answer::RAISED;
    return found;
}

// What is at a path where a socket cannot be made.
std::string whatIsAt(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return "a folder is there";
    if (S_ISLNK(st.st_mode)) return "a symbolic link is there";
    if (!S_ISSOCK(st.st_mode)) return "a file that is not a socket is there";
    return "a socket of another user (uid " + std::to_string(st.st_uid) + ") is there";
}

// Why a socket cannot be made at `path`, from bind's errno.
std::string whyNotBound(int error, const QString& path) {
    const std::string folder = text(QFileInfo(path).absolutePath());
    switch (error) {
    case EACCES:
    case EPERM: return "this user may not create files in " + folder;
    case ENOENT: return "there is no folder " + folder;
    case ENOTDIR: return "part of " + folder + " is not a folder";
    case EROFS: return folder + " is on a read-only file system";
    default: return std::strerror(error);
    }
}

}   // namespace

QStringList instanceSocketPaths() {
    QStringList paths;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) paths << runtime + QStringLiteral("/marshdash.socket");
    paths << QDir::tempPath() + QStringLiteral("/marshdash-%1.socket").arg(::geteuid());
    return paths;
}

std::string RunningGame::message() const {
    switch (answer) {
    case Answer::NONE: return {};
    case Answer::RAISED: return "marshdash: already running; its window was brought to the front\n";
    case Answer::SILENT: break;
    }
    const std::string who = pid > 0 ? " (pid " + std::to_string(pid) + ")" : std::string();
    return "marshdash: a game is already running" + who + " at " + text(path) + " but did not answer within " +
           std::to_string(ANSWER_MS / 1000) +
           " s (stopped or hung?); no second game is started: end that one, or run marshdash --new-instance\n";
}

SingleInstance::SingleInstance(QStringList socketPaths, QObject* parent)
    : QObject(parent), paths_(std::move(socketPaths)) {}

SingleInstance::~SingleInstance() {
    for (Peer& p : peers_) {
        delete p.notifier;
        ::close(p.fd);
    }
    if (listener_ >= 0) {
        delete notifier_;
        ::close(listener_);
        ::unlink(QFile::encodeName(listening_).constData());
    }
}

RunningGame SingleInstance::askRunningGame() const {
    for (const QString& path : paths_) {
        RunningGame found = knock(path);
        if (found.answer != RunningGame::Answer::NONE) return found;
    }
    return {};
}

int SingleInstance::listenAt(const QString& path, std::string& why) {
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address;
    if (!unixAddress(name.toStdString(), address)) {
        why = "the path is " + std::to_string(name.size()) + " bytes, too long for a socket address (at most " +
              std::to_string(UNIX_PATH_LENGTH_MAX) + ")";
        return -1;
    }
    Fd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (socket.get() < 0) {
        why = std::strerror(errno);
        return -1;
    }
    const auto bind = [&] {
        return ::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    };
    if (!bind()) {
        if (errno != EADDRINUSE) {
            why = whyNotBound(errno, path);
            return -1;
        }
        // Only a socket file of this user's with nobody behind it is
        // replaced: left by a game that is gone. Anything else is not ours.
        struct stat st {};
        if (::lstat(name.constData(), &st) != 0) {
            why = std::strerror(errno);
            return -1;
        }
        if (!S_ISSOCK(st.st_mode) || st.st_uid != geteuid()) {
            why = whatIsAt(st) + " (left as it is)";
            return -1;
        }
        const Fd probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        if (probe.get() >= 0 && (connectBy(probe.get(), address, Clock::now()) || errno == EAGAIN)) {
            why = "another game of this user began listening there at the same moment";
            return -1;
        }
        ::unlink(name.constData());
        if (!bind()) {
            why = whyNotBound(errno, path);
            return -1;
        }
    }
    if (::chmod(name.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(socket.get(), SOMAXCONN) != 0) {
        why = std::strerror(errno);
        ::unlink(name.constData());
        return -1;
    }
    return socket.release();
}

bool SingleInstance::listen() {
    if (listener_ >= 0) return true;
    problems_.clear();
    std::vector<std::pair<QString, std::string>> passed;
    for (const QString& path : paths_) {
        std::string why;
        listener_ = listenAt(path, why);
        if (listener_ >= 0) {
            listening_ = path;
            break;
        }
        passed.emplace_back(path, why);
    }
    const std::string instead = listener_ >= 0 ? "; listening at " + text(listening_) + " instead"
                                               : "; this game runs without the one-game check, and a later start "
                                                 "opens a second game";
    for (const auto& [path, why] : passed) {
        problems_.push_back("marshdash: cannot use " + text(path) + " for the one-game check: " + why + instead + "\n");
    }
    if (listener_ < 0) return false;
    notifier_ = new QSocketNotifier(listener_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SingleInstance::acceptPeers);
    return true;
}

void SingleInstance::acceptPeers() {
    for (int fd; (fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0;) {
        if (!sameUser(fd)) {
            ::close(fd);
            continue;
        }
        if (peers_.size() >= MAX_PEERS) dropPeer(peers_.front().fd);
        auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this, fd] { readPeer(fd); });
        peers_.push_back({fd, notifier, {}});
        readPeer(fd);   // the request may be here already
    }
}

std::vector<SingleInstance::Peer>::iterator SingleInstance::peerOf(int fd) {
    return std::find_if(peers_.begin(), peers_.end(), [fd](const Peer& p) { return p.fd == fd; });
}

void SingleInstance::readPeer(int fd) {
    const auto peer = peerOf(fd);
    if (peer == peers_.end()) return;
    bool ended = false;
    char buffer[16];
    while (peer->said.size() < RAISE_SIZE) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) break;
        if (n <= 0) {
            ended = true;
            break;
        }
        peer->said.append(buffer, n);
    }
    if (!ended && peer->said.size() < RAISE_SIZE) return;   // more to come
    // A start that gave up waiting (this game was stopped, say) has closed
    // its end behind its request: the window stays as it is.
    char next;
    const bool abandoned = !ended && ::recv(fd, &next, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
    if (!abandoned && peer->said.startsWith(QByteArray(RAISE, RAISE_SIZE))) {
        emit raiseRequested();
        // The receivers have run: the window is in front.
        (void)::send(fd, RAISED, RAISED_SIZE, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    dropPeer(fd);
}

void SingleInstance::dropPeer(int fd) {
    const auto peer = peerOf(fd);
    if (peer == peers_.end()) return;
    // Called from the notifier's own signal: it goes once the signal is done.
    peer->notifier->setEnabled(false);
    peer->notifier->deleteLater();
    ::close(fd);
    peers_.erase(peer);
}

}   // namespace marshdash
