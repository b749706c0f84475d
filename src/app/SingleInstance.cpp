#include "app/SingleInstance.h"

#include "platform/Files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QTimer>

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const QByteArray kShow = QByteArrayLiteral("show\n");

// How long a start waits for a running copy to take its request, and for another
// start that is checking at the same moment.
constexpr int kTalkMs = 3000;
constexpr int kLockMs = 10000;

// A start sends its request the moment it connects. A connection that has not sent it within this time never will,
// and only so many are heard at once, so that connections left open cannot pile up.
constexpr int kRequestMs = 3000;
constexpr int kMaxPeers = 16;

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

// A plain socket rather than QLocalSocket: this runs before the application object exists.
SingleInstance::Peer SingleInstance::tellRunningCopy(const QString& path) const
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (name.size() >= qsizetype(sizeof(address.sun_path)))
        return Peer::Unknown;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Peer::Unknown;
    // A copy too busy to take the connection, or the request, is waited for only so long.
    timeval limit{kTalkMs / 1000, (kTalkMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(fd);
        return error == ENOENT || error == ECONNREFUSED ? Peer::Absent : Peer::Unknown;
    }
    // No SIGPIPE when the copy goes away in between: it was there, and it is told as far as it can be.
    qsizetype sent = 0;
    while (sent < kShow.size()) {
        const ssize_t n = ::send(fd, kShow.constData() + sent, size_t(kShow.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        sent += n;
    }
    ::close(fd);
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
            if (m_peers >= kMaxPeers) {
                peer->abort();
                peer->deleteLater();
                continue;
            }
            ++m_peers;
            connect(peer, &QObject::destroyed, this, [this] { --m_peers; });
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            QTimer::singleShot(kRequestMs, peer, [peer] {
                peer->abort();
                peer->deleteLater();
            });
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
    if (!knock())
        return false;
    listen();
    return true;
}

bool SingleInstance::knock()
{
    m_serve = false;
    const QString path = socketPath(m_dataDir);
    if (path.isEmpty())
        return true;
    // A lock left by a copy that died is found stale and taken over.
    auto turn = std::make_unique<QLockFile>(path + QStringLiteral(".lock"));
    if (!turn->tryLock(kLockMs))
        return true;
    switch (tellRunningCopy(path)) {
    case Peer::Told:
        return false;
    case Peer::Absent:
        m_path = path;
        m_turn = std::move(turn);
        m_serve = true;
        return true;
    case Peer::Unknown:
        // Something holds the name but does not answer; leave it be.
        return true;
    }
    return true;
}

void SingleInstance::listen()
{
    if (m_serve)
        serve(m_path);
    m_serve = false;
    m_turn.reset();
}
