#include "app/single_instance.h"

#include <unistd.h>

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <utility>

namespace marshdash {

namespace {

constexpr int ANSWER_MS = 2000;
constexpr char RAISE[] = "raise\n";

}   // namespace

QString instanceSocketPath() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists()) return runtime + QStringLiteral("/marshdash.socket");
    return QDir::tempPath() + QStringLiteral("/marshdash-%1.socket").arg(::getuid());
}

SingleInstance::SingleInstance(QString socketPath, QObject* parent) : QObject(parent), path_(std::move(socketPath)) {}

bool SingleInstance::askRunningGame() const {
    QLocalSocket socket;
    socket.connectToServer(path_);
    if (!socket.waitForConnected(ANSWER_MS)) return false;
    socket.write(RAISE, sizeof RAISE - 1);
    if (!socket.waitForBytesWritten(ANSWER_MS)) return false;
    // The running game closes when it has read the request.
    socket.waitForDisconnected(ANSWER_MS);
    return true;
}

bool SingleInstance::listen() {
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(path_)) {
        // A socket file with nobody behind it: left by a game that is gone.
        if (server_->serverError() != QAbstractSocket::AddressInUseError || askRunningGame()) return false;
        QLocalServer::removeServer(path_);
        if (!server_->listen(path_)) return false;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = server_->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                const QByteArray said = peer->readAll();
                peer->disconnectFromServer();
                if (said.startsWith(QByteArray(RAISE, sizeof RAISE - 1))) emit raiseRequested();
            });
        }
    });
    return true;
}

}   // namespace marshdash
