#pragma once
// One game per user session: the first start listens on a local socket in
// the user's runtime folder; a later start finds it there, asks it to bring
// its window to the front, and ends. Plain Unix sockets, so the game loads
// no network library for it; both ends check that the other runs as the
// same user.

#include <QObject>
#include <QString>
#include <vector>

class QSocketNotifier;

namespace marshdash {

// The socket's path: $XDG_RUNTIME_DIR/marshdash.socket, or a per-user name
// in the temporary folder when there is no runtime folder.
QString instanceSocketPath();

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QString socketPath = instanceSocketPath(), QObject* parent = nullptr);
    ~SingleInstance() override;
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Asks a running game of this user to show itself; true when one took
    // the request.
    bool askRunningGame() const;
    // Starts listening for later starts; a socket left by a game that is
    // gone is replaced. False when it cannot listen (the game still runs).
    bool listen();

signals:
    // A later start asked for the window.
    void raiseRequested();

private:
    struct Peer {
        int fd;
        QSocketNotifier* notifier;
        QByteArray said;
    };
    std::vector<Peer>::iterator peerOf(int fd);
    void acceptPeers();
    void readPeer(int fd);
    void dropPeer(int fd);

    QString path_;
    int listener_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    std::vector<Peer> peers_;
};

}   // namespace marshdash
