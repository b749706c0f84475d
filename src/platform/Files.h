#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// Writes `data` to `path` through a temporary file in the same folder: created with `mode` (0600 for data files),
// written, flushed to disk, then renamed over `path`. On any failure the temporary file is removed, the old file at
// `path` stays whole, `error` (when given) says what went wrong, and the result is false.
bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error = nullptr, int mode = 0600);

// Makes the folder and any missing parent, each created with mode 0700; an existing folder keeps its mode.
// True when the folder exists afterwards.
bool makePrivateDir(const QString& path);

// Sets POSIX permission bits (e.g. 0600, 0700). False on failure.
bool setFileMode(const QString& path, int mode);

// A new temporary file (mode 0600) in `folder` that is to become the file `fileName` there, named as the engine tools
// name theirs: ".<fileName>.purslet-<process id>-<16 hex digits>.tmp" (its leading dots dropped). The descriptor holds
// a lock (flock) on it for as long as it stays open, which tells whoever clears up that its writer is still there.
// -1 with errno set on failure; `path` gets the file's path.
int openPrivateTemp(const QString& folder, const QString& fileName, QString* path);

// Whether `name` is exactly a name openPrivateTemp gives; `target` gets the file it was to become.
bool isPrivateTempName(const QString& name, QString* target = nullptr);

// Removes the regular file at `path` when no one holds its lock. Whether it was removed.
bool removeUnheld(const QString& path);

// Removes from `folder` the temporary files named as openPrivateTemp names them that no writer holds any more, but
// none for a file whose name starts with one of `keep`; and the same beside the file each link in the folder leads
// to, where a write through the link leaves its temporary file (only that file's: others' files may lie there).
// Nothing else is touched, whatever its name or age. The names removed, those beside a link's file as paths.
QStringList clearPrivateTemps(const QString& folder, const QStringList& keep = {});

// Copies the file `source` to `target` as writeFileAtomically writes (a temporary file beside it, then a rename; a
// link to a regular file written through). A copy that cannot be written whole (a full disk) leaves nothing of itself.
bool copyFileAtomically(const QString& source, const QString& target, QString* error = nullptr, int mode = 0600);

// How much of a kind of file a reader takes at most: the person's JSON files and the tools' summaries; the feed
// tool's small state and the small files of the application's own; a rendered page; a statement (as the tools take).
constexpr qint64 kDataFileCap = 64LL * 1024 * 1024;
constexpr qint64 kSmallFileCap = 1LL * 1024 * 1024;
constexpr qint64 kPageFileCap = 256LL * 1024 * 1024;
constexpr qint64 kStatementFileCap = 512LL * 1024 * 1024;

// One read of a person's file (readRegularFile).
struct FileBytes
{
    enum class Outcome
    {
        Read,
        Missing,
        Refused
    };
    Outcome outcome = Outcome::Refused;
    QByteArray bytes;
    // Why it was not read, for a message that names the file: "it is not a regular file", "it is larger than 64 MiB",
    // or the system's reason.
    QString problem;

    bool ok() const { return outcome == Outcome::Read; }
    bool missing() const { return outcome == Outcome::Missing; }
};

// The one way the application reads a person's file (in the data folder, the home folder or the bank feed's folder).
// Only a regular file, or a link to one, of at most `cap` bytes is read; the open never waits (a FIFO is opened
// without waiting for a writer, then refused), and a device, a folder, a FIFO or a larger file is refused at once.
// Nothing there (a link to nothing included) is Missing.
FileBytes readRegularFile(const QString& path, qint64 cap);

// The file opened as readRegularFile opens it, for a reader that streams it: its descriptor (the caller's to close),
// or -1 with `failure` (when given) saying why, as readRegularFile would.
int openRegularFile(const QString& path, qint64 cap, FileBytes* failure = nullptr);

// An exclusive lock (flock) on a folder of ours, held while this lives: whoever clears up takes only a folder whose
// lock it can take. Null when the folder cannot be opened or locked, or is no longer at `path` once locked.
class FolderLock
{
public:
    static std::shared_ptr<FolderLock> take(const QString& path);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    explicit FolderLock(int fd) : m_fd(fd) {}
    int m_fd;
};

// Removes the folder `path` of ours left by a killed process: when it is a folder (no link) whose lock can be taken,
// its files for which `ours` says yes go, and then the folder, when nothing else is left in it. Whether it went.
bool removeUnheldFolder(const QString& path, const std::function<bool(const QString& name)>& ours);
