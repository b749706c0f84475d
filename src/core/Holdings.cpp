/*
 * Turns the holdings tool's JSON replies into Position, Snapshot, Held and PositionsFile records,
 * and runs the tool's list, positions, save, remove and import commands through Engine. Each
 * reader uses a Json::ObjectReader, reads all its fields, then checks ok() once. One bad key, or
 * an array element that is not an object, makes the whole reply nullopt rather than a partial one.
 * saveInvestments goes the other way, turning Positions back into JSON rows for the save command's
 * input.
 */
#include "core/Holdings.h"

#include "engine/ToolReplies.h"
#include "platform/Json.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace Holdings {

namespace {

// Used only by heldPositions, which calls toolJSON with the script name instead of running a whole
// ToolCommand.
const QString Tool = QStringLiteral("holdings_cli.py");

// An absent number counts as finite, because toJson never writes it.
bool finite(const std::optional<double>& v)
{
    return !v || std::isfinite(*v);
}

} // namespace

std::optional<Position> Position::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    Json::ObjectReader r(value);
    Position p;
    p.symbol = r.text(QStringLiteral("symbol"));
    p.description = r.text(QStringLiteral("description"));
    // Only symbol and description are required here; each number may be absent.
    p.shares = r.optNumber(QStringLiteral("shares"));
    p.price = r.optNumber(QStringLiteral("price"));
    p.value = r.optNumber(QStringLiteral("value"));
    p.cost = r.optNumber(QStringLiteral("cost"));
    if (!r.ok())
        return std::nullopt;
    return p;
}

QJsonObject Position::toJson() const
{
    QJsonObject o{{QStringLiteral("symbol"), symbol}, {QStringLiteral("description"), description}};
    if (shares)
        o.insert(QStringLiteral("shares"), *shares);
    if (price)
        o.insert(QStringLiteral("price"), *price);
    if (value)
        o.insert(QStringLiteral("value"), *value);
    if (cost)
        o.insert(QStringLiteral("cost"), *cost);
    return o;
}

// Example: shares 10 and price 2.5 with no value give 25. A value of 30 wins over both.
double Position::amount() const
{
    if (value)
        return *value;
    if (shares && price)
        return *shares * *price;
    return 0;
}

// Compares every field but id, so a row read again from the tool can match one edited in memory.
bool Position::sameFields(const Position& o) const
{
    return symbol == o.symbol && description == o.description && shares == o.shares && price == o.price
           && value == o.value && cost == o.cost;
}

std::optional<PositionsFile> PositionsFile::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    Json::ObjectReader r(value);
    PositionsFile f;
    f.file = r.text(QStringLiteral("file"));
    f.asOf = r.text(QStringLiteral("as_of"));
    f.foundDate = r.boolean(QStringLiteral("found_date"));
    const QJsonArray accounts = r.array(QStringLiteral("accounts"));
    f.error = r.optText(QStringLiteral("error"));
    if (!r.ok())
        return std::nullopt;
    // An element that is not an object, or an account missing any key, discards the whole reply,
    // not just that account.
    for (const QJsonValue& v : accounts) {
        if (!v.isObject())
            return std::nullopt;
        Json::ObjectReader a(v);
        Acct acct;
        acct.key = a.text(QStringLiteral("key"));
        acct.suggested = a.text(QStringLiteral("suggested"));
        acct.account = a.text(QStringLiteral("account"));
        acct.positions = a.integer(QStringLiteral("positions"));
        acct.total = a.number(QStringLiteral("total"));
        if (!a.ok())
            return std::nullopt;
        f.accounts << acct;
    }
    return f;
}

