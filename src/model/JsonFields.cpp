#include "model/JsonFields.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>
#include <cmath>

namespace jsonfields {

void Errors::fail(const QString& where, const QString& what)
{
    if (m_message.isEmpty())
        m_message = where.isEmpty() ? what : QStringLiteral("\"%1\" %2").arg(where, what);
}

QString at(const QString& path, const QString& key)
{
    return path.isEmpty() ? key : path + QLatin1Char('.') + key;
}

QString at(const QString& path, qsizetype index)
{
    return path + QLatin1Char('[') + QString::number(index) + QLatin1Char(']');
}

std::optional<QJsonDocument> parse(const QByteArray& bytes, QString* error)
{
    QJsonParseError pe;
    QJsonDocument doc = QJsonDocument::fromJson(bytes, &pe);
    if (pe.error == QJsonParseError::NoError)
        return doc;
    if (error) {
        const qsizetype offset = std::clamp<qsizetype>(pe.offset, 0, bytes.size());
        const QByteArray before = bytes.left(offset);
        const qsizetype line = before.count('\n') + 1;
        const qsizetype lineStart = before.lastIndexOf('\n') + 1;
        const qsizetype column = QString::fromUtf8(before.mid(lineStart)).size() + 1;
        *error = QStringLiteral("JSON error at line %1, column %2: %3")
                     .arg(line)
                     .arg(column)
                     .arg(pe.errorString());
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
    switch (v.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("true or false");
    case QJsonValue::Double: return QStringLiteral("a number");
    case QJsonValue::String: return QStringLiteral("a text");
    case QJsonValue::Array: return QStringLiteral("a list");
    case QJsonValue::Object: return QStringLiteral("an object");
    case QJsonValue::Undefined: break;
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
    if (!v.isString())
        return wrong(v, where, "a text", errors);
    out = v.toString();
    return true;
}

bool number(const QJsonValue& v, const QString& where, double& out, Errors& errors)
{
    if (!v.isDouble())
        return wrong(v, where, "a number", errors);
    out = v.toDouble();
    return true;
}

bool integer(const QJsonValue& v, const QString& where, qint64& out, Errors& errors)
{
    if (!v.isDouble())
        return wrong(v, where, "a whole number", errors);
    const double d = v.toDouble();
    // 2^63 is exactly representable; anything at or above it does not fit.
    if (!std::isfinite(d) || std::floor(d) != d || d >= 9223372036854775808.0 || d < -9223372036854775808.0)
        return wrong(v, where, "a whole number", errors);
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

QByteArray pretty(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

QByteArray pretty(const QJsonArray& array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

} // namespace jsonfields
