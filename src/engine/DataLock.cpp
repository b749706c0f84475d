/*
 * Takes an exclusive flock on ".lock" in the data folder's ledger subfolder and holds it until the
 * object is destroyed. When opening the file or taking the lock fails, m_why holds the reason and
 * the descriptor is closed instead of kept.
 */
#include "engine/DataLock.h"

#include "platform/Files.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

DataLock::DataLock(const QString& dataDir, double seconds)
{
    const QString folder = dataDir + QStringLiteral("/ledger");
    makePrivateDir(folder);
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/.lock"));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        m_why = QStringLiteral("the data folder's lock could not be opened (%1)")
                    .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    QElapsedTimer waited;
    waited.start();
    // Polls without blocking every 50 ms until `seconds` have passed; for example, 2 seconds allow
    // about 40 attempts. An interrupted call is retried, and any other error gives up at once.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || waited.elapsed() >= qint64(seconds * 1000)) {
            ::close(fd);
            m_why = QStringLiteral("the data folder is busy with another change; try again");
            return;
        }
        QThread::msleep(50);
    }
    m_fd = fd;
}

DataLock::~DataLock()
{
    if (m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
    }
}
