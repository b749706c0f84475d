/*
 * Turns UTF-8 bytes into a JSON value and reads typed fields from objects, reporting each fault as
 * text instead of throwing. parse gives an object or an array wrapped in a QJsonValue. On a syntax
 * fault, lineColumn turns Qt's byte offset into a line and a column. The free to* functions check
 * the element types of a whole value and give nothing at the first mismatch, and ObjectReader's
 * accessors build on them. Every ObjectReader accessor goes through present, which folds null into
 * undefined, and records the first fault in m_error through fail, so a caller may read many fields
 * and test ok() once at the end.
 */
#include "platform/Json.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>

namespace Json {

QString lineColumn(const QByteArray& utf8, qsizetype offset)
{
    offset = qBound<qsizetype>(0, offset, utf8.size());
    int line = 1;
    int column = 1;
    for (qsizetype i = 0; i < offset; ++i) {
        const char c = utf8.at(i);
        if (c == '\n') {
            ++line;
            column = 1;
        } else if ((uchar(c) & 0xC0) != 0x80) { // count characters, not continuation bytes
            ++column;
        }
    }
    return QStringLiteral("line %1, column %2").arg(line).arg(column);
}

std::optional<QJsonValue> parse(const QByteArray& utf8, QString* error)
{
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(utf8, &pe);
    // A null document with no parse error is still refused, so a success always yields an object
    // or an array.
    if (pe.error != QJsonParseError::NoError || doc.isNull()) {
        if (error) {
            // When Qt reports no error, the fixed text stands in for its message; in both cases
            // the position comes from pe.offset.
            const QString why =
                pe.error == QJsonParseError::NoError ? QStringLiteral("not a JSON object or list") : pe.errorString();
            *error = QStringLiteral("%1: %2").arg(lineColumn(utf8, pe.offset), why);
        }
        return std::nullopt;
    }
    // Either kind is wrapped as a QJsonValue. An ObjectReader built from an array records "not a
    // JSON object".
    if (doc.isArray())
        return QJsonValue(doc.array());
    return QJsonValue(doc.object());
}

std::optional<qint64> toInteger(const QJsonValue& v)
{
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    // Only finite whole doubles whose magnitude is at most 2^53 are accepted: 3.0 passes, while
    // 3.5, NaN and 1e300 give nothing. A string such as "3" was already refused above.
    if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) > 9007199254740992.0)
        return std::nullopt;
    // Qt's toInteger gives the stored integer when it holds one exactly, with the truncated double
    // as the default.
    return v.toInteger(qint64(d));
}

std::optional<QStringList> toTextList(const QJsonValue& v)
{
    if (!v.isArray())
        return std::nullopt;
    QStringList out;
    // The first non-text element fails the whole list; an empty array gives an empty list, which
    // is not a failure.
    for (const QJsonValue& e : v.toArray()) {
        if (!e.isString())
            return std::nullopt;
        out << e.toString();
    }
    return out;
}

std::optional<QMap<QString, double>> toNumberMap(const QJsonValue& v)
{
    if (!v.isObject())
        return std::nullopt;
    QMap<QString, double> out;
    const QJsonObject o = v.toObject();
    // Keys come out in QMap's sorted order; a single non-number value, null included, fails the
    // whole map.
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (!it.value().isDouble())
            return std::nullopt;
        out.insert(it.key(), it.value().toDouble());
    }
    return out;
}

std::optional<QMap<QString, QString>> toTextMap(const QJsonValue& v)
{
    if (!v.isObject())
        return std::nullopt;
    QMap<QString, QString> out;
    const QJsonObject o = v.toObject();
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (!it.value().isString())
            return std::nullopt;
        out.insert(it.key(), it.value().toString());
    }
    return out;
}

std::optional<QList<QMap<QString, QString>>> toTextMapList(const QJsonValue& v)
{
    if (!v.isArray())
        return std::nullopt;
    QList<QMap<QString, QString>> out;
    // Each element must itself be an object of texts; one bad element fails the whole list.
    for (const QJsonValue& e : v.toArray()) {
        auto m = toTextMap(e);
        if (!m)
            return std::nullopt;
        out << *m;
    }
    return out;
}

