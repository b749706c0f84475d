#include "model/JsonMerge.h"

#include <QJsonValue>
#include <QSet>

namespace {

QJsonObject mergeObjects(const QJsonObject& base, const QJsonObject& disk, const QJsonObject& mine,
                         const QString& where, QStringList* conflicts);

QJsonValue mergeValues(const QJsonValue& base, const QJsonValue& disk, const QJsonValue& mine, const QString& where,
                       QStringList* conflicts)
{
    if (mine == base || disk == mine)
        return disk;
    if (disk == base)
        return mine;
    if (disk.isObject() && mine.isObject())
        return mergeObjects(base.toObject(), disk.toObject(), mine.toObject(), where, conflicts);
    if (conflicts)
        conflicts->append(where);
    return mine;
}

QJsonObject mergeObjects(const QJsonObject& base, const QJsonObject& disk, const QJsonObject& mine,
                         const QString& where, QStringList* conflicts)
{
    QSet<QString> keySet;
    for (const QJsonObject* side : {&base, &disk, &mine}) {
        for (auto it = side->begin(); it != side->end(); ++it)
            keySet.insert(it.key());
    }
    // In order, so the conflicts come out in the order of the file.
    QStringList keys(keySet.begin(), keySet.end());
    keys.sort();
    QJsonObject merged;
    for (const QString& key : keys) {
        const QString path = where.isEmpty() ? key : where + QLatin1Char('.') + key;
        const QJsonValue value = mergeValues(base.value(key), disk.value(key), mine.value(key), path, conflicts);
        if (!value.isUndefined())
            merged.insert(key, value);
    }
    return merged;
}

} // namespace

QJsonObject mergeJson(const QJsonObject& base, const QJsonObject& disk, const QJsonObject& mine,
                      QStringList* conflicts)
{
    return mergeObjects(base, disk, mine, QString(), conflicts);
}
