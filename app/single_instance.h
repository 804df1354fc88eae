#pragma once
// One game per user session: the first start listens on a local socket in
// the user's runtime folder; a later start finds it there, asks it to bring
// its window to the front, and ends.

#include <QObject>
#include <QString>

class QLocalServer;

namespace marshdash {

// The socket's path: $XDG_RUNTIME_DIR/marshdash.socket, or a per-user name
// in the temporary folder when there is no runtime folder.
QString instanceSocketPath();

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QString socketPath = instanceSocketPath(), QObject* parent = nullptr);

    // Asks a running game to show itself; true when one answered.
    bool askRunningGame() const;
    // Starts listening for later starts; a socket left by a game that is
    // gone is replaced. False when it cannot listen (the game still runs).
    bool listen();

signals:
    // A later start asked for the window.
    void raiseRequested();

private:
    QString path_;
    QLocalServer* server_ = nullptr;
};

}   // namespace marshdash
