#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

// Small file helpers for the store tests.
void writeBytes(const QString& path, const QByteArray& bytes);
QByteArray readBytes(const QString& path);
// The permission bits of a file (e.g. 0600), or -1 when it is missing.
int fileMode(const QString& path);

// Makes every write fail while it lives. "read-only folder": the folder loses its write bit (meaningless for root,
// which writes anyway; see applies()). "size limit": the process may not grow a file past `bytes`, so a write fails
// half way through, whoever runs the test.
class WriteFailure
{
public:
    enum Kind
    {
        ReadOnlyFolder,
        SizeLimit
    };
    WriteFailure(Kind kind, const QString& folder, qint64 bytes = 64);
    ~WriteFailure();
    WriteFailure(const WriteFailure&) = delete;
    WriteFailure& operator=(const WriteFailure&) = delete;

    // False when this kind cannot make writes fail here (a read-only folder, run as root).
    static bool applies(Kind kind);

private:
    Kind m_kind;
    QString m_folder;
    unsigned long long m_oldSoft = 0;
    void (*m_oldHandler)(int) = nullptr;
};

// Another process that takes the data folder's lock as a tool does; started, it holds the lock. While holding it, it
// may write `file` (through a rename, as a tool writes) `writeAfter` seconds in; it lets the lock go when it ends,
// `seconds` in, or when this goes.
class LockingTool
{
public:
    struct Write
    {
        QString file;
        QByteArray bytes;
        double after;
    };
    LockingTool(const QString& dataDir, double seconds, const Write& write = {});
    ~LockingTool();
    LockingTool(const LockingTool&) = delete;
    LockingTool& operator=(const LockingTool&) = delete;

    // False when the process did not start or did not get the lock.
    bool holds() const { return m_holds; }
    // Waits for the process to end (the lock let go).
    bool finished();

private:
    QProcess m_process;
    bool m_holds = false;
};