ObjectReader::ObjectReader(const QJsonValue& value)
{
    // A non-object value leaves m_object empty and records the fault at once, so every later
    // accessor gives defaults and ok() stays false.
    if (value.isObject())
        m_object = value.toObject();
    else
        m_error = QStringLiteral("not a JSON object");
}

ObjectReader::ObjectReader(const QJsonObject& object) : m_object(object)
{
}

void ObjectReader::fail(const QString& why)
{
    // Only the first fault is kept, so the message names the point where decoding first went
    // wrong.
    if (m_error.isEmpty())
        m_error = why;
}

bool ObjectReader::has(const QString& key) const
{
    const QJsonValue v = m_object.value(key);
    return !v.isUndefined() && !v.isNull();
}

QJsonValue ObjectReader::present(const QString& key)
{
    const QJsonValue v = m_object.value(key);
    // Null is folded into Undefined here, so every accessor treats a JSON null exactly like a
    // missing key.
    return v.isNull() ? QJsonValue(QJsonValue::Undefined) : v;
}

QJsonValue ObjectReader::required(const QString& key)
{
    const QJsonValue v = present(key);
    // The Undefined is passed on after the fault is recorded; each caller then returns its empty
    // default.
    if (v.isUndefined())
        fail(QStringLiteral("\"%1\" is missing").arg(key));
    return v;
}

namespace {
QString wrongType(const QString& key, const char* want)
{
    return QStringLiteral("\"%1\" is not %2").arg(key, QLatin1String(want));
}
} // namespace

QString ObjectReader::text(const QString& key)
{
    const QJsonValue v = required(key);
    if (v.isUndefined())
        return {};
    // On a wrong type the fault is recorded, but Qt's conversion result (an empty text here) is
    // still returned; the caller must check ok() rather than the value.
    if (!v.isString())
        fail(wrongType(key, "a text"));
    return v.toString();
}

double ObjectReader::number(const QString& key)
{
    const QJsonValue v = required(key);
    if (v.isUndefined())
        return 0;
    if (!v.isDouble())
        fail(wrongType(key, "a number"));
    return v.toDouble();
}

qint64 ObjectReader::integer(const QString& key)
{
    const QJsonValue v = required(key);
    if (v.isUndefined())
        return 0;
    // A fractional value such as 2.5 fails as "not a whole number" and yields 0.
    const auto i = toInteger(v);
    if (!i)
        fail(wrongType(key, "a whole number"));
    return i.value_or(0);
}

bool ObjectReader::boolean(const QString& key)
{
    const QJsonValue v = required(key);
    if (v.isUndefined())
        return false;
    if (!v.isBool())
        fail(wrongType(key, "true or false"));
    return v.toBool();
}

QJsonObject ObjectReader::object(const QString& key)
{
    const QJsonValue v = required(key);
    if (v.isUndefined())
        return {};
    if (!v.isObject())
        fail(wrongType(key, "an object"));
    return v.toObject();
}

QJsonArray ObjectReader::array(const QString& key)
{
    const QJsonValue v = required(key);
    if (v.isUndefined())
        return {};
    if (!v.isArray())
        fail(wrongType(key, "a list"));
    return v.toArray();
}

QStringList ObjectReader::textList(const QString& key)
{
    const QJsonValue v = required(key);
    if (v.isUndefined())
        return {};
    auto l = toTextList(v);
    if (!l)
        fail(wrongType(key, "a list of texts"));
    return l.value_or(QStringList());
}

QMap<QString, double> ObjectReader::numberMap(const QString& key)
{
    const QJsonValue v = required(key);
    if (v.isUndefined())
        return {};
    auto m = toNumberMap(v);
    if (!m)
        fail(wrongType(key, "an object of numbers"));
    return m.value_or(QMap<QString, double>());
}

QMap<QString, QString> ObjectReader::textMap(const QString& key)
{
    const QJsonValue v = required(key);
    if (v.isUndefined())
        return {};
    auto m = toTextMap(v);
    if (!m)
        fail(wrongType(key, "an object of texts"));
    return m.value_or(QMap<QString, QString>());
}

