#pragma once

// The replies of the categorization and budget tools.

#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace engine {

// One categorization rule: a payee containing `match` gets `category`.
struct Rule
{
    QString match;
    QString category;

    bool operator==(const Rule&) const = default;
    static std::optional<Rule> fromJson(const QJsonValue& value);
    static std::optional<QList<Rule>> listFromJson(const QJsonValue& value);
};

// The budget tool's guess of the categories one budget line covers.
struct BudgetGuess
{
    QStringList categories;
    bool saving = false;
    std::optional<QString> kind;

    bool operator==(const BudgetGuess&) const = default;
    static std::optional<BudgetGuess> fromJson(const QJsonValue& value);
};

// The budget tool's summary of what is actually spent.
struct Spending
{
    struct Cat
    {
        QString category;
        double monthly = 0;

        bool operator==(const Cat&) const = default;
        static std::optional<Cat> fromJson(const QJsonValue& value);
    };

    qint64 months = 0;
    qint64 complete = 0;
    double income = 0;
    double uncategorized = 0;
    QList<Cat> categories;
    std::optional<QList<Cat>> income_categories;

    bool operator==(const Spending&) const = default;
    static std::optional<Spending> fromJson(const QJsonValue& value);
};

// The payee key reply: {"key": text}.
std::optional<QString> payeeKeyFromJson(const QJsonValue& value);

// A list of categories: every element a text.
std::optional<QStringList> categoriesFromJson(const QJsonValue& value);

// The imported statements as the import tool lists them: a list of objects whose
// every value is a text.
std::optional<QList<QMap<QString, QString>>> statementRecordsFromJson(const QJsonValue& value);

// What removing one statement would do, as the import tool's dry run of the removal tells it: the rows that leave
// the ledger, the rows that stay because another statement holds them too, and whether the balance it gave leaves.
struct StatementRemoval
{
    qint64 leave = 0;
    qint64 stay = 0;
    bool balance = false;

    bool operator==(const StatementRemoval&) const = default;
    static std::optional<StatementRemoval> fromJson(const QJsonValue& value);
};

} // namespace engine
