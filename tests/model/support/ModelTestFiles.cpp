#include "ModelTestFiles.h"

#include <QFile>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    f.write(bytes);
}

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

int fileMode(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

bool WriteFailure::applies(Kind kind)
{
    return kind == SizeLimit || ::geteuid() != 0;
}

WriteFailure::WriteFailure(Kind kind, const QString& folder, qint64 bytes) : m_kind(kind), m_folder(folder)
{
    if (kind == ReadOnlyFolder) {
        ::chmod(QFile::encodeName(folder).constData(), 0500);
        return;
    }
    // Writing past the limit raises SIGXFSZ, which would end the test; ignored, the write fails with EFBIG.
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit rl;
    ::getrlimit(RLIMIT_FSIZE, &rl);
    m_oldSoft = rl.rlim_cur;
    rl.rlim_cur = rlim_t(bytes);
    ::setrlimit(RLIMIT_FSIZE, &rl);
}

WriteFailure::~WriteFailure()
{
    if (m_kind == ReadOnlyFolder) {
        ::chmod(QFile::encodeName(m_folder).constData(), 0700);
        return;
    }
    struct rlimit rl;
    ::getrlimit(RLIMIT_FSIZE, &rl);
    rl.rlim_cur = rlim_t(m_oldSoft);
    ::setrlimit(RLIMIT_FSIZE, &rl);
    std::signal(SIGXFSZ, m_oldHandler);
}