std::optional<QString> ObjectReader::optText(const QString& key)
{
    const QJsonValue v = present(key);
    if (v.isUndefined())
        return std::nullopt;
    // Unlike the required form, a wrong type also gives nothing, so textOr falls back while ok()
    // still turns false.
    if (!v.isString()) {
        fail(wrongType(key, "a text"));
        return std::nullopt;
    }
    return v.toString();
}

std::optional<double> ObjectReader::optNumber(const QString& key)
{
    const QJsonValue v = present(key);
    if (v.isUndefined())
        return std::nullopt;
    if (!v.isDouble()) {
        fail(wrongType(key, "a number"));
        return std::nullopt;
    }
    return v.toDouble();
}

std::optional<qint64> ObjectReader::optInteger(const QString& key)
{
    const QJsonValue v = present(key);
    if (v.isUndefined())
        return std::nullopt;
    // The conversion itself is returned, which is empty exactly when a fault was recorded.
    auto i = toInteger(v);
    if (!i)
        fail(wrongType(key, "a whole number"));
    return i;
}

std::optional<bool> ObjectReader::optBoolean(const QString& key)
{
    const QJsonValue v = present(key);
    if (v.isUndefined())
        return std::nullopt;
    if (!v.isBool()) {
        fail(wrongType(key, "true or false"));
        return std::nullopt;
    }
    return v.toBool();
}

std::optional<QJsonObject> ObjectReader::optObject(const QString& key)
{
    const QJsonValue v = present(key);
    if (v.isUndefined())
        return std::nullopt;
    if (!v.isObject()) {
        fail(wrongType(key, "an object"));
        return std::nullopt;
    }
    return v.toObject();
}

std::optional<QJsonArray> ObjectReader::optArray(const QString& key)
{
    const QJsonValue v = present(key);
    if (v.isUndefined())
        return std::nullopt;
    if (!v.isArray()) {
        fail(wrongType(key, "a list"));
        return std::nullopt;
    }
    return v.toArray();
}

std::optional<QStringList> ObjectReader::optTextList(const QString& key)
{
    const QJsonValue v = present(key);
    if (v.isUndefined())
        return std::nullopt;
    auto l = toTextList(v);
    if (!l)
        fail(wrongType(key, "a list of texts"));
    return l;
}

std::optional<QMap<QString, double>> ObjectReader::optNumberMap(const QString& key)
{
    const QJsonValue v = present(key);
    if (v.isUndefined())
        return std::nullopt;
    auto m = toNumberMap(v);
    if (!m)
        fail(wrongType(key, "an object of numbers"));
    return m;
}

std::optional<QMap<QString, QString>> ObjectReader::optTextMap(const QString& key)
{
    const QJsonValue v = present(key);
    if (v.isUndefined())
        return std::nullopt;
    auto m = toTextMap(v);
    if (!m)
        fail(wrongType(key, "an object of texts"));
    return m;
}

// In the tolerant form, missing, null and wrong-typed values all give the fallback, but only a
// wrong type records a fault, so a damaged file still fails ok().
QString ObjectReader::textOr(const QString& key, const QString& fallback)
{
    return optText(key).value_or(fallback);
}

double ObjectReader::numberOr(const QString& key, double fallback)
{
    return optNumber(key).value_or(fallback);
}

qint64 ObjectReader::integerOr(const QString& key, qint64 fallback)
{
    return optInteger(key).value_or(fallback);
}

bool ObjectReader::booleanOr(const QString& key, bool fallback)
{
    return optBoolean(key).value_or(fallback);
}

QJsonObject ObjectReader::objectOr(const QString& key, const QJsonObject& fallback)
{
    return optObject(key).value_or(fallback);
}

QJsonArray ObjectReader::arrayOr(const QString& key, const QJsonArray& fallback)
{
    return optArray(key).value_or(fallback);
}

QStringList ObjectReader::textListOr(const QString& key, const QStringList& fallback)
{
    return optTextList(key).value_or(fallback);
}

} // namespace Json
