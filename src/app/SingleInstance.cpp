#include "app/SingleInstance.h"

#include "platform/Files.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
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

// How often a start looks again for the socket of a copy that holds the folder but is not listening yet.
constexpr int kRetryMs = 100;

// The folder as its one canonical path, made first: it may not exist before the very first start, and the engine
// makes it the same way.
QString canonicalFolder(const QString& dataDir)
{
    makePrivateDir(dataDir);
    const QString folder = QFileInfo(dataDir).canonicalFilePath();
    return folder.isEmpty() ? QDir::cleanPath(QFileInfo(dataDir).absoluteFilePath()) : folder;
}

// The file in the data folder that the running copy holds locked (flock) for as long as it runs, whatever runtime
// folder its environment gives it (a terminal, ssh or su may set none, or another one), and in which it names the
// socket it listens at. The kernel lets go of the lock when the copy ends, however it ends. The tools count a name
// ending in ".lock" as none of the person's data.
QString holdPath(const QString& folder)
{
    return folder + QStringLiteral("/.purslet-app.lock");
}

// The hold opened, a regular file only (a link or anything else is refused, never waited on); -1 when it cannot be.
int openHold(const QString& path)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The socket named in the hold; empty while the copy holding it has not named one (yet).
QString heldSocket(int fd)
{
    QByteArray bytes(4096, '\0');
    const ssize_t n = ::pread(fd, bytes.data(), size_t(bytes.size()), 0);
    if (n <= 0)
        return {};
    bytes.truncate(n);
    if (!bytes.endsWith('\n'))
        return {}; // being written
    bytes.chop(1);
    return QFile::decodeName(bytes);
}

// The hold names `path`, or nothing. Written in place: its lock is on this very file, and a copy put in its place by
// a rename would be a file no one holds.
void nameSocket(int fd, const QString& path)
{
    const QByteArray bytes = path.isEmpty() ? QByteArray() : QFile::encodeName(path) + '\n';
    if (::ftruncate(fd, 0) != 0)
        return;
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.constData() + written, size_t(bytes.size() - written), written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        written += n;
    }
}

} // namespace

SingleInstance::SingleInstance(const QString& dataDir, QObject* parent) : QObject(parent), m_dataDir(dataDir)
{
}

SingleInstance::~SingleInstance()
{
    if (m_hold >= 0)
        ::close(m_hold);
}

QString SingleInstance::socketPath(const QString& dataDir)
{
    const QString folder = canonicalFolder(dataDir);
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
    // A copy started in the same environment answers at the same socket. A lock left by a copy that died is found
    // stale and taken over.
    std::unique_ptr<QLockFile> turn;
    bool serve = false;
    if (!path.isEmpty()) {
        turn = std::make_unique<QLockFile>(path + QStringLiteral(".lock"));
        if (turn->tryLock(kLockMs)) {
            switch (tellRunningCopy(path)) {
            case Peer::Told:
                return false;
            case Peer::Absent:
                serve = true;
                break;
            case Peer::Unknown:
                // Something holds the name but does not answer; leave it be.
                break;
            }
        } else {
            turn.reset();
        }
    }
    // A copy started in another environment is found by its hold on the folder, and told at the socket it names.
    if (!holdFolder())
        return false;
    if (serve) {
        m_path = path;
        m_turn = std::move(turn);
        m_serve = true;
    }
    return true;
}

bool SingleInstance::holdFolder()
{
    const int fd = openHold(holdPath(canonicalFolder(m_dataDir)));
    if (fd < 0)
        return true; // no check can be made
    QDeadlineTimer deadline(kLockMs);
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            ::close(fd);
            return true;
        }
        // Held: a copy runs on the folder. It names its socket once it listens, a moment after it took the hold.
        if (const QString theirs = heldSocket(fd); !theirs.isEmpty() && tellRunningCopy(theirs) == Peer::Told) {
            ::close(fd);
            return false;
        }
        if (deadline.hasExpired()) {
            // It never answered: two copies on one folder would still write behind each other's back.
            ::close(fd);
            std::fputs("Purslet is already running on this data folder, but does not answer.\n", stderr);
            return false;
        }
        ::usleep(kRetryMs * 1000);
    }
    // Ours: what a copy that ended named is no socket any longer.
    nameSocket(fd, QString());
    m_hold = fd;
    return true;
}

void SingleInstance::listen()
{
    if (m_serve)
        serve(m_path);
    if (m_server && m_hold >= 0)
        nameSocket(m_hold, m_path);
    m_serve = false;
    m_turn.reset();
}
