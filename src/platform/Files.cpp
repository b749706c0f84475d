#include "platform/Files.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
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
// link), so that a rename replaces that file and not the link. A loop gives up
// on the path as it was.
QString linkTarget(const QString& path)
{
    QString current = QFileInfo(path).absoluteFilePath();
    for (int hops = 0; hops < 40; ++hops) {
        const QByteArray native = QFile::encodeName(current);
        struct stat st;
        if (::lstat(native.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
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

bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error, int mode)
{
    const QFileInfo target(linkTarget(path));
    const QString folder = target.absolutePath();
    // A hidden temporary name next to the target, so the rename stays on one file system, named as the engine
    // tools name theirs: ".<file>.<process id>-<tag>.tmp". The tool that next takes the data folder's lock removes
    // one whose writer is gone (this process killed in the middle of a write).
    const QString name = target.fileName();
    qsizetype dots = 0;
    while (dots < name.size() && name.at(dots) == QLatin1Char('.'))
        ++dots;
    QByteArray tmpl = QFile::encodeName(QStringLiteral("%1/.%2.%3-XXXXXX.tmp")
                                            .arg(folder, name.mid(dots), QString::number(::getpid())));
    int fd = ::mkstemps(tmpl.data(), 4);
    if (fd < 0) {
        setError(error, QStringLiteral("could not write %1: %2").arg(path, systemError(errno)));
        return false;
    }
    const QByteArray tmpPath = tmpl;
    auto fail = [&](int err) {
        ::close(fd);
        ::unlink(tmpPath.constData());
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
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tmpPath.constData());
        setError(error, QStringLiteral("could not write %1: %2").arg(path, systemError(err)));
        return false;
    }
    if (::rename(tmpPath.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        const int err = errno;
        ::unlink(tmpPath.constData());
        setError(error, QStringLiteral("could not write %1: %2").arg(path, systemError(err)));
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
