#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

#include <memory>
#include <optional>

class Engine;
class FolderLock;

// The transfer tool's summary of one packed file. Every key is required; a missing one or a wrong type makes the
// whole reply absent.
struct Packed
{
    qint64 files = 0;
    qint64 transactions = 0;
    qint64 statements = 0;
    qint64 bytes = 0;
    bool hasBudget = false;
    bool hasFeed = false;

    static std::optional<Packed> fromJson(const QByteArray& utf8);
    bool operator==(const Packed&) const = default;
};

// One packing: on success the file and the summary, message empty; on failure neither, and the reason. `held` keeps
// the file's folder locked while the outcome (or a copy) lives, so that no sweep takes it meanwhile.
struct PackOutcome
{
    QString file;
    std::optional<Packed> packed;
    QString message;
    std::shared_ptr<FolderLock> held;
};

// "Purslet data from <host> <yyyy-MM-dd>.purslet", the host's "/" turned into "-" ("Computer" when it has no name).
QString deviceFileName(const QString& hostName, const QDate& day);

// The machine's name as people see it.
QString localHostName();

// The summary line the send sheet shows, e.g. "120 transactions, 2 imported statements, your budget, plans, cards
// and category rules — 48 KB".
QString packedSummaryLine(const Packed& packed);

// Packs the data folder with the transfer tool into a new private folder under the temporary folder, locked while the
// outcome holds it. The folder and the file belong to the caller on success; on failure nothing is left behind.
// First it sweeps the folders of earlier packings whose owner was killed (sweepSendFolders). Blocks for the tool's
// run: call it off the main thread. Changes none of the engine's published state.
PackOutcome packForDevice(const Engine& engine);
PackOutcome packForDevice(const Engine& engine, const QString& hostName, const QDate& day, const QString& tempRoot);

// Copies the packed file to `target` through a temporary file beside it and a rename, so whatever was there stays
// whole until the copy is complete, and a copy that cannot be written whole (a full disk) leaves no piece of itself.
// A link to a file is written through; a folder at `target` is never touched. False with `error` set on failure.
bool saveCopy(const QString& source, const QString& target, QString* error);

// Removes from `tempRoot` the folders of packings whose owner is gone (killed, say): only a folder named exactly as
// packForDevice names them, whose lock can be taken, with nothing in it but a packed file and temporary files of
// ours. The names of the folders removed.
QStringList sweepSendFolders(const QString& tempRoot);
