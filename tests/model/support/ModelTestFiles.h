#pragma once

#include <QByteArray>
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
