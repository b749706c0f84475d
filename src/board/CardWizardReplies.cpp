// The card tool's two replies, read strictly, and the texts the wizard makes of them.

#include "board/CardWizard.h"

#include "engine/ToolReplies.h"
#include "platform/Json.h"
#include "platform/Texts.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace {

// Every element of `array` read by `readOne`; nothing when one fails.
template <class T, class ReadOne>
std::optional<QList<T>> listOf(const QJsonArray& array, ReadOne readOne)
{
    // Elements are collected in array order, so each list keeps the order the tool replied in.
    QList<T> out;
    out.reserve(array.size());
    for (const QJsonValue& v : array) {
        const std::optional<T> item = readOne(v);
        // One element that readOne rejects makes the whole list absent rather than shorter, so a
        // caller never works from part of a reply.
        if (!item)
            return std::nullopt;
        out.append(*item);
    }
    return out;
}

std::optional<CardWizard::Suggestion> suggestion(const QJsonValue& v)
{
    // Every field is read through the same reader before o.ok() is asked once at the end, so a
    // field the reader rejects anywhere makes the whole suggestion absent.
    Json::ObjectReader o(v);
    CardWizard::Suggestion s;
    s.name = o.text(QStringLiteral("name"));
    s.rows = o.integer(QStringLiteral("rows"));
    s.out = o.number(QStringLiteral("out"));
    s.in = o.number(QStringLiteral("in"));
    return o.ok() ? std::optional(s) : std::nullopt;
}

std::optional<CardWizard::Preview::Row> previewRow(const QJsonValue& v)
{
    // Same pattern as suggestion(): all five fields are read, then one o.ok() check decides the
    // row.
    Json::ObjectReader o(v);
    CardWizard::Preview::Row r;
    r.date = o.text(QStringLiteral("date"));
    r.payee = o.text(QStringLiteral("payee"));
    r.account = o.text(QStringLiteral("account"));
    r.category = o.text(QStringLiteral("category"));
    r.amount = o.number(QStringLiteral("amount"));
    return o.ok() ? std::optional(r) : std::nullopt;
}

std::optional<CardWizard::Preview::Payee> previewPayee(const QJsonValue& v)
{
    Json::ObjectReader o(v);
    CardWizard::Preview::Payee p;
    p.name = o.text(QStringLiteral("name"));
    p.out = o.number(QStringLiteral("out"));
    return o.ok() ? std::optional(p) : std::nullopt;
}

// The whole output must be one JSON object: a warning line before or after it makes the reply absent.
std::optional<QJsonObject> wholeObject(const QString& output)
{
    const std::optional<QJsonValue> value = ToolReplies::wholeOutput(output);
    // A reply that is a single JSON array or number is refused here too, since both decoders need
    // named fields.
    if (!value || !value->isObject())
        return std::nullopt;
    return value->toObject();
}

} // namespace

std::optional<CardWizard::Suggestions> CardWizard::Suggestions::decode(const QString& output)
{
    const std::optional<QJsonObject> object = wholeObject(output);
    if (!object)
        return std::nullopt;
    Json::ObjectReader o(*object);
    Suggestions s;
    s.rows = o.integer(QStringLiteral("rows"));
    s.first = o.text(QStringLiteral("first"));
    s.last = o.text(QStringLiteral("last"));
    const QJsonArray payees = o.array(QStringLiteral("payees"));
    const QJsonArray categories = o.array(QStringLiteral("categories"));
    const QJsonArray accounts = o.array(QStringLiteral("accounts"));
    // The top-level fields and the three arrays are checked before any element is read, so a
    // missing array ends decoding without reading the others.
    if (!o.ok())
        return std::nullopt;
    const auto p = listOf<Suggestion>(payees, suggestion);
    const auto c = listOf<Suggestion>(categories, suggestion);
    const auto a = listOf<Suggestion>(accounts, suggestion);
    // One bad element in any of the three lists discards the whole reply, not just that list.
    if (!p || !c || !a)
        return std::nullopt;
    s.payees = *p;
    s.categories = *c;
    s.accounts = *a;
    return s;
}

std::optional<CardWizard::Preview> CardWizard::Preview::decode(const QString& output)
{
    const std::optional<QJsonObject> object = wholeObject(output);
    if (!object)
        return std::nullopt;
    Json::ObjectReader o(*object);
    Preview p;
    p.rows = o.integer(QStringLiteral("rows"));
    p.out = o.number(QStringLiteral("out"));
    p.in = o.number(QStringLiteral("in"));
    p.first = o.text(QStringLiteral("first"));
    p.last = o.text(QStringLiteral("last"));
    // "biggest" may be absent, which leaves p.biggest empty; when present, its three fields must
    // all read or the whole preview is absent.
    const std::optional<QJsonObject> big = o.optObject(QStringLiteral("biggest"));
    const QJsonArray payees = o.array(QStringLiteral("top_payees"));
    const QJsonArray sample = o.array(QStringLiteral("sample"));
    if (!o.ok())
        return std::nullopt;
    if (big) {
        Json::ObjectReader b(*big);
        Big row;
        row.date = b.text(QStringLiteral("date"));
        row.payee = b.text(QStringLiteral("payee"));
        row.amount = b.number(QStringLiteral("amount"));
        if (!b.ok())
            return std::nullopt;
        p.biggest = row;
    }
    const auto top = listOf<Payee>(payees, previewPayee);
    // The sample is kept in reply order; previewSample takes its last four entries as the latest.
    const auto rows = listOf<Row>(sample, previewRow);
    if (!top || !rows)
        return std::nullopt;
    p.top_payees = *top;
    p.sample = *rows;
    return p;
}

