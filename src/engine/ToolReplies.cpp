/*
 * Reads a tool's printed output in a few fixed ways. Each reader picks a slice: from the first
 * bracket or brace, from after a marker, or the last line. It hands that slice to Json::parse or
 * to a plain text test. The readers that take a status refuse a non-zero exit before looking at
 * the text.
 */
#include "engine/ToolReplies.h"

#include "platform/Json.h"

#include <QRegularExpression>

namespace ToolReplies {

QStringList nonEmptyLines(const QString& output)
{
    // Only line feeds split, so a carriage return stays at the end of its line.
    return output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

std::optional<QJsonValue> fromFirstBracket(int status, const QString& output)
{
    if (status != 0)
        return std::nullopt;
    // Whichever of "{" or "[" comes first starts the value: "2 rows\n[1,2]" parses "[1,2]".
    for (qsizetype i = 0; i < output.size(); ++i) {
        const QChar c = output.at(i);
        if (c == QLatin1Char('{') || c == QLatin1Char('['))
            return Json::parse(output.mid(i).toUtf8());
    }
    return std::nullopt;
}

std::optional<QJsonValue> fromFirstBrace(const QString& output)
{
    const qsizetype at = output.indexOf(QLatin1Char('{'));
    if (at < 0)
        return std::nullopt;
    auto v = Json::parse(output.mid(at).toUtf8());
    // A list reply fails here even when it parses.
    if (!v || !v->isObject())
        return std::nullopt;
    return v;
}

std::optional<QJsonValue> fromFirstBraceAfterSuccess(int status, const QString& output)
{
    if (status != 0)
        return std::nullopt;
    return fromFirstBrace(output);
}

std::optional<QJsonArray> listFromFirstBracket(const QString& output)
{
    const qsizetype at = output.indexOf(QLatin1Char('['));
    if (at < 0)
        return std::nullopt;
    auto v = Json::parse(output.mid(at).toUtf8());
    if (!v || !v->isArray())
        return std::nullopt;
    return v->toArray();
}

std::optional<QJsonValue> wholeOutput(const QString& output)
{
    return Json::parse(output.toUtf8());
}

bool linkAnswer(const QString& output)
{
    // A plain substring test anywhere in the output, not tied to one line.
    return output.contains(QLatin1String("access URL: configured"));
}

bool statusAnswered(const QString& output)
{
    return linkAnswer(output) || output.contains(QLatin1String("no access URL configured"));
}

QMap<QString, QString> newAccounts(const QString& output)
{
    const qsizetype marker = output.indexOf(QLatin1String("NEW ACCOUNTS FOUND"));
    if (marker < 0)
        return {};
    const QString rest = output.mid(marker);
    const qsizetype open = rest.indexOf(QLatin1Char('{'));
    // The slice runs to the last closing brace of everything after the marker, not to the end of
    // the first object.
    const qsizetype close = rest.lastIndexOf(QLatin1Char('}'));
    if (open < 0 || close < 0 || close < open)
        return {};
    const auto v = Json::parse(rest.mid(open, close - open + 1).toUtf8());
    if (!v)
        return {};
    // Values that are not all text fail the conversion and give an empty map, as a missing marker
    // does.
    return Json::toTextMap(*v).value_or(QMap<QString, QString>());
}

int ingestRowCount(const QString& output)
{
    // Examples of the last line: "12 rows would be added" gives 12, "+3 would be added" gives 3,
    // "about 5 would be added" gives 0, and a number too large for an int fails toInt and gives 0.
    const QStringList lines = nonEmptyLines(output.trimmed());
    if (lines.isEmpty())
        return 0;
    const QString last = lines.last();
    if (!last.contains(QLatin1String("would be added")))
        return 0;
    const QString first = last.split(QLatin1Char(' '), Qt::SkipEmptyParts).value(0);
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    if (!whole.match(first).hasMatch())
        return 0;
    bool ok = false;
    const int n = first.toInt(&ok, 10);
    return ok ? n : 0;
}

QString failureLine(const QString& output, const QString& fallback)
{
    const QStringList lines = nonEmptyLines(output);
    // A line of blanks counts as a line, so it is returned in place of the fallback.
    return lines.isEmpty() ? fallback : lines.last();
}

} // namespace ToolReplies
