#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// Our two JSON readers.
//
// Strict (tool replies): one JSON text, nothing but white space after the value; a required key that is missing or
// null, or any value of the wrong type, fails the whole record; an optional key may be missing or null; a field
// typed as an integer takes only whole numbers.
//
// Tolerant (files the person edits): the same, except that a missing or null key takes its default; a present value
// of the wrong type still fails, so a damaged file is never mistaken for an empty one.
namespace Json {

// Parses one JSON text (an object or an array, surrounded by optional white space). On failure returns nothing and
// sets `error` to a text with the line and column of the fault.
std::optional<QJsonValue> parse(const QByteArray& utf8, QString* error = nullptr);

// The line and column (both counted from 1) of a byte offset into a text.
QString lineColumn(const QByteArray& utf8, qsizetype offset);

// Reads the fields of one JSON object. Every accessor records the first fault; ok() tells whether the record as a
// whole decoded. Required accessors fail on a missing or null key; opt* accessors give nothing for a missing or null
// key; the *Or accessors (tolerant reading) give the fallback for a missing or null key. All fail on a wrong type.
class ObjectReader
{
public:
    explicit ObjectReader(const QJsonValue& value);
    explicit ObjectReader(const QJsonObject& object);

    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    const QJsonObject& object() const { return m_object; }
    bool has(const QString& key) const; // present and not null
    void fail(const QString& why);

    QString text(const QString& key);
    double number(const QString& key);
    qint64 integer(const QString& key);
    bool boolean(const QString& key);
    QJsonObject object(const QString& key);
    QJsonArray array(const QString& key);
    QStringList textList(const QString& key);
    QMap<QString, double> numberMap(const QString& key);
    QMap<QString, QString> textMap(const QString& key);

    std::optional<QString> optText(const QString& key);
    std::optional<double> optNumber(const QString& key);
    std::optional<qint64> optInteger(const QString& key);
    std::optional<bool> optBoolean(const QString& key);
    std::optional<QJsonObject> optObject(const QString& key);
    std::optional<QJsonArray> optArray(const QString& key);
    std::optional<QStringList> optTextList(const QString& key);
    std::optional<QMap<QString, double>> optNumberMap(const QString& key);
    std::optional<QMap<QString, QString>> optTextMap(const QString& key);

    QString textOr(const QString& key, const QString& fallback);
    double numberOr(const QString& key, double fallback);
    qint64 integerOr(const QString& key, qint64 fallback);
    bool booleanOr(const QString& key, bool fallback);
    QJsonObject objectOr(const QString& key, const QJsonObject& fallback = {});
    QJsonArray arrayOr(const QString& key, const QJsonArray& fallback = {});
    QStringList textListOr(const QString& key, const QStringList& fallback = {});

private:
    QJsonValue present(const QString& key); // undefined for missing or null
    QJsonValue required(const QString& key);

    QJsonObject m_object;
    QString m_error;
};

// Whole-value conversions; each returns nothing when any element has the wrong type.
std::optional<qint64> toInteger(const QJsonValue& v);
std::optional<QStringList> toTextList(const QJsonValue& v);
std::optional<QMap<QString, double>> toNumberMap(const QJsonValue& v);
std::optional<QMap<QString, QString>> toTextMap(const QJsonValue& v);
std::optional<QList<QMap<QString, QString>>> toTextMapList(const QJsonValue& v);

} // namespace Json