QString CardWizard::ruleText(const QStringList& words, const QStringList& categories)
{
    // Words always come before categories, whatever order they were picked in; with neither, the
    // result is an empty string.
    QStringList parts;
    for (const QString& w : words)
        parts << QStringLiteral("\u201C") + w + QStringLiteral("\u201D");
    for (const QString& c : categories)
        parts << QStringLiteral("category ") + c;
    return parts.join(QStringLiteral(", "));
}

QString CardWizard::chipDetail(const Suggestion& s)
{
    // Any positive out is shown, even when in is larger; otherwise in is shown with a leading
    // plus, so a suggestion with out 0 and in 0 shows "+" and zero.
    const QString amount = s.out > 0 ? Texts::wholeMoney(-s.out) : QStringLiteral("+") + Texts::wholeMoney(s.in);
    return amount + QStringLiteral(" \u00B7 ") + QString::number(s.rows);
}

QList<std::pair<QString, QString>> CardWizard::payeeChips(const QList<Suggestion>& payees)
{
    QList<Suggestion> sorted = payees;
    // Both comparisons are strict, so entries equal in out and rows compare as ties and
    // stable_sort keeps them in reply order. Example: A (out 50, rows 2), B (out 50, rows 9), C
    // (out 80) gives C, B, A.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Suggestion& a, const Suggestion& b) {
        if (a.out != b.out)
            return a.out > b.out;
        return a.rows > b.rows;
    });
    QList<std::pair<QString, QString>> out;
    // Only the first 36 entries after sorting become chips; any others are dropped.
    for (qsizetype i = 0; i < sorted.size() && i < 36; ++i)
        out.append({sorted.at(i).name, chipDetail(sorted.at(i))});
    return out;
}

std::optional<double> CardWizard::budgetValue(const QString& text, const QLocale& locale)
{
    // Only blanks and tabs count as nothing typed; any other text goes to readAmount untrimmed,
    // which may refuse it.
    if (Texts::trimBlanksAndTabs(text).isEmpty())
        return 0.0;
    return Texts::readAmount(text, locale);
}

QString CardWizard::previewHeadline(const Preview& p)
{
    // With no rows, only the failure line is returned; the out, in and date parts are not shown.
    if (p.rows == 0)
        return QStringLiteral("\u2717 Nothing matches \u2014 loosen the words or pick a category.");
    QString line = QStringLiteral("\u2713 ") + QString::number(p.rows) + QStringLiteral(" rows \u00B7 out ")
                   + Texts::wholeMoney(p.out);
    // The out part is always shown, even when it is zero; the in part is shown only when in is
    // positive.
    if (p.in > 0)
        line += QStringLiteral(" \u00B7 in ") + Texts::wholeMoney(p.in);
    return line + QStringLiteral(" \u00B7 ") + Texts::mediumDay(p.first) + QStringLiteral(" \u2192 ")
           + Texts::mediumDay(p.last);
}

QString CardWizard::previewBiggest(const Preview& p)
{
    // An empty string here means the caller has no biggest line to show.
    if (!p.biggest)
        return {};
    return QStringLiteral("biggest: ") + Texts::mediumDay(p.biggest->date) + QLatin1Char(' ') + p.biggest->payee
           + QLatin1Char(' ') + Texts::wholeMoney(p.biggest->amount);
}

QString CardWizard::previewSample(const Preview& p)
{
    if (p.sample.isEmpty())
        return {};
    QStringList entries;
    // Starting at max(0, size − 4) keeps only the last four rows, in reply order. Example: 10 rows
    // gives indices 6 to 9; 2 rows gives 0 and 1.
    for (qsizetype i = std::max<qsizetype>(0, p.sample.size() - 4); i < p.sample.size(); ++i) {
        const Preview::Row& r = p.sample.at(i);
        // Payees are cut to 22 user characters so that four entries fit on one line.
        entries << Texts::mediumDay(r.date) + QLatin1Char(' ') + Texts::firstUserCharacters(r.payee, 22)
                       + QLatin1Char(' ') + Texts::wholeMoney(r.amount);
    }
    return QStringLiteral("last rows: ") + entries.join(QStringLiteral(" \u00B7 "));
}
