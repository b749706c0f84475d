#include "engine/CategoryRecords.h"

#include "engine/ReplyDecode.h"

#include <QMap>

namespace engine {

using replydecode::field;

std::optional<Rule> Rule::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    Rule r;
    if (!field(o, "match", r.match) || !field(o, "category", r.category))
        return std::nullopt;
    return r;
}

std::optional<QList<Rule>> Rule::listFromJson(const QJsonValue& value)
{
    return replydecode::list<Rule>(value, &Rule::fromJson);
}

std::optional<BudgetGuess> BudgetGuess::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    BudgetGuess g;
    if (!field(o, "categories", g.categories) || !field(o, "saving", g.saving) || !field(o, "kind", g.kind))
        return std::nullopt;
    return g;
}

std::optional<Spending::Cat> Spending::Cat::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    Cat c;
    if (!field(o, "category", c.category) || !field(o, "monthly", c.monthly))
        return std::nullopt;
    return c;
}

std::optional<Spending> Spending::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    Spending s;
    if (!field(o, "months", s.months) || !field(o, "complete", s.complete) || !field(o, "income", s.income)
        || !field(o, "uncategorized", s.uncategorized))
        return std::nullopt;
    const auto categories = replydecode::list<Cat>(o.value("categories"), &Cat::fromJson);
    if (!categories)
        return std::nullopt;
    s.categories = *categories;
    const QJsonValue income = o.value("income_categories");
    if (!income.isUndefined() && !income.isNull()) {
        const auto incomeCategories = replydecode::list<Cat>(income, &Cat::fromJson);
        if (!incomeCategories)
            return std::nullopt;
        s.income_categories = *incomeCategories;
    }
    return s;
}

std::optional<QString> payeeKeyFromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    QString key;
    if (!field(value.toObject(), "key", key))
        return std::nullopt;
    return key;
}

std::optional<QStringList> categoriesFromJson(const QJsonValue& value)
{
    return replydecode::stringList(value);
}

std::optional<QList<QMap<QString, QString>>> statementRecordsFromJson(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    QList<QMap<QString, QString>> out;
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isObject())
            return std::nullopt;
        QMap<QString, QString> record;
        const QJsonObject object = element.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!it.value().isString())
                return std::nullopt;
            record.insert(it.key(), it.value().toString());
        }
        out.append(record);
    }
    return out;
}

} // namespace engine
