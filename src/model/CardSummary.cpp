/*
 * Reads the summaries file strictly. fromJson parses the bytes, requires a top-level list and
 * hands each element to readSummary, which checks each required key by type through the jsonfields
 * helpers, then the optional last row and the payee and month lists. The first failure ends the
 * whole read: the shared Errors keeps the path and reason, and fromJson copies its message into
 * the caller's `error`. readFile goes through readRegularFile with kDataFileCap and turns any
 * failure into an empty list.
 */
#include "model/CardSummary.h"

#include "model/JsonFields.h"
#include "platform/Files.h"

#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonObject>

using namespace jsonfields;

namespace {

// Tells a key that is absent ("is missing") apart from one of the wrong type; on failure `out` is
// left as it was.
bool object(const QJsonValue& v, const QString& where, QJsonObject& out, Errors& errors)
{
    if (!v.isObject()) {
        errors.fail(where, v.isUndefined() ? QStringLiteral("is missing") : QStringLiteral("should be an object"));
        return false;
    }
    out = v.toObject();
    return true;
}

// Same check as object() for list values, with its own wording for the wrong type.
bool list(const QJsonValue& v, const QString& where, QJsonArray& out, Errors& errors)
{
    if (!v.isArray()) {
        errors.fail(where, v.isUndefined() ? QStringLiteral("is missing") : QStringLiteral("should be a list"));
        return false;
    }
    out = v.toArray();
    return true;
}

// Fills `s` in place, so on false it may be half filled; fromJson then drops it. Each key's path
// is built from `where`, so an error names both the element and the key.
bool readSummary(const QJsonValue& v, const QString& where, CardSummary& s, Errors& errors)
{
    QJsonObject o;
    if (!object(v, where, o, errors))
        return false;
    auto key = [&](const char* k) { return o.value(QLatin1String(k)); };
    auto path = [&](const char* k) { return at(where, QString::fromLatin1(k)); };
    // The && chain stops at the first bad key, so the error reported is the first offending key in
    // this order and later keys go unchecked.
    bool ok =
        text(key("id"), path("id"), s.id, errors) && text(key("name"), path("name"), s.name, errors)
        && text(key("emoji"), path("emoji"), s.emoji, errors) && text(key("color"), path("color"), s.color, errors)
        && text(key("note"), path("note"), s.note, errors) && number(key("budget"), path("budget"), s.budget, errors)
        && text(key("since"), path("since"), s.since, errors) && text(key("until"), path("until"), s.until, errors)
        && integer(key("rows"), path("rows"), s.rows, errors) && integer(key("hand"), path("hand"), s.hand, errors)
        && integer(key("provisional"), path("provisional"), s.provisional, errors)
        && number(key("out"), path("out"), s.out, errors) && number(key("in"), path("in"), s.in, errors)
        && number(key("net"), path("net"), s.net, errors)
        && number(key("transfers"), path("transfers"), s.transfers, errors)
        && text(key("first"), path("first"), s.first, errors) && text(key("last"), path("last"), s.last, errors)
        && text(key("page"), path("page"), s.page, errors);
    if (!ok)
        return false;

    // The only optional key: when absent, last_row stays empty; when present, it must be an object
    // with all three fields or the whole summary fails.
    if (const QJsonValue lr = key("last_row"); !absent(lr)) {
        QJsonObject r;
        CardSummary::Row row;
        if (!object(lr, path("last_row"), r, errors)
            || !text(r.value(u"date"), at(path("last_row"), QStringLiteral("date")), row.date, errors)
            || !text(r.value(u"payee"), at(path("last_row"), QStringLiteral("payee")), row.payee, errors)
            || !number(r.value(u"amount"), at(path("last_row"), QStringLiteral("amount")), row.amount, errors))
            return false;
        s.last_row = row;
    }

    QJsonArray payees;
    if (!list(key("top_payees"), path("top_payees"), payees, errors))
        return false;
    // Rows append in file order; an empty list is accepted, but one bad row rejects the summary.
    for (qsizetype i = 0; i < payees.size(); ++i) {
        const QString w = at(path("top_payees"), i);
        QJsonObject p;
        CardSummary::Payee payee;
        if (!object(payees.at(i), w, p, errors)
            || !text(p.value(u"name"), at(w, QStringLiteral("name")), payee.name, errors)
            || !number(p.value(u"out"), at(w, QStringLiteral("out")), payee.out, errors))
            return false;
        s.top_payees.append(payee);
    }

    QJsonArray months;
    if (!list(key("months"), path("months"), months, errors))
        return false;
    for (qsizetype i = 0; i < months.size(); ++i) {
        const QString w = at(path("months"), i);
        QJsonObject m;
        CardSummary::Month month;
        if (!object(months.at(i), w, m, errors)
            || !text(m.value(u"month"), at(w, QStringLiteral("month")), month.month, errors)
            || !number(m.value(u"out"), at(w, QStringLiteral("out")), month.out, errors)
            || !number(m.value(u"in"), at(w, QStringLiteral("in")), month.in, errors))
            return false;
        s.months.append(month);
    }
    return true;
}

} // namespace

std::optional<QList<CardSummary>> CardSummary::fromJson(const QByteArray& bytes, QString* error)
{
    const auto doc = parse(bytes, error);
    if (!doc)
        return std::nullopt;
    // Parsing succeeded but the top is an object or other value, so this error is set here rather
    // than by parse.
    if (!doc->isArray()) {
        if (error)
            *error = QStringLiteral("the top level is not a JSON list");
        return std::nullopt;
    }
    const QJsonArray array = doc->array();
    // One Errors serves every element; the loop returns at the first bad element, so the result is
    // all elements or none.
    Errors errors;
    QList<CardSummary> result;
    result.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        CardSummary s;
        if (!readSummary(array.at(i), at(QString(), i), s, errors)) {
            if (error)
                *error = errors.message();
            return std::nullopt;
        }
        result.append(s);
    }
    return result;
}

QList<CardSummary> CardSummary::readFile(const QString& path)
{
    // A failed read and a malformed file both give an empty list; the reason is not kept.
    const FileBytes read = readRegularFile(path, kDataFileCap);
    if (!read.ok())
        return {};
    return fromJson(read.bytes).value_or(QList<CardSummary>{});
}

// Leaving fields out only weakens spreading: every hashed field is compared by operator==, so
// equal summaries still hash equal.
size_t qHash(const CardSummary& s, size_t seed)
{
    // Equal summaries have equal ids and figures; hashing these few fields is enough to spread them.
    return qHashMulti(seed, s.id, s.name, s.rows, s.hand, s.out, s.in, s.page);
}
