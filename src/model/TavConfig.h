#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <cmath>
#include <optional>

// The plan file tav.json: what the person types in about the future of their money. The engine tools read it to
// project the balance; the application edits it through ConfigStore.
//
// Reading is tolerant at the top level (a missing or null key takes its default) and strict inside: a value of the
// wrong type anywhere, a missing key inside a credit card, watched balance or plan, or a bill, income or milestone of
// fewer than three values makes the whole file unreadable. There is never a partial result.
//
// Credit cards, watched balances, bills, events and milestones carry an identity `id` that only tells rows apart in
// editors: fresh whenever a record is made or read, never written, so two reads of one file differ in it.
//
// A row keeps what it does not model, as the person or another writer put it there: the other keys of a credit card,
// watched balance or plan (`extra`), the values after the third of a bill, income or milestone (`extra`). They are
// written back as they were read, so a note or a colour typed into the file survives every save.
struct TavConfig
{
    // A credit card of the plan (not a card of the board).
    struct Card
    {
        QUuid id = QUuid::createUuid();
        QString name;
        qint64 autopay_day = 1;
        double min_payment = 0;
        QJsonObject extra;
        bool operator==(const Card&) const = default;
    };

    // A watched balance: a savings floor.
    struct Watch
    {
        QUuid id = QUuid::createUuid();
        QString account;
        double floor = 0;
        QString label;
        QJsonObject extra;
        bool operator==(const Watch&) const = default;
    };

    // A monthly bill, stored as [day, amount, label].
    struct Bill
    {
        QUuid id = QUuid::createUuid();
        qint64 day = 1;
        double amount = 0;
        QString label;
        QJsonArray extra;
        bool operator==(const Bill&) const = default;
    };

    // A dated amount (a known income or a plan step), stored as [date, amount, label]; negative is money out.
    struct Event
    {
        QUuid id = QUuid::createUuid();
        QString date;
        double amount = 0;
        QString label;
        QJsonArray extra;
        // A zero amount keeps its sign in comparisons too: a step of -0 goes out, one of 0 comes in.
        bool operator==(const Event& o) const
        {
            return id == o.id && date == o.date && amount == o.amount && std::signbit(amount) == std::signbit(o.amount)
                   && label == o.label && extra == o.extra;
        }
    };

    // A plan of one-time steps; its key in `scenarios` names it.
    struct Scenario
    {
        QString label;
        QList<Event> events;
        QJsonObject extra;
        bool operator==(const Scenario&) const = default;
    };

    // A mark on the chart, stored as [date, emoji, label].
    struct Milestone
    {
        QUuid id = QUuid::createUuid();
        QString date;
        QString emoji = QStringLiteral("\U0001F4CC");
        QString label;
        QJsonArray extra;
        bool operator==(const Milestone&) const = default;
    };

    QString title = QStringLiteral("Where the money is");
    QString checking_account = QStringLiteral("Checking");
    QStringList spark_order; // the engine tools' own; carried, not interpreted
    QList<Card> cards;
    QList<Watch> watch;
    QList<Bill> monthly;
    double daily_subs = 0;
    double daily_variable = 0;
    QList<Event> incomes;
    QMap<QString, Scenario> scenarios;
    QList<Milestone> milestones;
    qint64 horizon_days = 150;
    QMap<QString, double> estimates; // the engine tools' own; carried, not interpreted

    bool operator==(const TavConfig&) const = default;

    // The thirteen modelled top-level keys, in the order above.
    static const QStringList& keys();

    // Decodes a parsed top level. Nothing, with `error` set to what is wrong and where, when the file is unusable.
    static std::optional<TavConfig> fromJson(const QJsonValue& top, QString* error = nullptr);
    // Parses and decodes the bytes of tav.json.
    static std::optional<TavConfig> fromJson(const QByteArray& bytes, QString* error = nullptr);

    // All thirteen keys, always, without the identities; each row with what it carries beyond its record.
    QJsonObject toJson() const;
    static QJsonObject scenariosToJson(const QMap<QString, Scenario>& scenarios);
};

size_t qHash(const TavConfig::Card& c, size_t seed = 0);
size_t qHash(const TavConfig::Watch& w, size_t seed = 0);
size_t qHash(const TavConfig::Bill& b, size_t seed = 0);
size_t qHash(const TavConfig::Event& e, size_t seed = 0);
size_t qHash(const TavConfig::Scenario& s, size_t seed = 0);
size_t qHash(const TavConfig::Milestone& m, size_t seed = 0);

// accounts.json: bank-feed account id -> the short name the person gave it. "_comment" is not an account.
namespace AccountNames {
inline const QString commentKey = QStringLiteral("_comment");

// Every value must be text (the comment's too); otherwise the whole file is unusable and the result is nothing.
std::optional<QMap<QString, QString>> fromJson(const QByteArray& bytes, QString* error = nullptr);
QJsonObject toJson(const QMap<QString, QString>& names);
} // namespace AccountNames
