/*
 * Checks TavConfig::fromJson, toJson and keys, and AccountNames::fromJson, as a Qt Test case that
 * runs without a GUI. Table-driven rows pair a JSON text with whether it must be read. Other tests
 * check the defaults of an empty object, records written as arrays or objects, identities that are
 * fresh on each read and never written, a full write that reads back the same, error text, and how
 * negative zero is spelled. Reads are compared through the records' equality operator, which
 * includes identities, so identities must be matched before two reads of the same text compare
 * equal.
 */
#include "model/TavConfig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <cmath>

class TstTavConfig : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs each slot ending in _data first, then runs its namesake once per row it added.
    void readOutcome_data();
    void readOutcome();
    void emptyObjectGivesDefaults();
    void arrayRecords();
    void plansAndCards();
    void identitiesAreFreshAndNeverWritten();
    void writeHasAllKeysAndRoundTrips();
    void errorNamesTheBrokenValue();
    void negativeZeroSpellings_data();
    void negativeZeroSpellings();
    void accountNames_data();
    void accountNames();
};

// The rows show the reading rules. A null value takes its default, except a null min_payment,
// which fails. Text or a fraction where a whole number belongs fails. Unknown top-level keys are
// let through. A bill array needs at least three values and may carry more.
void TstTavConfig::readOutcome_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("readable");

    QTest::newRow("empty object") << QByteArray("{}") << true;
    QTest::newRow("null horizon takes its default") << QByteArray(R"({"horizon_days": null})") << true;
    QTest::newRow("horizon as text") << QByteArray(R"({"horizon_days": "150"})") << false;
    QTest::newRow("horizon with a fraction") << QByteArray(R"({"horizon_days": 150.5})") << false;
    QTest::newRow("title as number") << QByteArray(R"({"title": 3})") << false;
    QTest::newRow("daily amount as text") << QByteArray(R"({"daily_variable": "40"})") << false;
    QTest::newRow("unknown top-level key") << QByteArray(R"({"recurring_income": [["x", 1]], "zzz": {}})") << true;
    QTest::newRow("bill of three") << QByteArray(R"({"monthly": [[1, 1200.5, "Rent"]]})") << true;
    QTest::newRow("bill of two") << QByteArray(R"({"monthly": [[1, 1200.5]]})") << false;
    QTest::newRow("bill of four") << QByteArray(R"({"monthly": [[1, 1200.5, "Rent", "extra"]]})") << true;
    QTest::newRow("bill day not whole") << QByteArray(R"({"monthly": [[1.5, 10, "x"]]})") << false;
    QTest::newRow("bill as object") << QByteArray(R"({"monthly": [{"day": 1, "amount": 2, "label": "x"}]})") << false;
    QTest::newRow("income amount as text") << QByteArray(R"({"incomes": [["2026-01-01", "9", "Pay"]]})") << false;
    QTest::newRow("milestone of three texts")
        << QByteArray(R"({"milestones": [["2026-01-01", "🎉", "Party"]]})") << true;
    QTest::newRow("card missing min_payment")
        << QByteArray(R"({"cards": [{"name": "Visa", "autopay_day": 3}]})") << false;
    QTest::newRow("card with null min_payment")
        << QByteArray(R"({"cards": [{"name": "Visa", "autopay_day": 3, "min_payment": null}]})") << false;
    QTest::newRow("watch missing label") << QByteArray(R"({"watch": [{"account": "Savings", "floor": 500}]})") << false;
    QTest::newRow("plan missing events") << QByteArray(R"({"scenarios": {"A": {"label": "x"}}})") << false;
    QTest::newRow("plan with a short step")
        << QByteArray(R"({"scenarios": {"A": {"label": "x", "events": [["2026-01-01", 5]]}}})") << false;
    QTest::newRow("estimates value as text") << QByteArray(R"({"estimates": {"groceries": "x"}})") << false;
    QTest::newRow("spark order holding a number") << QByteArray(R"({"spark_order": ["a", 1]})") << false;
    QTest::newRow("top level is a list") << QByteArray("[]") << false;
    QTest::newRow("syntax error") << QByteArray(R"({"title": "x",})") << false;
    QTest::newRow("empty file") << QByteArray("") << false;
}

