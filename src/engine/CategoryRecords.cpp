/*
 * Parses the JSON replies of the categorization, budget and import tools into engine records. Each
 * fromJson reads all its keys through Json::ObjectReader and then checks ok() once, returning
 * nullopt if any read failed. Lists go through listOf, which takes a list whole or not at all.
 */
#include "engine/CategoryRecords.h"

#include "platform/Json.h"

namespace engine {

namespace {

// One element that fails to parse rejects the whole list rather than being skipped. A value that
// is not an array gives nullopt, and an empty array gives an empty list.
template <class T>
std::optional<QList<T>> listOf(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    QList<T> out;
    for (const QJsonValue& element : value.toArray()) {
        std::optional<T> item = T::fromJson(element);
        if (!item)
            return std::nullopt;
        out.append(std::move(*item));
    }
    return out;
}

} // namespace

std::optional<Rule> Rule::fromJson(const QJsonValue& value)
{
    Json::ObjectReader o(value);
    Rule r{o.text("match"), o.text("category")};
    if (!o.ok())
        return std::nullopt;
    return r;
}

std::optional<QList<Rule>> Rule::listFromJson(const QJsonValue& value)
{
    return listOf<Rule>(value);
}

std::optional<BudgetGuess> BudgetGuess::fromJson(const QJsonValue& value)
{
    Json::ObjectReader o(value);
    BudgetGuess g;
    g.categories = o.textList("categories");
    g.saving = o.boolean("saving");
    g.kind = o.optText("kind");
    if (!o.ok())
        return std::nullopt;
    return g;
}

std::optional<Spending::Cat> Spending::Cat::fromJson(const QJsonValue& value)
{
    Json::ObjectReader o(value);
    Cat c{o.text("category"), o.number("monthly")};
    if (!o.ok())
        return std::nullopt;
    return c;
}

std::optional<Spending> Spending::fromJson(const QJsonValue& value)
{
    Json::ObjectReader o(value);
    Spending s;
    s.months = o.integer("months");
    s.complete = o.integer("complete");
    s.income = o.number("income");
    s.uncategorized = o.number("uncategorized");
    const QJsonArray categories = o.array("categories");
    // The income categories may be absent, which leaves the field nullopt, but if they are present
    // and malformed the whole reply is rejected.
    const std::optional<QJsonArray> incomeCategories = o.optArray("income_categories");
    if (!o.ok())
        return std::nullopt;
    // The arrays are parsed only after ok(), so the elements of a failed read are never looked at.
    const auto cats = listOf<Cat>(categories);
    if (!cats)
        return std::nullopt;
    s.categories = *cats;
    if (incomeCategories) {
        const auto incomeCats = listOf<Cat>(*incomeCategories);
        if (!incomeCats)
            return std::nullopt;
        s.income_categories = *incomeCats;
    }
    return s;
}

std::optional<QString> payeeKeyFromJson(const QJsonValue& value)
{
    Json::ObjectReader o(value);
    const QString key = o.text("key");
    if (!o.ok())
        return std::nullopt;
    return key;
}

std::optional<QStringList> categoriesFromJson(const QJsonValue& value)
{
    return Json::toTextList(value);
}

std::optional<QList<QMap<QString, QString>>> statementRecordsFromJson(const QJsonValue& value)
{
    return Json::toTextMapList(value);
}

std::optional<StatementRemoval> StatementRemoval::fromJson(const QJsonValue& value)
{
    Json::ObjectReader o(value);
    StatementRemoval r;
    r.leave = o.integer(QStringLiteral("leave"));
    r.stay = o.integer(QStringLiteral("stay"));
    r.balance = o.boolean(QStringLiteral("balance"));
    // Negative counts are rejected because both values count ledger rows.
    if (!o.ok() || r.leave < 0 || r.stay < 0)
        return std::nullopt;
    return r;
}

} // namespace engine
