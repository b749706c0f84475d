/*
 * Reads and writes the plan file as a TavConfig, and the account-name file as a map of names.
 * fromJson takes the thirteen top-level keys in turn, skipping any that are missing and stopping
 * at the first value of the wrong type. Small readers handle the records inside: keyed records
 * must be objects, while bills, events and milestones are arrays of at least three values.
 * Whatever a record does not read goes into its `extra` (other keys of an object, values past the
 * third of an array) for toJson to write back. The error text reaches the caller only through the
 * `error` pointer.
 */
#include "model/TavConfig.h"

#include "model/JsonFields.h"

#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonDocument>

using namespace jsonfields;

// The thirteen top-level keys that fromJson reads and toJson writes, built once on first use.
const QStringList& TavConfig::keys()
{
    static const QStringList k = {
        QStringLiteral("title"),       QStringLiteral("checking_account"),
        QStringLiteral("spark_order"), QStringLiteral("cards"),
        QStringLiteral("watch"),       QStringLiteral("monthly"),
        QStringLiteral("daily_subs"),  QStringLiteral("daily_variable"),
        QStringLiteral("incomes"),     QStringLiteral("scenarios"),
        QStringLiteral("milestones"),  QStringLiteral("horizon_days"),
        QStringLiteral("estimates"),
    };
    return k;
}

namespace {

// A keyed record: the value must be an object, every key present.
bool requireObject(const QJsonValue& v, const QString& where, QJsonObject& out, Errors& errors)
{
    // An undefined value, a key not present in its object, is reported as "is missing"; any other
    // non-object, null included, as "should be an object".
    if (!v.isObject()) {
        errors.fail(where, v.isUndefined() ? QStringLiteral("is missing") : QStringLiteral("should be an object"));
        return false;
    }
    out = v.toObject();
    return true;
}

// An array record: at least three values; those after the third are not read, only carried in `rest`.
bool requireTriple(const QJsonValue& v, const QString& where, QJsonArray& out, QJsonArray& rest, Errors& errors)
{
    if (!v.isArray()) {
        errors.fail(where, QStringLiteral("should be a list of three values"));
        return false;
    }
    out = v.toArray();
    // For example, [1, 1200] fails with "has 2 values, not three".
    if (out.size() < 3) {
        errors.fail(where, QStringLiteral("has %1 values, not three").arg(out.size()));
        return false;
    }
    // `rest` is cleared first, so it holds only this array's extra values: [1, 1200, "Rent", "x"]
    // leaves ["x"].
    rest = QJsonArray();
    for (qsizetype i = 3; i < out.size(); ++i)
        rest.append(out.at(i));
    return true;
}

bool readCard(const QJsonValue& v, const QString& where, TavConfig::Card& c, Errors& errors)
{
    QJsonObject o;
    // Chained with ||, so the first failing read stops the rest and only one error is recorded;
    // fields read before it may already be set in c.
    if (!requireObject(v, where, o, errors)
        || !text(o.value(u"name"), at(where, QStringLiteral("name")), c.name, errors)
        || !integer(o.value(u"autopay_day"), at(where, QStringLiteral("autopay_day")), c.autopay_day, errors)
        || !number(o.value(u"min_payment"), at(where, QStringLiteral("min_payment")), c.min_payment, errors))
        return false;
    // The keys besides the three read are carried for toJson.
    c.extra = unknownKeys(o, {"name", "autopay_day", "min_payment"});
    return true;
}

bool readWatch(const QJsonValue& v, const QString& where, TavConfig::Watch& w, Errors& errors)
{
    QJsonObject o;
    if (!requireObject(v, where, o, errors)
        || !text(o.value(u"account"), at(where, QStringLiteral("account")), w.account, errors)
        || !number(o.value(u"floor"), at(where, QStringLiteral("floor")), w.floor, errors)
        || !text(o.value(u"label"), at(where, QStringLiteral("label")), w.label, errors))
        return false;
    w.extra = unknownKeys(o, {"account", "floor", "label"});
    return true;
}

bool readBill(const QJsonValue& v, const QString& where, TavConfig::Bill& b, Errors& errors)
{
    QJsonArray a;
    // requireTriple runs first, so all three positions exist; [1, 1200, "Rent"] gives day 1,
    // amount 1200 and label "Rent", and the && chain stops at the first value of the wrong type.
    return requireTriple(v, where, a, b.extra, errors) && integer(a.at(0), at(where, 0), b.day, errors)
           && number(a.at(1), at(where, 1), b.amount, errors) && text(a.at(2), at(where, 2), b.label, errors);
}

bool readEvent(const QJsonValue& v, const QString& where, TavConfig::Event& e, Errors& errors)
{
    QJsonArray a;
    // Same shape as a bill but with a date text first; both incomes and scenario events are read
    // with it.
    return requireTriple(v, where, a, e.extra, errors) && text(a.at(0), at(where, 0), e.date, errors)
           && number(a.at(1), at(where, 1), e.amount, errors) && text(a.at(2), at(where, 2), e.label, errors);
}

bool readMilestone(const QJsonValue& v, const QString& where, TavConfig::Milestone& m, Errors& errors)
{
    QJsonArray a;
    // All three positions are texts, in the order date, emoji, label.
    return requireTriple(v, where, a, m.extra, errors) && text(a.at(0), at(where, 0), m.date, errors)
           && text(a.at(1), at(where, 1), m.emoji, errors) && text(a.at(2), at(where, 2), m.label, errors);
}

bool readScenario(const QJsonValue& v, const QString& where, TavConfig::Scenario& s, Errors& errors)
{
    QJsonObject o;
    if (!requireObject(v, where, o, errors)
        || !text(o.value(u"label"), at(where, QStringLiteral("label")), s.label, errors))
        return false;
    // Unlike the top-level keys, events is required here, and only an undefined value is reported
    // as missing before the list is read.
    const QJsonValue events = o.value(u"events");
    if (events.isUndefined()) {
        errors.fail(at(where, QStringLiteral("events")), QStringLiteral("is missing"));
        return false;
    }
    s.extra = unknownKeys(o, {"label", "events"});
    return readList(events, at(where, QStringLiteral("events")), s.events, errors, readEvent);
}

QJsonArray eventJson(const TavConfig::Event& e)
{
    // Writes the three values read, in order, and adds back through withUnknown the values past
    // the third that were carried.
    return withUnknown(QJsonArray{e.date, numberValue(e.amount), e.label}, e.extra);
}

} // namespace