// Each value under an account key needs a date and a positions array. One unreadable row anywhere
// makes the whole listing nullopt.
std::optional<QMap<QString, Snapshot>> accountsFromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    QMap<QString, Snapshot> out;
    const QJsonObject o = value.toObject();
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (!it.value().isObject())
            return std::nullopt;
        Json::ObjectReader r(it.value());
        Snapshot s;
        s.date = r.text(QStringLiteral("date"));
        const QJsonArray rows = r.array(QStringLiteral("positions"));
        if (!r.ok())
            return std::nullopt;
        for (const QJsonValue& row : rows) {
            auto p = Position::fromJson(row);
            if (!p)
                return std::nullopt;
            s.positions << *p;
        }
        // QMap keeps the accounts sorted by key, not in the reply's order.
        out.insert(it.key(), s);
    }
    return out;
}

std::optional<Held> heldFromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    Json::ObjectReader r(value);
    Held held;
    held.asOf = r.optText(QStringLiteral("as_of"));
    const QJsonArray rows = r.array(QStringLiteral("positions"));
    if (!r.ok())
        return std::nullopt;
    for (const QJsonValue& row : rows) {
        if (!row.isObject())
            return std::nullopt;
        Json::ObjectReader p(row);
        HeldPosition h;
        h.account = p.text(QStringLiteral("account"));
        h.symbol = p.text(QStringLiteral("symbol"));
        h.description = p.text(QStringLiteral("description"));
        h.shares = p.optNumber(QStringLiteral("shares"));
        // value is required here, unlike in Position, so a held row without one fails the whole
        // reply.
        h.value = p.number(QStringLiteral("value"));
        if (!p.ok())
            return std::nullopt;
        held.positions << h;
    }
    return held;
}

Listing investmentAccounts(const Engine& engine)
{
    const Engine::Result result = engine.runTool(ToolCommands::holdingsList());
    if (const auto value = ToolReplies::fromFirstBracket(result.status, result.output)) {
        if (auto accounts = accountsFromJson(*value))
            return {*accounts, std::nullopt};
        // A reply that parses but has the wrong shape is reported as a problem, so the caller does
        // not take it for an empty listing.
        return {{}, QStringLiteral("the holdings tool's listing could not be read")};
    }
    QString why = ToolReplies::failureLine(result.output, QStringLiteral("the holdings tool gave no listing"));
    // 7 is the length of "error: ".
    if (why.startsWith(QLatin1String("error: ")))
        why = why.mid(7);
    return {{}, why};
}

std::optional<Held> heldPositions(const Engine& engine)
{
    // Gives nothing both when the tool gives no JSON and when the JSON does not have Held's shape.
    const auto value = engine.toolJSON(Tool, ToolCommands::holdingsPositions().args);
    if (!value)
        return std::nullopt;
    return heldFromJson(*value);
}

Engine::Result saveInvestments(const Engine& engine, const QString& account, const QDate& date,
                               const QList<Position>& positions)
{
    QJsonArray rows;
    bool writable = true;
    for (const Position& p : positions) {
        // Once any number is not finite, writable stays false. The rows are still built, but the
        // input is emptied below.
        writable = writable && finite(p.shares) && finite(p.price) && finite(p.value) && finite(p.cost);
        rows.append(p.toJson());
    }
    ToolCommand command = ToolCommands::holdingsSave(account, date, rows);
    if (!writable)
        command.input = QByteArray();
    return engine.runTool(command);
}

Engine::Result removeInvestments(const Engine& engine, const QString& account)
{
    return engine.runTool(ToolCommands::holdingsRemove(account));
}

std::pair<std::optional<PositionsFile>, Engine::Result> importPositions(const Engine& engine, const QUrl& file,
                                                                        const std::optional<QDate>& asOf,
                                                                        const QMap<QString, QString>& names,
                                                                        bool dryRun)
{
    // toLocalFile gives an empty path for a URL that is not a local file.
    const Engine::Result result = engine.runTool(ToolCommands::holdingsImport(file.toLocalFile(), asOf, names, dryRun));
    std::optional<PositionsFile> reply;
    // The status is not checked, so a failed run's reply, with its error field, still reaches the
    // caller next to the Result.
    if (const auto value = ToolReplies::fromFirstBrace(result.output))
        reply = PositionsFile::fromJson(*value);
    return {reply, result};
}

} // namespace Holdings
