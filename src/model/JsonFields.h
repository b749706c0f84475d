#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <optional>

// Small helpers shared by the readers of the files a person may edit by hand (tav.json, accounts.json, cards.json)
// and of the summaries the tools write. Each reader checks types itself; these give it one way to say what is wrong
// and where, so the message shown to the person points at the broken value.
namespace jsonfields {

// The first failure of one read. Later failures are ignored, so the message names the first broken value.
class Errors
{
public:
    bool ok() const { return m_message.isEmpty(); }
    const QString& message() const { return m_message; }
    void fail(const QString& where, const QString& what);

private:
    QString m_message;
};

// "cards[2]" and "cards[2].name" style paths for messages.
QString at(const QString& path, const QString& key);
QString at(const QString& path, qsizetype index);

// Parses bytes as JSON. On a syntax error: nothing, with a message naming line and column.
//
// A JSON value cannot hold a negative zero (Qt reads -0 and -0.0 as the whole number 0), yet the sign of a zero amount
// tells money out from money in. So a negative zero is read as a marker value that `number` takes for -0.0 and
// `pretty` writes back as -0.0, which the tools' JSON reader reads as negative zero too.
std::optional<QJsonDocument> parse(const QByteArray& bytes, QString* error);

// Parses bytes that must hold one JSON object at the top level.
std::optional<QJsonObject> parseObject(const QByteArray& bytes, QString* error);

// Type checks. Each returns false (and records the failure) when the value has another JSON type.
bool text(const QJsonValue& v, const QString& where, QString& out, Errors& errors);
bool number(const QJsonValue& v, const QString& where, double& out, Errors& errors);
bool integer(const QJsonValue& v, const QString& where, qint64& out, Errors& errors);
bool boolean(const QJsonValue& v, const QString& where, bool& out, Errors& errors);
bool textList(const QJsonValue& v, const QString& where, QStringList& out, Errors& errors);

// A missing key or an explicit null: the caller keeps its default.
inline bool absent(const QJsonValue& v)
{
    return v.isUndefined() || v.isNull();
}

// What a record read from a person's file carries without modelling it, so that it goes back as it came: the keys of
// its object other than `known`, as they stand.
QJsonObject unknownKeys(QJsonObject object, std::initializer_list<const char*> known);
// The record's object as written: its own keys, then the ones it carried (never over its own).
QJsonObject withUnknown(QJsonObject own, const QJsonObject& carried);
// An array record as written: its own values, then the ones that followed them in the file.
QJsonArray withUnknown(QJsonArray own, const QJsonArray& carried);

// Writes an amount, a negative zero as negative zero (see `parse`).
QJsonValue numberValue(double d);

// Writes a whole number as a JSON integer.
inline QJsonValue integerValue(qint64 n)
{
    return QJsonValue(n);
}
QJsonArray textArray(const QStringList& list);

// Reads a list of records with `readOne(value, where, item, errors)`; the first bad record fails the whole list and
// `out` keeps what it had. Each item starts default-made, so records with an identity get a fresh one at every read.
template <class T, class ReadOne>
bool readList(const QJsonValue& v, const QString& where, QList<T>& out, Errors& errors, ReadOne readOne)
{
    if (!v.isArray()) {
        errors.fail(where, QStringLiteral("should be a list"));
        return false;
    }
    const QJsonArray array = v.toArray();
    QList<T> list;
    list.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        T item;
        if (!readOne(array.at(i), at(where, i), item, errors))
            return false;
        list.append(item);
    }
    out = list;
    return true;
}

// Pretty-printed JSON with sorted keys (QJsonObject keeps its keys sorted); negative zeros as -0.0.
QByteArray pretty(const QJsonObject& object);
QByteArray pretty(const QJsonArray& array);

} // namespace jsonfields
