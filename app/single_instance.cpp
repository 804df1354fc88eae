#include "app/single_instance.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <utility>

#include "app/unix_address.h"

namespace marshdash {

namespace {

constexpr int ANSWER_MS = 2000;
constexpr int RETRY_MS = 50;
constexpr char RAISE[] = "raise\n";
constexpr qsizetype RAISE_SIZE = sizeof RAISE - 1;
// Later starts talking at once; the oldest is dropped for a new one, so a
// peer that never speaks holds up nothing.
constexpr size_t MAX_PEERS = 4;

// The socket's other end runs as this user.
bool sameUser(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == geteuid();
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

int msLeft(std::chrono::steady_clock::time_point end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

}   // namespace

QString instanceSocketPath() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists()) return runtime + QStringLiteral("/marshdash.socket");
    return QDir::tempPath() + QStringLiteral("/marshdash-%1.socket").arg(::getuid());
}

SingleInstance::SingleInstance(QString socketPath, QObject* parent) : QObject(parent), path_(std::move(socketPath)) {}

SingleInstance::~SingleInstance() {
    for (Peer& p : peers_) {
        delete p.notifier;
        ::close(p.fd);
    }
    if (listener_ >= 0) {
        delete notifier_;
        ::close(listener_);
        ::unlink(QFile::encodeName(path_).constData());
    }
}

bool SingleInstance::askRunningGame() const {
    sockaddr_un address;
    if (!unixAddress(QFile::encodeName(path_).toStdString(), address)) return false;
    const Fd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (socket.get() < 0) return false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ANSWER_MS);
    // A local connect is made or refused at once; EAGAIN means the game's
    // queue of starts is full for now.
    while (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (errno != EAGAIN || msLeft(end) == 0) return false;
        ::poll(nullptr, 0, RETRY_MS);
    }
    if (!sameUser(socket.get())) return false;
    if (::send(socket.get(), RAISE, RAISE_SIZE, MSG_NOSIGNAL) != RAISE_SIZE) return false;
    // The running game closes when it has read the request.
    pollfd wait{socket.get(), POLLIN, 0};
    char scrap[16];
    while (::poll(&wait, 1, msLeft(end)) > 0 && ::recv(socket.get(), scrap, sizeof scrap, 0) > 0) {
    }
    return true;
}

bool SingleInstance::listen() {
    const QByteArray path = QFile::encodeName(path_);
    sockaddr_un address;
    if (listener_ >= 0 || !unixAddress(path.toStdString(), address)) return false;
    Fd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (socket.get() < 0) return false;
    const auto bind = [&] {
        return ::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    };
    if (!bind()) {
        if (errno != EADDRINUSE || askRunningGame()) return false;
        // A socket file with nobody behind it: left by a game that is gone.
        // Anything else at the path is not ours to remove.
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != geteuid()) return false;
        ::unlink(path.constData());
        if (!bind()) return false;
    }
    ::chmod(path.constData(), S_IRUSR | S_IWUSR);
    if (::listen(socket.get(), SOMAXCONN) != 0) {
        ::unlink(path.constData());
        return false;
    }
    listener_ = socket.release();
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
    const bool raise = peer->said.startsWith(QByteArray(RAISE, RAISE_SIZE));
    dropPeer(fd);   // closing tells the other start it was heard
    if (raise) emit raiseRequested();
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
