/*
 * Reads and writes hand-edited JSON while keeping the sign of a zero. `parse` first rewrites each
 * negative-zero number into a marker text. The typed readers treat that marker as a number, not a
 * text. `numberValue` and `pretty` turn it back into -0.0 on the way out. Type checks report
 * through `Errors`, which keeps only the first failure, with paths built by `at`, while
 * `unknownKeys` and `withUnknown` carry unmodelled keys and values back out unchanged.
 */
#include "model/JsonFields.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>
#include <cmath>

namespace jsonfields {

void Errors::fail(const QString& where, const QString& what)
{
    // For example, where "cards[2].name" and what "is missing" give "\"cards[2].name\" is
    // missing"; an empty where gives the bare text.
    if (m_message.isEmpty())
        m_message = where.isEmpty() ? what : QStringLiteral("\"%1\" %2").arg(where, what);
}

QString at(const QString& path, const QString& key)
{
    return path.isEmpty() ? key : path + QLatin1Char('.') + key;
}

QString at(const QString& path, qsizetype index)
{
    // at("cards", 2) gives "cards[2]"; with an empty path the result is "[2]", with no dot to drop
    // as in the key form.
    return path + QLatin1Char('[') + QString::number(index) + QLatin1Char(']');
}

namespace {

// The marker of a negative zero: a text no person types (it starts with the character 0), written as "\u0000-0".
const QString& negativeZero()
{
    static const QString marker = QString(QChar(u'\0')) + QStringLiteral("-0");
    return marker;
}
// The marker as it stands in JSON bytes: a quoted text with the escaped NUL, which the parser
// reads back as negativeZero().
const QByteArray kNegativeZeroMarkerJson = QByteArrayLiteral("\"\\u0000-0\"");
const QByteArray kNegativeZeroJson = QByteArrayLiteral("-0.0");

bool isNegativeZero(const QJsonValue& v)
{
    return v.isString() && v.toString() == negativeZero();
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The bytes with every number that is a negative zero ("-0", "-0.00", "-0e3") outside texts turned into the marker.
QByteArray markNegativeZeros(const QByteArray& bytes)
{
    QByteArray out;
    out.reserve(bytes.size());
    const qsizetype n = bytes.size();
    bool inText = false;
    // The scan tracks whether it is inside a quoted text, so a "-0" within a string is copied
    // untouched.
    for (qsizetype i = 0; i < n;) {
        const char c = bytes[i];
        if (inText) {
            out += c;
            // A backslash copies the next byte with it, so an escaped quote does not end the text.
            if (c == '\\' && i + 1 < n) {
                out += bytes[i + 1];
                i += 2;
                continue;
            }
            inText = c != '"';
            ++i;
            continue;
        }
        if (c == '"') {
            inText = true;
        } else if (c == '-' && i + 1 < n && bytes[i + 1] == '0') {
            // the JSON number grammar after "-0": a fraction, then an exponent, each with at least one digit
            qsizetype j = i + 2;
            bool zero = true, wellFormed = true;
            // For a fraction such as "-0.00", zero stays true only while every digit is '0'. "-0."
            // with no digit is not well formed and is copied as it stands.
            if (j < n && bytes[j] == '.') {
                const qsizetype start = ++j;
                for (; j < n && isDigit(bytes[j]); ++j)
                    zero = zero && bytes[j] == '0';
                wellFormed = j > start;
            }
            // The exponent's value does not matter: zero stays zero under any power, so "-0e3" and
            // "-0E-2" are marked alike.
            if (wellFormed && j < n && (bytes[j] == 'e' || bytes[j] == 'E')) {
                ++j;
                if (j < n && (bytes[j] == '+' || bytes[j] == '-'))
                    ++j;
                const qsizetype start = j;
                while (j < n && isDigit(bytes[j]))
                    ++j;
                wellFormed = j > start;
            }
            // "-01" is no number: it is left for the parser to refuse
            if (zero && wellFormed && !(j < n && isDigit(bytes[j]))) {
                out += kNegativeZeroMarkerJson;
                // Jumping to j skips the whole number, fraction and exponent included, since the
                // marker replaces all of it.
                i = j;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}

} // namespace

std::optional<QJsonDocument> parse(const QByteArray& bytes, QString* error)
{
    QJsonParseError pe;
    // If the marked bytes fail to parse, the bytes are parsed again as they are, because marking
    // changes lengths and would shift the error's offset.
    if (bytes.contains("-0")) {
        const QJsonDocument marked = QJsonDocument::fromJson(markNegativeZeros(bytes), &pe);
        if (pe.error == QJsonParseError::NoError)
            return marked;
    }
    // The error, if any, is told at its place in the bytes as they are.
    QJsonDocument doc = QJsonDocument::fromJson(bytes, &pe);
    if (pe.error == QJsonParseError::NoError)
        return doc;
    if (error) {
        const qsizetype offset = std::clamp<qsizetype>(pe.offset, 0, bytes.size());
        const QByteArray before = bytes.left(offset);
        const qsizetype line = before.count('\n') + 1;
        const qsizetype lineStart = before.lastIndexOf('\n') + 1;
        const qsizetype column = QString::fromUtf8(before.mid(lineStart)).size() + 1;
        *error = QStringLiteral("JSON error at line %1, column %2: %3").arg(line).arg(column).arg(pe.errorString());
    }
    return std::nullopt;
}

std::optional<QJsonObject> parseObject(const QByteArray& bytes, QString* error)
{
    const auto doc = parse(bytes, error);
    if (!doc)
        return std::nullopt;
    if (!doc->isObject()) {
        if (error)
            *error = QStringLiteral("the top level is not a JSON object");
        return std::nullopt;
    }
    return doc->object();
}

static QString kindOf(const QJsonValue& v)
{
    // The marker is named a number in messages, not a text.
    if (isNegativeZero(v))
        return QStringLiteral("a number");
    switch (v.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("true or false");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::String:
        return QStringLiteral("a text");
    case QJsonValue::Array:
        return QStringLiteral("a list");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("missing");
}

static bool wrong(const QJsonValue& v, const QString& where, const char* expected, Errors& errors)
{
    if (v.isUndefined())
        errors.fail(where, QStringLiteral("is missing"));
    else
        errors.fail(where, QStringLiteral("should be %1, not %2").arg(QLatin1String(expected), kindOf(v)));
    return false;
}

bool text(const QJsonValue& v, const QString& where, QString& out, Errors& errors)
{
    // The marker stands for a number, so it is refused where a text is wanted.
    if (!v.isString() || isNegativeZero(v))
        return wrong(v, where, "a text", errors);
    out = v.toString();
    return true;
}

bool number(const QJsonValue& v, const QString& where, double& out, Errors& errors)
{
    if (isNegativeZero(v)) {
        // Returning -0.0 rather than 0 keeps the sign that tells money out from money in.
        out = -0.0;
        return true;
    }
    if (!v.isDouble())
        return wrong(v, where, "a number", errors);
    out = v.toDouble();
    return true;
}

bool integer(const QJsonValue& v, const QString& where, qint64& out, Errors& errors)
{
    if (isNegativeZero(v)) {
        out = 0;
        return true;
    }
    if (!v.isDouble())
        return wrong(v, where, "a whole number", errors);
    const double d = v.toDouble();
    // 2^63 is exactly representable; anything at or above it does not fit.
    if (!std::isfinite(d) || std::floor(d) != d || d >= 9223372036854775808.0 || d < -9223372036854775808.0)
        return wrong(v, where, "a whole number", errors);
    // The value is already known to be whole and in range, so the cast also serves as toInteger's
    // fallback.
    out = v.toInteger(static_cast<qint64>(d));
    return true;
}

bool boolean(const QJsonValue& v, const QString& where, bool& out, Errors& errors)
{
    if (!v.isBool())
        return wrong(v, where, "true or false", errors);
    out = v.toBool();
    return true;
}

bool textList(const QJsonValue& v, const QString& where, QStringList& out, Errors& errors)
{
    if (!v.isArray())
        return wrong(v, where, "a list of texts", errors);
    const QJsonArray array = v.toArray();
    QStringList list;
    list.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        QString s;
        // Each element is named by its index, as "tags[1]". The first bad one stops the read and
        // leaves out as it was.
        if (!text(array.at(i), at(where, i), s, errors))
            return false;
        list.append(s);
    }
    out = list;
    return true;
}

QJsonArray textArray(const QStringList& list)
{
    QJsonArray array;
    for (const QString& s : list)
        array.append(s);
    return array;
}

QJsonValue numberValue(double d)
{
    // The comparison holds for both zeros, and signbit picks out -0.0 so that it is written as the
    // marker.
    if (d == 0 && std::signbit(d))
        return negativeZero();
    return d;
}

QByteArray pretty(const QJsonObject& object)
{
    // The marker is swapped for -0.0 in the printed bytes, where Qt could not write a signed zero
    // itself.
    return QJsonDocument(object).toJson(QJsonDocument::Indented).replace(kNegativeZeroMarkerJson, kNegativeZeroJson);
}

QByteArray pretty(const QJsonArray& array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Indented).replace(kNegativeZeroMarkerJson, kNegativeZeroJson);
}

QJsonObject unknownKeys(QJsonObject object, std::initializer_list<const char*> known)
{
    // The object comes in by value, so removing the known keys changes only this copy.
    for (const char* key : known)
        object.remove(QLatin1String(key));
    return object;
}

QJsonObject withUnknown(QJsonObject own, const QJsonObject& carried)
{
    for (auto it = carried.begin(); it != carried.end(); ++it) {
        // Carried keys only fill gaps, so a modelled key always keeps the value written here.
        if (!own.contains(it.key()))
            own.insert(it.key(), it.value());
    }
    return own;
}

QJsonArray withUnknown(QJsonArray own, const QJsonArray& carried)
{
    // For example, own [5, 10, "rent"] with carried ["note"] gives four values, the carried ones
    // last as they followed in the file.
    for (const QJsonValue& v : carried)
        own.append(v);
    return own;
}

} // namespace jsonfields
