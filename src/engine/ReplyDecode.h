#pragma once

// Strict decoding of the engine tools' JSON replies into plain records: a
// required key that is missing or null, or a value of the wrong JSON type, fails
// the whole reply; an optional key may be missing or null; keys a record does not
// name are ignored.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace replydecode {

// One JSON text (one value, white space around it allowed, nothing else).
std::optional<QJsonValue> parse(const QByteArray& json);

// The reply of a tool read from the first "{" or "[" of its output, whichever
// comes first, to the end; absent on a non-zero status, no bracket or bad JSON.
std::optional<QJsonValue> fromFirstBracket(int status, const QString& output);

// The reply read from the first "{" of the output to the end, the status not
// looked at; absent without a brace or on bad JSON.
std::optional<QJsonValue> fromFirstBrace(const QString& output);

// Required fields: false when missing, null or of the wrong type.
bool field(const QJsonObject& object, const QString& key, QString& out);
bool field(const QJsonObject& object, const QString& key, bool& out);
bool field(const QJsonObject& object, const QString& key, qint64& out);
bool field(const QJsonObject& object, const QString& key, double& out);
bool field(const QJsonObject& object, const QString& key, QStringList& out);

// Optional fields: missing or null leave `out` absent; false only for a present
// value of the wrong type.
bool field(const QJsonObject& object, const QString& key, std::optional<QString>& out);
bool field(const QJsonObject& object, const QString& key, std::optional<bool>& out);
bool field(const QJsonObject& object, const QString& key, std::optional<qint64>& out);
bool field(const QJsonObject& object, const QString& key, std::optional<double>& out);

// A whole JSON number that fits a 64-bit signed integer.
std::optional<qint64> integer(const QJsonValue& value);

// A list whose every element decodes; absent when the value is not a list or
// any element fails.
template<class T>
std::optional<QList<T>> list(const QJsonValue& value, const std::function<std::optional<T>(const QJsonValue&)>& one)
{
    if (!value.isArray())
        return std::nullopt;
    QList<T> out;
    for (const QJsonValue& element : value.toArray()) {
        std::optional<T> item = one(element);
        if (!item)
            return std::nullopt;
        out.append(std::move(*item));
    }
    return out;
}

std::optional<QStringList> stringList(const QJsonValue& value);

} // namespace replydecode