void TstTavConfig::readOutcome()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, readable);
    QString error;
    // The error text must be filled exactly when the read fails; the next two lines check both
    // directions.
    const auto tav = TavConfig::fromJson(json, &error);
    QCOMPARE(tav.has_value(), readable);
    QCOMPARE(error.isEmpty(), readable);
}

void TstTavConfig::emptyObjectGivesDefaults()
{
    // The error pointer is left out here, so fromJson must accept being called without one.
    const auto tav = TavConfig::fromJson(QByteArray("{}"));
    QVERIFY(tav);
    QCOMPARE(tav->title, QStringLiteral("Where the money is"));
    QCOMPARE(tav->checking_account, QStringLiteral("Checking"));
    QCOMPARE(tav->horizon_days, 150);
    QCOMPARE(tav->daily_subs, 0.0);
    QCOMPARE(tav->daily_variable, 0.0);
    QVERIFY(tav->spark_order.isEmpty() && tav->cards.isEmpty() && tav->watch.isEmpty() && tav->monthly.isEmpty());
    QVERIFY(tav->incomes.isEmpty() && tav->scenarios.isEmpty() && tav->milestones.isEmpty());
    QVERIFY(tav->estimates.isEmpty());
    // A record made in code has the same defaults, apart from nothing: the top level has no identity.
    QCOMPARE(*tav, TavConfig());
}

void TstTavConfig::arrayRecords()
{
    // The monthly bill has day, amount and label, then a text and an object beyond the third
    // value.
    const auto tav = TavConfig::fromJson(QByteArray(R"({
        "monthly": [[1, 1200.5, "Rent", "flat 2", {"due": "first"}]],
        "incomes": [["2026-02-01", 2500, "Pay"]],
        "milestones": [["2026-06-01", "🎉", "Trip"]]})"));
    QVERIFY(tav);
    QCOMPARE(tav->monthly.size(), 1);
    QCOMPARE(tav->monthly[0].day, 1);
    QCOMPARE(tav->monthly[0].amount, 1200.5);
    QCOMPARE(tav->monthly[0].label, QStringLiteral("Rent"));
    QCOMPARE(tav->incomes[0].date, QStringLiteral("2026-02-01"));
    QCOMPARE(tav->incomes[0].amount, 2500.0);
    QCOMPARE(tav->milestones[0].emoji, QStringLiteral("🎉"));

    // What follows the third value is not read, only carried: a write gives it back as it was.
    QCOMPARE(tav->monthly[0].extra, (QJsonArray{QStringLiteral("flat 2"), QJsonObject{{"due", "first"}}}));
    // The bill is written back as an array in the same order, with the carried values appended
    // after the label.
    const QJsonArray written = tav->toJson().value(u"monthly").toArray().at(0).toArray();
    QCOMPARE(written,
             (QJsonArray{1, 1200.5, QStringLiteral("Rent"), QStringLiteral("flat 2"), QJsonObject{{"due", "first"}}}));
    // The day comes back as a JSON double, since JSON has no integer type. Qt still prints the
    // whole value 1 without a fraction, as the next line checks.
    QVERIFY(written.at(0).isDouble());
    QCOMPARE(QJsonDocument(QJsonObject{{"d", written.at(0)}}).toJson(QJsonDocument::Compact), QByteArray(R"({"d":1})"));

    // A milestone built in code gets a default emoji rather than an empty one.
    QCOMPARE(TavConfig::Milestone().emoji, QStringLiteral("📌"));
}

void TstTavConfig::plansAndCards()
{
    // Scenarios are an object keyed by plan name, each holding a label and an events array; cards
    // and watch are arrays of objects with named fields.
    const auto tav = TavConfig::fromJson(QByteArray(R"({
        "scenarios": {"A": {"label": "as things are", "events": []}},
        "cards": [{"name": "Visa", "autopay_day": 12, "min_payment": 35}],
        "watch": [{"account": "Savings", "floor": 1000, "label": "cushion"}]})"));
    QVERIFY(tav);
    QCOMPARE(tav->scenarios.size(), 1);
    QCOMPARE(tav->scenarios.value("A").label, QStringLiteral("as things are"));
    QVERIFY(tav->scenarios.value("A").events.isEmpty());
    QCOMPARE(tav->cards[0].name, QStringLiteral("Visa"));
    QCOMPARE(tav->cards[0].autopay_day, 12);
    QCOMPARE(tav->cards[0].min_payment, 35.0);
    QCOMPARE(tav->watch[0].floor, 1000.0);
}

