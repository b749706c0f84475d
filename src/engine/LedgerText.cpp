/*
 * Reads the ledger's text files and pulls account names out of them. readUtf8File gives decoded
 * text or nothing, and splitLines and csvCells cut that text into lines and cells. knownAccountsIn
 * finds a CSV's "account" column, and uniqueSorted merges names from several sources, keeping one
 * per composed form and ordering them by code point. knownAccounts, accountsToWatch and
 * accountsWithoutBalance combine the ledger CSVs with the JSON files written in the data folder.
 */
#include "engine/LedgerText.h"

#include "platform/Files.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>

namespace engine {

std::optional<QString> readUtf8File(const QString& path, qint64 cap)
{
    const FileBytes read = readRegularFile(path, cap);
    if (!read.ok())
        return std::nullopt;
    const QByteArray& bytes = read.bytes;
    // One stateless decode covers the whole file, and hasError is set by any invalid sequence, so
    // a file with a single bad byte gives nothing rather than text with replacement characters.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

static bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    // 0x0A to 0x0D are LF, VT, FF and CR; each ends a piece on its own, so "a\r\nb" gives "a" and
    // "b" because the empty piece between CR and LF is dropped.
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

QStringList splitLines(const QString& text)
{
    QStringList lines;
    QString current;
    for (QChar c : text) {
        if (isLineBreak(c)) {
            if (!current.isEmpty())
                lines.append(current);
            current.clear();
        } else {
            current.append(c);
        }
    }
    if (!current.isEmpty())
        lines.append(current);
    return lines;
}

bool codePointLess(const QString& a, const QString& b)
{
    const QList<uint> x = a.toUcs4();
    const QList<uint> y = b.toUcs4();
    // UTF-32 values are compared rather than UTF-16 units: U+1F600 sorts after U+FFFD here, while
    // its first surrogate 0xD83D would put it before.
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
}

QStringList uniqueSorted(const QStringList& names)
{
    QStringList kept;
    QStringList keys;
    QSet<QString> seen;
    for (const QString& name : names) {
        // The NFC key makes a precomposed "é" and "e" followed by a combining acute one name;
        // whichever spelling comes first in the list is the one kept.
        const QString key = name.normalized(QString::NormalizationForm_C);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        kept.append(name);
        keys.append(key);
    }
    QList<qsizetype> order(kept.size());
    for (qsizetype i = 0; i < order.size(); ++i)
        order[i] = i;
    // Indices are sorted by key, so the kept spellings come out in the order of their composed
    // forms.
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype i, qsizetype j) { return codePointLess(keys.at(i), keys.at(j)); });
    QStringList sorted;
    for (qsizetype i : order)
        sorted.append(kept.at(i));
    return sorted;
}

QStringList csvCells(const QString& line)
{
    QString text = line;
    // Every carriage return goes, including those inside quoted cells.
    text.remove(QLatin1Char('\r'));

    // A quote or comma carrying a combining mark is one character of its own, not
    // a quote or comma.
    auto plain = [&](qsizetype i, char c) {
        // The bounds checks make a position past the end simply not match; a quote followed by
        // U+0301 is added to the cell as text.
        return i < text.size() && text.at(i) == QLatin1Char(c) && !(i + 1 < text.size() && text.at(i + 1).isMark());
    };

    QStringList cells;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!quoted) {
            if (plain(i, '"'))
                quoted = true;
            else if (plain(i, ','))
                cells.append(std::exchange(cell, QString()));
            else
                cell.append(text.at(i));
        } else if (plain(i, '"')) {
            // A doubled quote inside quotes adds one quote and skips the second, so "a""b" reads
            // as a"b.
            if (plain(i + 1, '"')) {
                cell.append(QLatin1Char('"'));
                ++i;
            } else {
                quoted = false;
            }
        } else {
            cell.append(text.at(i));
        }
    }
    // The last cell is always added, so an empty line gives one empty cell and "a," gives "a" and
    // an empty cell.
    cells.append(cell);
    return cells;
}

QStringList knownAccountsIn(const QString& path)
{
    const std::optional<QString> text = readUtf8File(path);
    if (!text)
        return {};
    const QStringList lines = splitLines(*text);
    if (lines.isEmpty())
        return {};
    // The header is cut on bare commas, so the column is found only where a header cell is exactly
    // account, with no quotes or spaces.
    const qsizetype column = lines.first().split(QLatin1Char(',')).indexOf(QStringLiteral("account"));
    if (column < 0)
        return {};
    QStringList names;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList cells = csvCells(lines.at(i));
        // A row too short to reach the column, or with an empty cell there, adds no name.
        if (column < cells.size() && !cells.at(column).isEmpty())
            names.append(cells.at(column));
    }
    return uniqueSorted(names);
}

namespace {

// The keys of a JSON object in one file, or of one object inside it; nothing for a missing or unreadable file or
// another shape. Names only: the values are the tools' to read.
QStringList objectKeys(const QString& path, const QString& inside = {})
{
    const std::optional<QString> text = readUtf8File(path);
    if (!text)
        return {};
    // Invalid JSON, or a value that is not an object, gives an empty object and so no keys.
    QJsonObject object = QJsonDocument::fromJson(text->toUtf8()).object();
    if (!inside.isEmpty())
        object = object.value(inside).toObject();
    QStringList names;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.key().isEmpty())
            names.append(it.key());
    }
    return names;
}

} // namespace

QStringList knownAccounts(const QString& dataDir, const QStringList& linked)
{
    QStringList names;
    for (const QString& name : linked) {
        if (!name.isEmpty())
            names.append(name);
    }
    // The linked names come first, so when two spellings are equivalent the linked one is kept.
    names += knownAccountsIn(dataDir + QStringLiteral("/ledger/balances.csv"));
    names += knownAccountsIn(dataDir + QStringLiteral("/ledger/statements.csv"));
    // The balances the last render found: the feed's accounts under the names they are filed by, named or not.
    names += objectKeys(dataDir + QStringLiteral("/today.json"), QStringLiteral("accounts"));
    return uniqueSorted(names);
}

QStringList holdingsAccounts(const QString& dataDir)
{
    return uniqueSorted(objectKeys(dataDir + QStringLiteral("/holdings.json")));
}

QStringList accountsToWatch(const QString& dataDir, const QStringList& linked)
{
    // Both lists are already sorted; uniqueSorted merges them and drops names found in both.
    return uniqueSorted(knownAccounts(dataDir, linked) + holdingsAccounts(dataDir));
}

QStringList accountsWithoutBalance(const QString& dataDir)
{
    QSet<QString> withBalance;
    for (const QString& name : knownAccountsIn(dataDir + QStringLiteral("/ledger/balances.csv")))
        withBalance.insert(name.normalized(QString::NormalizationForm_C));
    QStringList out;
    for (const QString& name : knownAccountsIn(dataDir + QStringLiteral("/ledger/statements.csv"))) {
        if (!withBalance.contains(name.normalized(QString::NormalizationForm_C)))
            out.append(name);
    }
    return out;
}

} // namespace engine
