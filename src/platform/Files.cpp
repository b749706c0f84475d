#include "platform/Files.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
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

// Takes the lock (flock) of the file or folder open at `fd` without waiting, and then checks that `native` still names
// it: one who cleared it up while holding the lock before us has removed it, and the name may be another's by now.
bool lockedStillThere(int fd, const QByteArray& native)
{
    struct stat mine, now;
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &mine) == 0 && mine.st_nlink > 0
           && ::lstat(native.constData(), &now) == 0 && now.st_dev == mine.st_dev && now.st_ino == mine.st_ino;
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
        current = QDir::cleanPath(
            QDir::isAbsolutePath(named) ? named : QFileInfo(current).absolutePath() + QLatin1Char('/') + named);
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
    const QString lead =
        QStringLiteral("%1/.%2.purslet-%3-").arg(folder, fileName.mid(dots), QString::number(::getpid()));
    for (int tries = 0; tries < 100; ++tries) {
        const QString candidate =
            lead + QStringLiteral("%1").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'))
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
        if (lockedStillThere(fd, native)) {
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

// Nothing but this form is ever taken for ours, however old and however like a temporary file a name looks: the
// names the tools gave long ago carry no mark of ours, and a person may name a file the same way.
const QRegularExpression& ourTempName()
{
    static const QRegularExpression re(
        QStringLiteral("^\\.([^./][^/]*?)\\.purslet-[1-9][0-9]{0,9}-[0-9a-f]{16}\\.tmp\\z"));
    return re;
}

} // namespace

bool isPrivateTempName(const QString& name, QString* target)
{
    const QRegularExpressionMatch m = ourTempName().match(name);
    if (m.hasMatch() && target)
        *target = m.captured(1);
    return m.hasMatch();
}

bool removeUnheld(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool removed = false;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && lockedStillThere(fd, native))
        removed = ::unlink(native.constData()) == 0;
    ::close(fd);
    return removed;
}

namespace {

// The temporary files in `folder` no writer holds, but none for a file whose name starts with one of `keep`, and with
// `only` none but those of the files it names.
QStringList clearUnheldIn(const QString& folder, const QStringList& keep, const QSet<QString>* only)
{
    QStringList removed;
    const QStringList names =
        QDir(folder).entryList({QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names) {
        const QRegularExpressionMatch m = ourTempName().match(name);
        if (!m.hasMatch())
            continue;
        const QString target = m.captured(1);
        if (std::any_of(keep.begin(), keep.end(), [&](const QString& k) { return target.startsWith(k); }))
            continue;
        if (only && !only->contains(target))
            continue;
        if (removeUnheld(QDir(folder).filePath(name)))
            removed << name;
    }
    return removed;
}

} // namespace

QStringList clearPrivateTemps(const QString& folder, const QStringList& keep)
{
    QStringList removed = clearUnheldIn(folder, keep, nullptr);
    // A write through a link leaves its temporary file beside the file the link leads to.
    const QString here = QFileInfo(folder).absoluteFilePath();
    QHash<QString, QSet<QString>> beside;
    const QFileInfoList links =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : links) {
        if (!entry.isSymLink())
            continue;
        const QFileInfo target(linkTarget(entry.absoluteFilePath()));
        if (target.absoluteFilePath() != entry.absoluteFilePath() && target.absolutePath() != here)
            beside[target.absolutePath()].insert(target.fileName());
    }
    for (auto it = beside.cbegin(); it != beside.cend(); ++it) {
        for (const QString& name : clearUnheldIn(it.key(), keep, &it.value()))
            removed << QDir(it.key()).filePath(name);
    }
    return removed;
}

namespace {

// Writes all of `size` bytes at `p` to `fd`: 0, or the error that stopped it (a full disk among them; a write that
// takes fewer bytes is followed by another until the disk says why).
int writeAll(int fd, const char* p, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return ENOSPC;
        p += n;
        size -= n;
    }
    return 0;
}

// Writes `path` through a locked temporary file beside the file it replaces (linkTarget) and a rename: `fill` writes
// the content to the descriptor and answers 0 or the error that stopped it, with `why` when it is not the system's.
bool writeThroughTemp(const QString& path, const std::function<int(int fd, QString* why)>& fill, QString* error,
                      int mode)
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
    auto fail = [&](int err, const QString& why = QString()) {
        ::unlink(tmpPath.constData());
        ::close(fd);
        setError(error, QStringLiteral("could not write %1: %2").arg(path, why.isEmpty() ? systemError(err) : why));
        return false;
    };
    if (::fchmod(fd, mode_t(mode)) != 0)
        return fail(errno);
    QString why;
    if (const int err = fill(fd, &why); err != 0 || !why.isEmpty())
        return fail(err, why);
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

} // namespace

bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error, int mode)
{
    return writeThroughTemp(
        path, [&](int fd, QString*) { return writeAll(fd, data.constData(), data.size()); }, error, mode);
}

bool copyFileAtomically(const QString& source, const QString& target, QString* error, int mode)
{
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st;
    if (in < 0 || ::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = in < 0 ? errno : EINVAL;
        if (in >= 0)
            ::close(in);
        setError(error, QStringLiteral("could not read %1: %2").arg(source, systemError(err)));
        return false;
    }
    const bool ok = writeThroughTemp(
        target,
        [&](int fd, QString* why) {
            QByteArray chunk(1 << 20, Qt::Uninitialized);
            qint64 copied = 0;
            for (;;) {
                const ssize_t n = ::read(in, chunk.data(), size_t(chunk.size()));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0) {
                    *why = QStringLiteral("could not read %1: %2").arg(source, systemError(errno));
                    return 0;
                }
                if (n == 0)
                    break;
                if (const int err = writeAll(fd, chunk.constData(), n))
                    return err;
                copied += n;
            }
            // A source cut short meanwhile is no copy of it.
            if (copied != st.st_size)
                *why = QStringLiteral("%1 changed while it was copied").arg(source);
            return 0;
        },
        error, mode);
    ::close(in);
    return ok;
}

namespace {

QString tooLargeText(qint64 cap)
{
    return QStringLiteral("it is larger than %1")
        .arg(cap >= 1024 * 1024 ? QStringLiteral("%1 MiB").arg(cap / (1024 * 1024))
                                : QStringLiteral("%1 KiB").arg(std::max<qint64>(1, cap / 1024)));
}

} // namespace

int openRegularFile(const QString& path, qint64 cap, FileBytes* failure)
{
    FileBytes r;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st;
    if (fd < 0) {
        if (errno == ENOENT)
            r.outcome = FileBytes::Outcome::Missing;
        r.problem = errno == ELOOP ? QStringLiteral("it is a link that leads round in a loop")
                    : (errno == ENXIO || errno == ENODEV || errno == EOPNOTSUPP)
                        ? QStringLiteral("it is not a regular file")
                        : systemError(errno);
    } else if (::fstat(fd, &st) != 0) {
        r.problem = systemError(errno);
    } else if (!S_ISREG(st.st_mode)) {
        r.problem = QStringLiteral("it is not a regular file");
    } else if (st.st_size > cap) {
        r.problem = tooLargeText(cap);
    } else {
        // A regular file never blocks a read; the flag goes so that its readers need not know of it.
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return fd;
    }
    if (fd >= 0)
        ::close(fd);
    if (failure)
        *failure = r;
    return -1;
}

FileBytes readRegularFile(const QString& path, qint64 cap)
{
    FileBytes r;
    const int fd = openRegularFile(path, cap, &r);
    if (fd < 0)
        return r;
    // To the end, in case it grew since it was opened, but never past the cap.
    QByteArray bytes;
    char chunk[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            r.problem = systemError(errno);
            break;
        }
        if (n == 0) {
            r.outcome = FileBytes::Outcome::Read;
            r.bytes = std::move(bytes);
            break;
        }
        if (bytes.size() + n > cap) {
            r.problem = tooLargeText(cap);
            break;
        }
        bytes.append(chunk, n);
    }
    ::close(fd);
    return r;
}

std::shared_ptr<FolderLock> FolderLock::take(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    // A clearer that took the lock first removes the folder while holding it: once the lock is ours, the folder must
    // still be there under its name.
    if (!lockedStillThere(fd, native)) {
        ::close(fd);
        return nullptr;
    }
    return std::shared_ptr<FolderLock>(new FolderLock(fd));
}

FolderLock::~FolderLock()
{
    ::close(m_fd);
}

bool removeUnheldFolder(const QString& path, const std::function<bool(const QString& name)>& ours)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool removed = false;
    if (::fstat(fd, &st) == 0 && st.st_uid == ::getuid() && lockedStillThere(fd, native)) {
        const QStringList names =
            QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& name : names) {
            struct stat entry;
            if (ours(name) && ::fstatat(fd, QFile::encodeName(name).constData(), &entry, AT_SYMLINK_NOFOLLOW) == 0
                && S_ISREG(entry.st_mode))
                ::unlinkat(fd, QFile::encodeName(name).constData(), 0);
        }
        removed = ::rmdir(native.constData()) == 0;
    }
    ::close(fd);
    return removed;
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
