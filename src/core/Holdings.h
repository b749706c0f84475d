#pragma once

#include "engine/Engine.h"

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>
#include <QUrl>

#include <optional>
#include <utility>

// The records exchanged with the holdings tool and the operations that run its five commands. The application
// never reads holdings.json itself: every read and write goes through the tool, and its replies are read strictly
// (a required key missing or of the wrong type makes the whole reply absent).
namespace Holdings {

// One row of a snapshot. `id` is an in-memory identity, never read or written.
struct Position
{
    QUuid id = QUuid::createUuid();
    QString symbol;
    QString description;
    std::optional<double> shares;
    std::optional<double> price;
    std::optional<double> value;
    std::optional<double> cost; // carried along unchanged; no view shows it

    static std::optional<Position> fromJson(const QJsonValue& value);
    // "symbol" and "description" always; each number only when it has one.
    QJsonObject toJson() const;
    // The amount the row stands for: its value, else shares × price, else 0.
    double amount() const;
    bool sameFields(const Position& other) const;
};

// An account's latest snapshot.
struct Snapshot
{
    QString date; // yyyy-MM-dd
    QList<Position> positions;
};

struct HeldPosition
{
    QString account;
    QString symbol;
    QString description;
    std::optional<double> shares;
    double value = 0;
};

struct Held
{
    std::optional<QString> asOf;
    QList<HeldPosition> positions;
};

// The reply of an import, a preview or the real thing.
struct PositionsFile
{
    struct Acct
    {
        QString key;
        QString suggested;
        QString account;
        qint64 positions = 0;
        double total = 0;
    };
    QString file;
    QString asOf;
    bool foundDate = false;
    QList<Acct> accounts;
    std::optional<QString> error;

    static std::optional<PositionsFile> fromJson(const QJsonValue& value);
};

std::optional<QMap<QString, Snapshot>> accountsFromJson(const QJsonValue& value);
std::optional<Held> heldFromJson(const QJsonValue& value);

// The saved accounts as the listing gives them, or why they are not known: a holdings.json the tool refuses is not
// the same as no accounts.
struct Listing
{
    QMap<QString, Snapshot> accounts;
    std::optional<QString> problem; // the tool's reason, without its "error: "
};

// holdings_cli.py list --json.
Listing investmentAccounts(const Engine& engine);
// holdings_cli.py positions; nothing when there is no reply.
std::optional<Held> heldPositions(const Engine& engine);
// holdings_cli.py save with the snapshot on standard input. A number that is not finite cannot be written as JSON:
// the tool then gets empty input and its refusal decides.
Engine::Result saveInvestments(const Engine& engine, const QString& account, const QDate& date,
                               const QList<Position>& positions);
// holdings_cli.py remove <account>.
Engine::Result removeInvestments(const Engine& engine, const QString& account);
// holdings_cli.py import; the reply from the output's first "{" (whatever the status) and the whole output.
std::pair<std::optional<PositionsFile>, Engine::Result> importPositions(const Engine& engine, const QUrl& file,
                                                                        const std::optional<QDate>& asOf,
                                                                        const QMap<QString, QString>& names,
                                                                        bool dryRun);

} // namespace Holdings
