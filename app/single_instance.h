#pragma once
// One game per user session: the first start listens on a local socket; a
// later start finds it there, asks it to bring its window to the front, and
// ends once the game says it did. Plain Unix sockets, so the game loads no
// network library for it; both ends check that the other runs as the same
// user.

#include <sys/types.h>

#include <QObject>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

class QSocketNotifier;

namespace marshdash {

// Where the game may listen, best first: $XDG_RUNTIME_DIR/marshdash.socket,
// then a name with the user's id in the temporary folder. Every start asks
// at each and listens at the first it can use, so two starts agree while a
// better place stays unusable.
QStringList instanceSocketPaths();

// What a later start found.
struct RunningGame {
    enum class Answer {
        NONE,   // no game of this user listens
        RAISED,   // a game took the request and said so
        SILENT,   // a game of this user listens but did not answer (stopped or hung)
    };
    Answer answer = Answer::NONE;
    pid_t pid = 0;   // the game that listens, as its socket tells
    QString path;

    // The line a start prints about it (none for NONE).
    std::string message() const;
};

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QStringList socketPaths = instanceSocketPaths(), QObject* parent = nullptr);
    ~SingleInstance() override;
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Asks a running game of this user to show itself, at every path in
    // turn, and waits a short while for its answer.
    RunningGame askRunningGame() const;
    // Listens for later starts at the first path it can use; a socket left
    // by a game of this user that is gone is replaced. Every path passed
    // over, and why, is in problems(). False when none could be used (the
    // game still runs, without the check).
    bool listen();
    // One line per path passed over by listen(): the path, why, and what
    // the game does instead.
    const std::vector<std::string>& problems() const { return problems_; }
    // Where it listens; empty when it does not.
    QString path() const { return listener_ >= 0 ? listening_ : QString(); }

signals:
    // A later start asked for the window; the start is told it was done
    // once every receiver has returned.
    void raiseRequested();

private:
    struct Peer {
        int fd;
        QSocketNotifier* notifier;
        QByteArray said;
    };
    // Binds and listens at `path`: the descriptor, or -1 with `why` said.
    static int listenAt(const QString& path, std::string& why);
    std::vector<Peer>::iterator peerOf(int fd);
    void acceptPeers();
    void readPeer(int fd);
    void dropPeer(int fd);

    QStringList paths_;
    QString listening_;
    std::vector<std::string> problems_;
    int listener_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    std::vector<Peer> peers_;
};

}   // namespace marshdash
