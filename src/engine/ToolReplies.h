#pragma once

#include <QJsonArray>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// The ways the application reads what a tool printed (standard output and standard error together).
namespace ToolReplies {

// The output split at line feeds, empty pieces dropped (a piece of blanks is kept).
QStringList nonEmptyLines(const QString& output);

// A JSON reply from the first "{" or "[" to the end, only after a zero status. Progress lines may come before the
// reply as long as they hold no bracket; nothing but white space may follow it.
std::optional<QJsonValue> fromFirstBracket(int status, const QString& output);

// A JSON object from the first "{" to the end, whatever the status (the import tools report errors in their reply).
std::optional<QJsonValue> fromFirstBrace(const QString& output);

// As fromFirstBrace, but only after a zero status.
std::optional<QJsonValue> fromFirstBraceAfterSuccess(int status, const QString& output);

// A JSON list from the first "[" to the end, whatever the status.
std::optional<QJsonArray> listFromFirstBracket(const QString& output);

// The whole output as one JSON text; anything before or after the value (a warning line, say) fails it.
std::optional<QJsonValue> wholeOutput(const QString& output);

// The link-status answer: linked exactly when the output holds "access URL: configured".
bool linkAnswer(const QString& output);
// Whether the link-status tool gave one of its two answers ("access URL: configured", "no access URL configured"):
// only a Python interpreter that started and ran the tool prints them.
bool statusAnswered(const QString& output);

// The accounts a pull reports after "NEW ACCOUNTS FOUND": the object from the first "{" after the marker to the last
// "}", feed account id to the bank's name. Anything else gives an empty map.
QMap<QString, QString> newAccounts(const QString& output);

// How many rows an ingest dry run would add: the leading number of the last line when that line says
// "would be added", else 0.
int ingestRowCount(const QString& output);

// The last non-empty line of the output, or the fallback when there is none.
QString failureLine(const QString& output, const QString& fallback);

} // namespace ToolReplies
