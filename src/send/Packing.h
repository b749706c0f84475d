#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

#include <optional>

class Engine;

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

// One packing: on success the file and the summary, message empty; on failure neither, and the reason.
struct PackOutcome
{
    QString file;
    std::optional<Packed> packed;
    QString message;
};

// "Purslet data from <host> <yyyy-MM-dd>.purslet", the host's "/" turned into "-" ("Computer" when it has no name).
QString deviceFileName(const QString& hostName, const QDate& day);

// The machine's name as people see it.
QString localHostName();

// The summary line the send sheet shows, e.g. "120 transactions, 2 imported statements, your budget, plans, cards
// and category rules — 48 KB".
QString packedSummaryLine(const Packed& packed);

// Packs the data folder with the transfer tool into a new private folder under the temporary folder. The folder and
// the file belong to the caller on success; on failure nothing is left behind. Blocks for the tool's run: call it
// off the main thread. Changes none of the engine's published state.
PackOutcome packForDevice(const Engine& engine);
PackOutcome packForDevice(const Engine& engine, const QString& hostName, const QDate& day,
                          const QString& tempRoot);

// Copies the packed file to `target` through a temporary file beside it and a rename, so whatever was there stays
// whole until the copy is complete. A folder at `target` is never touched. False with `error` set on failure.
bool saveCopy(const QString& source, const QString& target, QString* error);
