/*
 * Helpers that write, read and inspect files, make writes fail for a scope, and run a second
 * process that holds the data folder's lock. WriteFailure changes process-wide state in its
 * constructor and puts it back in its destructor, so it belongs in a block around the save being
 * tested. LockingTool blocks until its child says it holds the lock, so once holds() is true the
 * lock is already taken.
 */
#include "ModelTestFiles.h"

#include <QFile>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// If the file cannot be opened, qFatal ends the whole run, because a test built on a file that was
// never written would check nothing.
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

// The mask 07777 keeps only the permission, setuid/setgid and sticky bits, so a file created 0600
// gives exactly 0600, without the file-type bits.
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

// ReadOnlyFolder sets mode 0500, so no file can be created or renamed in the folder. SizeLimit
// lowers only the soft RLIMIT_FSIZE and keeps the hard limit, so the old soft value can be put
// back.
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

// Restores the limit before the handler, so no write between the two steps can raise SIGXFSZ with
// its default action. The folder goes back to 0700, whatever mode it had before.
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

// The child takes an exclusive flock on ledger/.lock and prints 'held'. If a path is given, it
// waits `after` seconds, then writes stdin to path.tool and renames that over the path. It sleeps
// until `seconds` after taking the lock, and exiting frees the lock.
LockingTool::LockingTool(const QString& dataDir, double seconds, const Write& write)
{
    const QString script = QStringLiteral("import fcntl, os, sys, time\n"
                                          "folder, seconds, path, after = sys.argv[1:5]\n"
                                          "os.makedirs(os.path.join(folder, 'ledger'), 0o700, exist_ok=True)\n"
                                          "fd = os.open(os.path.join(folder, 'ledger', '.lock'), os.O_RDWR | "
                                          "os.O_CREAT, 0o600)\n"
                                          "fcntl.flock(fd, fcntl.LOCK_EX)\n"
                                          "print('held', flush=True)\n"
                                          "start = time.monotonic()\n"
                                          "if path:\n"
                                          "    time.sleep(float(after))\n"
                                          "    data = sys.stdin.buffer.read()\n"
                                          "    with open(path + '.tool', 'wb') as f:\n"
                                          "        f.write(data)\n"
                                          "    os.replace(path + '.tool', path)\n"
                                          "time.sleep(max(0.0, float(seconds) - (time.monotonic() - start)))\n");
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral("-I"), QStringLiteral("-c"), script, dataDir, QString::number(seconds), write.file,
                     QString::number(write.after)});
    if (!m_process.waitForStarted(10000))
        return;
    // Closing stdin right after writing lets the child's read end at EOF instead of blocking.
    m_process.write(write.bytes);
    m_process.closeWriteChannel();
    // If the child exits before printing, the loop ends and readLine returns nothing, so m_holds
    // stays false.
    while (m_process.state() == QProcess::Running && !m_process.canReadLine())
        m_process.waitForReadyRead(10000);
    m_holds = m_process.readLine().trimmed() == "held";
}

bool LockingTool::finished()
{
    return m_process.waitForFinished(30000) && m_process.exitCode() == 0;
}

// A child still holding the lock is killed, which frees the lock when the object leaves scope.
LockingTool::~LockingTool()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
}
