#include "platform/Files.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// The file a chain of symbolic links ends at (the path itself when it is no
// link), so that a rename replaces that file and not the link: a regular file,
// or none yet. A loop, or a chain that ends at anything else (a device, a FIFO,
// a folder), gives up on the path as it was: the link itself is replaced.
QString linkTarget(const QString& path)
{
    QString current = QFileInfo(path).absoluteFilePath();
    for (int hops = 0; hops < 40; ++hops) {
        const QByteArray native = QFile::encodeName(current);
        struct stat st;
        if (::lstat(native.constData(), &st) != 0 || S_ISREG(st.st_mode))
            return current;
        if (!S_ISLNK(st.st_mode))
            return QFileInfo(path).absoluteFilePath();
        QByteArray next(4096, '\0');
        const ssize_t n = ::readlink(native.constData(), next.data(), size_t(next.size()));
        if (n <= 0 || n >= next.size())
            return current;
        next.truncate(n);
        const QString named = QFile::decodeName(next);
        current = QDir::cleanPath(QDir::isAbsolutePath(named) ? named
                                                             : QFileInfo(current).absolutePath() + QLatin1Char('/') + named);
    }
    return QFileInfo(path).absoluteFilePath();
}

} // namespace

// Every temporary file is named ".<the file it becomes>.purslet-<process id>-<16 hex digits>.tmp", its own leading
// dots dropped, as the engine tools name theirs (tavlib/files.py): a name no person writes, so that clearing up takes
// nothing of theirs. Its writer holds a lock (flock) on it until the rename; one whose lock can be taken is left over.
int openPrivateTemp(const QString& folder, const QString& fileName, QString* path)
{
    qsizetype dots = 0;
    while (dots < fileName.size() && fileName.at(dots) == QLatin1Char('.'))
        ++dots;
    const QString lead = QStringLiteral("%1/.%2.purslet-%3-").arg(folder, fileName.mid(dots), QString::number(::getpid()));
    for (int tries = 0; tries < 100; ++tries) {
        const QString candidate = lead
            + QStringLiteral("%1").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'))
            + QStringLiteral(".tmp");
        const QByteArray native = QFile::encodeName(candidate);
        const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        // A clearer that opened the file before the lock was ours removes it while holding the lock: once the lock is
        // ours, the name must still be this file.
        struct stat mine, now;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &mine) == 0 && mine.st_nlink > 0
            && ::lstat(native.constData(), &now) == 0 && now.st_dev == mine.st_dev && now.st_ino == mine.st_ino) {
            if (path)
                *path = candidate;
            return fd;
        }
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

namespace {

const QRegularExpression& ourTempName()
{
    static const QRegularExpression re(
        QStringLiteral("^\\.([^./][^/]*?)\\.purslet-[1-9][0-9]{0,9}-[0-9a-f]{16}\\.tmp\\z"));
    return re;
}

// The exact names the engine tools gave before: ".<file>.<process id>-<12 hex>.tmp" and ".<file>.<12 hex>.tmp".
// Their writers held no lock: one goes only once untouched for an hour.
const QRegularExpression& oldToolTempName()
{
    static const QRegularExpression re(
        QStringLiteral("^\\.([^./][^/]*?)\\.(?:[1-9][0-9]{0,6}-)?[0-9a-f]{12}\\.tmp\\z"));
    return re;
}

constexpr qint64 kOldTempSeconds = 3600;

} // namespace

bool isPrivateTempName(const QString& name, QString* target)
{
    const QRegularExpressionMatch m = ourTempName().match(name);
    if (m.hasMatch() && target)
        *target = m.captured(1);
    return m.hasMatch();
}

bool removeUnheld(const QString& path, qint64 untouchedSeconds)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st, now;
    bool removed = false;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)
        && (untouchedSeconds < 0
            || std::max(st.st_mtime, st.st_ctime) < QDateTime::currentSecsSinceEpoch() - untouchedSeconds)
        && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(native.constData(), &now) == 0
        && now.st_dev == st.st_dev && now.st_ino == st.st_ino)
        removed = ::unlink(native.constData()) == 0;
    ::close(fd);
    return removed;
}

QStringList clearPrivateTemps(const QString& folder, const QStringList& keep)
{
    QStringList removed;
    const QStringList names = QDir(folder).entryList({QStringLiteral(".*.tmp")},
                                                     QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names) {
        QString target;
        qint64 untouched = -1;
        if (const QRegularExpressionMatch m = ourTempName().match(name); m.hasMatch()) {
            target = m.captured(1);
        } else if (const QRegularExpressionMatch old = oldToolTempName().match(name); old.hasMatch()) {
            target = old.captured(1);
            untouched = kOldTempSeconds;
        } else {
            continue;
        }
        if (std::any_of(keep.begin(), keep.end(), [&](const QString& k) { return target.startsWith(k); }))
            continue;
        if (removeUnheld(QDir(folder).filePath(name), untouched))
            removed << name;
    }
    return removed;
}

bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error, int mode)
{
    const QFileInfo target(linkTarget(path));
    const QString folder = target.absolutePath();
    // A hidden temporary file next to the target, so the rename stays on one file system, locked until the rename.
    QString tmpName;
    const int fd = openPrivateTemp(folder, target.fileName(), &tmpName);
    if (fd < 0) {
        setError(error, QStringLiteral("could not write %1: %2").arg(path, systemError(errno)));
        return false;
    }
    const QByteArray tmpPath = QFile::encodeName(tmpName);
    auto fail = [&](int err) {
        ::unlink(tmpPath.constData());
        ::close(fd);
        setError(error, QStringLiteral("could not write %1: %2").arg(path, systemError(err)));
        return false;
    };
    if (::fchmod(fd, mode_t(mode)) != 0)
        return fail(errno);
    const char* p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        p += n;
        left -= n;
    }
    if (::fsync(fd) != 0)
        return fail(errno);
    // Renamed while still locked: until then a clearer sees it held.
    if (::rename(tmpPath.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        return fail(errno);
    if (::close(fd) != 0) {
        setError(error, QStringLiteral("could not write %1: %2").arg(path, systemError(errno)));
        return false;
    }
    return true;
}

bool makePrivateDir(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    const QStringList parts = clean.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current;
    for (const QString& part : parts) {
        current += QLatin1Char('/') + part;
        const QByteArray native = QFile::encodeName(current);
        struct stat st;
        if (::stat(native.constData(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                return false;
            continue;
        }
        if (::mkdir(native.constData(), 0700) == 0)
            ::chmod(native.constData(), 0700); // the umask may have taken bits away; 0700 is what we mean
        else if (errno != EEXIST)
            return false;
    }
    return QFileInfo(clean).isDir();
}

bool setFileMode(const QString& path, int mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
}