std::optional<TavConfig> TavConfig::fromJson(const QJsonValue& top, QString* error)
{
    Errors errors;
    // A top level that is not an object gets its own message, without a path.
    if (!top.isObject()) {
        if (error)
            *error = QStringLiteral("the top level is not a JSON object");
        return std::nullopt;
    }
    const QJsonObject o = top.toObject();
    TavConfig t;

    // Runs `read` only while no error is recorded and the key is present; a missing key leaves
    // that member as the new TavConfig had it.
    auto field = [&](const char* key, auto read) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (errors.ok() && !absent(v))
            read(v, QString::fromLatin1(key));
    };

    field("title", [&](const QJsonValue& v, const QString& k) { text(v, k, t.title, errors); });
    field("checking_account", [&](const QJsonValue& v, const QString& k) { text(v, k, t.checking_account, errors); });
    field("spark_order", [&](const QJsonValue& v, const QString& k) { textList(v, k, t.spark_order, errors); });
    field("cards", [&](const QJsonValue& v, const QString& k) { readList(v, k, t.cards, errors, readCard); });
    field("watch", [&](const QJsonValue& v, const QString& k) { readList(v, k, t.watch, errors, readWatch); });
    field("monthly", [&](const QJsonValue& v, const QString& k) { readList(v, k, t.monthly, errors, readBill); });
    field("daily_subs", [&](const QJsonValue& v, const QString& k) { number(v, k, t.daily_subs, errors); });
    field("daily_variable", [&](const QJsonValue& v, const QString& k) { number(v, k, t.daily_variable, errors); });
    field("incomes", [&](const QJsonValue& v, const QString& k) { readList(v, k, t.incomes, errors, readEvent); });
    // scenarios is an object keyed by scenario name; the loop stops at the first bad scenario, and
    // only scenarios read whole are inserted.
    field("scenarios", [&](const QJsonValue& v, const QString& k) {
        if (!v.isObject()) {
            errors.fail(k, QStringLiteral("should be an object"));
            return;
        }
        const QJsonObject plans = v.toObject();
        for (auto it = plans.begin(); it != plans.end() && errors.ok(); ++it) {
            Scenario s;
            if (readScenario(it.value(), at(k, it.key()), s, errors))
                t.scenarios.insert(it.key(), s);
        }
    });
    field("milestones",
          [&](const QJsonValue& v, const QString& k) { readList(v, k, t.milestones, errors, readMilestone); });
    field("horizon_days", [&](const QJsonValue& v, const QString& k) { integer(v, k, t.horizon_days, errors); });
    // estimates is an object from names to numbers: {"a": 400} gives estimates["a"] = 400, while a
    // text value fails the read.
    field("estimates", [&](const QJsonValue& v, const QString& k) {
        if (!v.isObject()) {
            errors.fail(k, QStringLiteral("should be an object"));
            return;
        }
        const QJsonObject map = v.toObject();
        for (auto it = map.begin(); it != map.end() && errors.ok(); ++it) {
            double d = 0;
            if (number(it.value(), at(k, it.key()), d, errors))
                t.estimates.insert(it.key(), d);
        }
    });

    // Errors are collected while reading and turned into one message at the end.
    if (!errors.ok()) {
        if (error)
            *error = errors.message();
        return std::nullopt;
    }
    return t;
}

std::optional<TavConfig> TavConfig::fromJson(const QByteArray& bytes, QString* error)
{
    // A failed parse returns nothing here, with `error` passed on to parseObject; a parsed object
    // goes through the reader above.
    const auto top = parseObject(bytes, error);
    if (!top)
        return std::nullopt;
    return fromJson(QJsonValue(*top), error);
}