void TstTavConfig::identitiesAreFreshAndNeverWritten()
{
    const QByteArray json = R"({"monthly": [[1, 5, "a"]], "incomes": [["2026-01-01", 1, "b"]],
        "cards": [{"name": "Visa", "autopay_day": 1, "min_payment": 0}],
        "watch": [{"account": "S", "floor": 0, "label": ""}], "milestones": [["2026-01-01", "x", "y"]],
        "scenarios": {"A": {"label": "p", "events": [["2026-01-02", -40, "step"]]}}})";
    // Reading the same bytes twice must give new identities each time, so the two reads differ
    // only by their ids.
    auto first = TavConfig::fromJson(json);
    auto second = TavConfig::fromJson(json);
    QVERIFY(first && second);
    QVERIFY(first->monthly[0].id != second->monthly[0].id);
    QVERIFY(first->incomes[0].id != second->incomes[0].id);
    QVERIFY(first->cards[0].id != second->cards[0].id);
    QVERIFY(first->scenarios["A"].events[0].id != second->scenarios["A"].events[0].id);
    QVERIFY(*first != *second);

    // Apart from the identities the two reads are the same.
    second->monthly[0].id = first->monthly[0].id;
    second->incomes[0].id = first->incomes[0].id;
    second->cards[0].id = first->cards[0].id;
    second->watch[0].id = first->watch[0].id;
    second->milestones[0].id = first->milestones[0].id;
    second->scenarios["A"].events[0].id = first->scenarios["A"].events[0].id;
    QCOMPARE(*first, *second);

    // Neither an identity's text nor an "id" key may reach the written JSON.
    const QByteArray written = QJsonDocument(first->toJson()).toJson();
    QVERIFY(!written.contains(first->cards[0].id.toString(QUuid::WithoutBraces).toLatin1()));
    QVERIFY(!written.contains("\"id\""));
}

void TstTavConfig::writeHasAllKeysAndRoundTrips()
{
    TavConfig tav;
    tav.title = QStringLiteral("Plan");
    tav.spark_order = {QStringLiteral("Checking")};
    // The bill is built from id, day, amount and label, in that order.
    tav.monthly.append({QUuid::createUuid(), 3, 12.25, QStringLiteral("Phone")});
    // The plan is built from its label and its event list; each event holds id, date, amount and
    // label.
    tav.scenarios.insert(QStringLiteral("B"),
                         {QStringLiteral("move"), {{QUuid::createUuid(), "2026-05-01", -900, "van"}}});
    tav.estimates.insert(QStringLiteral("food"), 410.5);
    tav.horizon_days = 90;

    // A default record is written with all 13 keys, empty lists and maps included, and every name
    // from keys() must be among them.
    const QJsonObject o = TavConfig().toJson();
    QCOMPARE(o.keys().size(), 13);
    for (const QString& key : TavConfig::keys())
        QVERIFY2(o.contains(key), qPrintable(key));

    // The round trip goes through bytes and compares the written JSON rather than the records,
    // because the read gives the records new ids.
    auto back = TavConfig::fromJson(QJsonDocument(tav.toJson()).toJson());
    QVERIFY(back);
    QCOMPARE(back->toJson(), tav.toJson());
}

void TstTavConfig::errorNamesTheBrokenValue()
{
    QString error;
    // The message must give the path of the missing field: the array name, the index and the key.
    QVERIFY(!TavConfig::fromJson(QByteArray(R"({"cards": [{"name": "Visa", "autopay_day": 3}]})"), &error));
    QVERIFY2(error.contains("cards[0].min_payment"), qPrintable(error));
    // The comma after "x" is missing, so the parser stops where "horizon_days" starts, on the
    // third line of the text.
    QVERIFY(!TavConfig::fromJson(QByteArray("{\n  \"title\": \"x\"\n  \"horizon_days\": 3\n}"), &error));
    QVERIFY2(error.contains("line 3"), qPrintable(error));
}

