#include "app/SingleInstance.h"

#include "platform/Files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

namespace {

const QByteArray kShow = QByteArrayLiteral("show\n");

// How long a start waits for a running copy to take its request, and for another
// start that is checking at the same moment.
constexpr int kTalkMs = 3000;
constexpr int kLockMs = 10000;

} // namespace

SingleInstance::SingleInstance(const QString& dataDir, QObject* parent)
    : QObject(parent), m_dataDir(dataDir)
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::socketPath(const QString& dataDir)
{
    // The folder may not exist before the very first start; the engine makes it the same way.
    makePrivateDir(dataDir);
    QString folder = QFileInfo(dataDir).canonicalFilePath();
    if (folder.isEmpty())
        folder = QDir::cleanPath(QFileInfo(dataDir).absoluteFilePath());
    // Only the user can reach this folder (mode 0700), so no one else can take
    // the name or talk to the socket.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        return {};
    const QByteArray hash = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex();
    return runtime + QStringLiteral("/purslet-") + QString::fromLatin1(hash.left(32));
}

SingleInstance::Peer SingleInstance::tellRunningCopy(const QString& path) const
{
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(kTalkMs)) {
        const auto error = socket.error();
        return error == QLocalSocket::ServerNotFoundError || error == QLocalSocket::ConnectionRefusedError
            ? Peer::Absent
            : Peer::Unknown;
    }
    socket.write(kShow);
    socket.waitForBytesWritten(kTalkMs);
    socket.disconnectFromServer();
    return Peer::Told;
}

void SingleInstance::serve(const QString& path)
{
    // Nothing listens here (the look above found no one, under the lock): a
    // socket file left by a copy that ended without closing it.
    QLocalServer::removeServer(path);
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path)) {
        qWarning("Purslet: cannot watch for a second start (%s)", qPrintable(server->errorString()));
        delete server;
        return;
    }
    m_server = server;
    connect(server, &QLocalServer::newConnection, this, [this, server] {
        while (QLocalSocket* peer = server->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                if (peer->bytesAvailable() < kShow.size())
                    return;
                const bool show = peer->read(kShow.size()) == kShow;
                peer->disconnectFromServer();
                if (show)
                    emit activationRequested();
            });
        }
    });
}

bool SingleInstance::claim()
{
    const QString path = socketPath(m_dataDir);
    if (path.isEmpty())
        return true;
    // A lock left by a copy that died is found stale and taken over.
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!lock.tryLock(kLockMs))
        return true;
    switch (tellRunningCopy(path)) {
    case Peer::Told:
        return false;
    case Peer::Absent:
        serve(path);
        return true;
    case Peer::Unknown:
        // Something holds the name but does not answer; leave it be.
        return true;
    }
    return true;
}