// Static, so a scenario map can be written without a whole TavConfig; a QMap yields the scenarios
// in key order.
QJsonObject TavConfig::scenariosToJson(const QMap<QString, Scenario>& scenarios)
{
    QJsonObject plans;
    for (auto it = scenarios.begin(); it != scenarios.end(); ++it) {
        QJsonArray events;
        for (const Event& e : it->events)
            events.append(eventJson(e));
        plans.insert(it.key(),
                     withUnknown(QJsonObject{{QStringLiteral("label"), it->label}, {QStringLiteral("events"), events}},
                                 it->extra));
    }
    return plans;
}

QJsonObject TavConfig::toJson() const
{
    // Every top-level key is written even when empty, and only these thirteen, since fromJson
    // keeps no other top-level key.
    QJsonArray cardsJson;
    for (const Card& c : cards)
        cardsJson.append(withUnknown(QJsonObject{{QStringLiteral("name"), c.name},
                                                 {QStringLiteral("autopay_day"), integerValue(c.autopay_day)},
                                                 {QStringLiteral("min_payment"), numberValue(c.min_payment)}},
                                     c.extra));
    QJsonArray watchJson;
    for (const Watch& w : watch)
        watchJson.append(withUnknown(QJsonObject{{QStringLiteral("account"), w.account},
                                                 {QStringLiteral("floor"), numberValue(w.floor)},
                                                 {QStringLiteral("label"), w.label}},
                                     w.extra));
    QJsonArray monthlyJson;
    for (const Bill& b : monthly)
        monthlyJson.append(withUnknown(QJsonArray{integerValue(b.day), numberValue(b.amount), b.label}, b.extra));
    QJsonArray incomesJson;
    for (const Event& e : incomes)
        incomesJson.append(eventJson(e));
    QJsonArray milestonesJson;
    for (const Milestone& m : milestones)
        milestonesJson.append(withUnknown(QJsonArray{m.date, m.emoji, m.label}, m.extra));
    QJsonObject estimatesJson;
    for (auto it = estimates.begin(); it != estimates.end(); ++it)
        estimatesJson.insert(it.key(), numberValue(it.value()));

    return QJsonObject{
        {QStringLiteral("title"), title},
        {QStringLiteral("checking_account"), checking_account},
        {QStringLiteral("spark_order"), textArray(spark_order)},
        {QStringLiteral("cards"), cardsJson},
        {QStringLiteral("watch"), watchJson},
        {QStringLiteral("monthly"), monthlyJson},
        {QStringLiteral("daily_subs"), numberValue(daily_subs)},
        {QStringLiteral("daily_variable"), numberValue(daily_variable)},
        {QStringLiteral("incomes"), incomesJson},
        {QStringLiteral("scenarios"), scenariosToJson(scenarios)},
        {QStringLiteral("milestones"), milestonesJson},
        {QStringLiteral("horizon_days"), integerValue(horizon_days)},
        {QStringLiteral("estimates"), estimatesJson},
    };
}

// Each record hash covers the values read and `extra`, and every record except Scenario also
// covers its id.
size_t qHash(const TavConfig::Card& c, size_t seed)
{
    return qHashMulti(seed, c.id, c.name, c.autopay_day, c.min_payment, c.extra);
}

size_t qHash(const TavConfig::Watch& w, size_t seed)
{
    return qHashMulti(seed, w.id, w.account, w.floor, w.label, w.extra);
}

size_t qHash(const TavConfig::Bill& b, size_t seed)
{
    return qHashMulti(seed, b.id, b.day, b.amount, b.label, b.extra);
}

size_t qHash(const TavConfig::Event& e, size_t seed)
{
    return qHashMulti(seed, e.id, e.date, e.amount, e.label, e.extra);
}

size_t qHash(const TavConfig::Scenario& s, size_t seed)
{
    // The events are hashed in order through qHashRange, using the Event overload above.
    return qHashMulti(seed, s.label, qHashRange(s.events.begin(), s.events.end()), s.extra);
}

size_t qHash(const TavConfig::Milestone& m, size_t seed)
{
    return qHashMulti(seed, m.id, m.date, m.emoji, m.label, m.extra);
}

namespace AccountNames {

// The file is one object from keys to texts; every value must be text, the commentKey entry
// included, and the first value that is not fails the whole read with its message.
std::optional<QMap<QString, QString>> fromJson(const QByteArray& bytes, QString* error)
{
    const auto top = parseObject(bytes, error);
    if (!top)
        return std::nullopt;
    const QJsonObject o = *top;
    Errors errors;
    QMap<QString, QString> names;
    for (auto it = o.begin(); it != o.end(); ++it) {
        QString name;
        if (!text(it.value(), it.key(), name, errors)) {
            if (error)
                *error = errors.message();
            return std::nullopt;
        }
        // The commentKey entry is checked but not kept, so toJson never writes it back.
        if (it.key() != commentKey)
            names.insert(it.key(), name);
    }
    return names;
}

// Writes the map as one flat object, each key to its name.
QJsonObject toJson(const QMap<QString, QString>& names)
{
    QJsonObject o;
    for (auto it = names.begin(); it != names.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

} // namespace AccountNames
