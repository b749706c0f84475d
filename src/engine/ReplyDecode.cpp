/*
 * Turns the text the engine tools print into JSON values and typed fields. The two reader
 * functions skip whatever stands before the reply and hand the rest to parse, which yields a value
 * only for an object or an array. The field overloads then copy one key of an object into a typed
 * output: the optional forms treat a missing or null key as success and otherwise defer to the
 * required form of the same type. Nothing is shared between calls.
 */
#include "engine/ReplyDecode.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>

namespace replydecode {

std::optional<QJsonValue> parse(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // Any parse error fails here, including text left over after the value.
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    if (document.isArray())
        return QJsonValue(document.array());
    if (document.isObject())
        return QJsonValue(document.object());
    return std::nullopt;
}

std::optional<QJsonValue> fromFirstBracket(int status, const QString& output)
{
    if (status != 0)
        return std::nullopt;
    // The scan stops at whichever bracket comes first, so a '[' in text printed before the reply
    // is taken as its start. Everything from there to the end must be one JSON value:
    // "ok\n{\"a\":1}" gives {"a":1}.
    for (qsizetype i = 0; i < output.size(); ++i) {
        const QChar c = output.at(i);
        if (c == QLatin1Char('{') || c == QLatin1Char('['))
            return parse(output.mid(i).toUtf8());
    }
    return std::nullopt;
}

std::optional<QJsonValue> fromFirstBrace(const QString& output)
{
    const qsizetype at = output.indexOf(QLatin1Char('{'));
    if (at < 0)
        return std::nullopt;
    return parse(output.mid(at).toUtf8());
}

std::optional<qint64> integer(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    // Integers the parser read exactly come back whole; anything else must be a
    // whole number within range.
    const QVariant variant = value.toVariant();
    // Integers the parser kept as integers report LongLong and are returned without passing
    // through double, so a value above 2^53 keeps its last digits.
    if (variant.typeId() == QMetaType::LongLong)
        return variant.toLongLong();
    const double d = value.toDouble();
    // -2^63 is exactly a double and a valid qint64, but 2^63 is one past the largest, hence >= on
    // the upper bound. 2.5, infinity and 1e19 all fail, while 3.0 gives 3.
    if (!std::isfinite(d) || std::floor(d) != d || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
        return std::nullopt;
    return qint64(d);
}

bool field(const QJsonObject& object, const QString& key, QString& out)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

bool field(const QJsonObject& object, const QString& key, bool& out)
{
    const QJsonValue value = object.value(key);
    if (!value.isBool())
        return false;
    out = value.toBool();
    return true;
}

bool field(const QJsonObject& object, const QString& key, qint64& out)
{
    const std::optional<qint64> value = integer(object.value(key));
    if (!value)
        return false;
    out = *value;
    return true;
}

bool field(const QJsonObject& object, const QString& key, double& out)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return false;
    out = value.toDouble();
    return true;
}

bool field(const QJsonObject& object, const QString& key, QStringList& out)
{
    const std::optional<QStringList> value = stringList(object.value(key));
    if (!value)
        return false;
    out = *value;
    return true;
}

namespace {
bool absent(const QJsonValue& value)
{
    return value.isUndefined() || value.isNull();
}
} // namespace

bool field(const QJsonObject& object, const QString& key, std::optional<QString>& out)
{
    // Cleared first, so a missing, null or mistyped key never leaves a value from an earlier call
    // in out.
    out.reset();
    if (absent(object.value(key)))
        return true;
    QString value;
    // A present value of the wrong type, such as 5 for a string key, fails here rather than
    // counting as absent.
    if (!field(object, key, value))
        return false;
    out = value;
    return true;
}

bool field(const QJsonObject& object, const QString& key, std::optional<bool>& out)
{
    out.reset();
    if (absent(object.value(key)))
        return true;
    bool value = false;
    if (!field(object, key, value))
        return false;
    out = value;
    return true;
}

bool field(const QJsonObject& object, const QString& key, std::optional<qint64>& out)
{
    out.reset();
    if (absent(object.value(key)))
        return true;
    qint64 value = 0;
    if (!field(object, key, value))
        return false;
    out = value;
    return true;
}

bool field(const QJsonObject& object, const QString& key, std::optional<double>& out)
{
    out.reset();
    if (absent(object.value(key)))
        return true;
    double value = 0;
    if (!field(object, key, value))
        return false;
    out = value;
    return true;
}

std::optional<QStringList> stringList(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList out;
    // One element of another type rejects the whole list: ["a", 1] gives nothing, while [] gives
    // an empty list.
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isString())
            return std::nullopt;
        out.append(element.toString());
    }
    return out;
}

} // namespace replydecode