// Every way JSON spells a negative zero reads as one; other numbers and texts holding "-0" read as they are.
void TstTavConfig::negativeZeroSpellings_data()
{
    // Each row builds a single plan step whose amount and label are put into the JSON text as
    // written.
    QTest::addColumn<QByteArray>("amount"); // the step's amount as written in the file
    QTest::addColumn<QString>("label");     // its label as written
    QTest::addColumn<bool>("readable");
    QTest::addColumn<double>("value");
    // The sign bit expected of the amount read.
    QTest::addColumn<bool>("negative");
    // The expected value 0.0 is compared with QCOMPARE, which treats 0.0 and -0.0 as equal, so the
    // sign is checked on its own.
    QTest::newRow("-0") << QByteArray("-0") << "\"x\"" << true << 0.0 << true;
    QTest::newRow("-0.0") << QByteArray("-0.0") << "\"x\"" << true << 0.0 << true;
    QTest::newRow("-0.000e+3") << QByteArray("-0.000e+3") << "\"x\"" << true << 0.0 << true;
    QTest::newRow("-0E-2") << QByteArray("-0E-2") << "\"x\"" << true << 0.0 << true;
    QTest::newRow("0: money in") << QByteArray("0") << "\"x\"" << true << 0.0 << false;
    QTest::newRow("-0.5") << QByteArray("-0.5") << "\"x\"" << true << -0.5 << true;
    QTest::newRow("-0.05e1") << QByteArray("-0.05e1") << "\"x\"" << true << -0.5 << true;
    // JSON forbids leading zeros, so the whole text fails to parse.
    QTest::newRow("-01 is no number") << QByteArray("-01") << "\"x\"" << false << 0.0 << false;
    // The label holds an escaped quote, an escaped backslash and "-0" inside a string; it must
    // come through as text while the amount -0.0 stays negative.
    QTest::newRow("-0 inside a label stays text")
        << QByteArray("-0.0") << R"("a \" -0 \\ -0.0")" << true << 0.0 << true;
    // An unquoted -0 where the label belongs is a number, so the read must fail.
    QTest::newRow("a negative zero where a text belongs") << QByteArray("-0") << "-0" << false << 0.0 << false;
}

void TstTavConfig::negativeZeroSpellings()
{
    QFETCH(QByteArray, amount);
    QFETCH(QString, label);
    QFETCH(bool, readable);
    QFETCH(double, value);
    QFETCH(bool, negative);
    // The text is one plan "A" with one event array: date, amount, label.
    const QByteArray json =
        R"({"scenarios": {"A": {"label": "p", "events": [["2026-06-01", )" + amount + ", " + label.toUtf8() + "]]}}}";
    QString error;
    const auto tav = TavConfig::fromJson(json, &error);
    QCOMPARE(tav.has_value(), readable);
    // A failed read has no step to inspect, so the row ends here.
    if (!readable)
        return;
    // value(0) gives a default Event when the list is empty, so a missing step fails a compare
    // instead of reading out of range.
    const TavConfig::Event step = tav->scenarios["A"].events.value(0);
    QCOMPARE(step.amount, value);
    // signbit tells -0.0 from 0.0, which the compare above cannot.
    QCOMPARE(std::signbit(step.amount), negative);
    // The label read must contain no NUL character.
    QVERIFY(!step.label.contains(QChar(0)));
}

void TstTavConfig::accountNames_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QStringList>("ids");

    // The "_comment" key holds text, yet it is not counted as an account id.
    QTest::newRow("comment is not an account")
        << QByteArray(R"({"_comment": "feed id -> name", "ACT-1": "Checking"})") << true << QStringList{"ACT-1"};
    // One value that is not text makes the whole read fail.
    QTest::newRow("a number among the names")
        << QByteArray(R"({"ACT-1": "Checking", "ACT-2": 5})") << false << QStringList{};
    QTest::newRow("not an object") << QByteArray(R"(["Checking"])") << false << QStringList{};
    QTest::newRow("broken JSON") << QByteArray(R"({"ACT-1": )") << false << QStringList{};
}

void TstTavConfig::accountNames()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, readable);
    QFETCH(QStringList, ids);
    // The keys of the result are the account ids from the file.
    const auto names = AccountNames::fromJson(json);
    QCOMPARE(names.has_value(), readable);
    if (names)
        QCOMPARE(names->keys(), ids);
}

// The macro supplies main with a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TstTavConfig)
#include "tst_tavconfig.moc"
