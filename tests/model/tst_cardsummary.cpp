/*
 * Checks that CardSummary::fromJson accepts a JSON array of card summaries only when every element
 * has the expected keys and value types, and returns no value otherwise. It also checks that
 * readFile turns a missing or broken file into an empty list. The helper builds one complete
 * element, and each data row copies it and changes a single key. reading then compares whether a
 * result exists and how large it is, fullElement checks the field mapping, and fileOnDisk goes
 * through a real file.
 */
#include "model/CardSummary.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Every key is filled in, so a row that changes one key tests only that key.
QJsonObject element(const QString& id)
{
    return QJsonObject{
        {"id", id},
        {"name", "Trip"},
        {"emoji", "✈️"},
        {"color", "#6b9bd2"},
        {"note", ""},
        {"budget", 1500},
        {"since", "2026-01-01"},
        {"until", ""},
        {"rows", 12},
        {"hand", 2},
        {"provisional", 1},
        {"out", 820.5},
        {"in", 20},
        {"net", -800.5},
        {"transfers", 0},
        {"first", "2026-01-03"},
        {"last", "2026-02-11"},
        {"last_row", QJsonObject{{"date", "2026-02-11"}, {"payee", "Airline"}, {"amount", -320.25}}},
        {"top_payees", QJsonArray{QJsonObject{{"name", "Airline"}, {"out", 640.5}}}},
        {"months", QJsonArray{QJsonObject{{"month", "2026-01"}, {"out", 500}, {"in", 20}}}},
        {"page", "cards/trip.html"},
    };
}

QByteArray bytesOf(const QJsonArray& array)
{
    return QJsonDocument(array).toJson();
}

} // namespace

class TstCardSummary : public QObject
{
    Q_OBJECT
private slots:
    void reading_data();
    void reading();
    void fullElement();
    void fileOnDisk();
};

void TstCardSummary::reading_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("count"); // -1: unreadable

    QJsonObject noPage = element("b");
    noPage.remove("page");
    QJsonObject rowsAsText = element("b");
    rowsAsText["rows"] = "12";
    QJsonObject noLastRow = element("a");
    noLastRow.remove("last_row");
    QJsonObject nullLastRow = element("a");
    nullLastRow["last_row"] = QJsonValue::Null;
    QJsonObject extra = element("a");
    extra["sparkline"] = QJsonArray{1, 2};
    QJsonObject badPayee = element("a");
    badPayee["top_payees"] = QJsonArray{QJsonObject{{"name", "x"}}};
    QJsonObject badLastRow = element("a");
    badLastRow["last_row"] = QJsonObject{{"date", "2026-01-01"}, {"payee", "x"}};
    QJsonObject nullMonths = element("a");
    nullMonths["months"] = QJsonValue::Null;

    QTest::newRow("empty list") << QByteArray("[]") << 0;
    // The first element is valid, so this shows that one bad element fails the whole read instead
    // of being dropped.
    QTest::newRow("one element without page empties the list") << bytesOf({element("a"), noPage}) << -1;
    // The text "12" is rejected, so rows must be a JSON number, not just something that converts
    // to one.
    QTest::newRow("rows as text empties the list") << bytesOf({element("a"), rowsAsText}) << -1;
    QTest::newRow("no last row") << bytesOf({noLastRow}) << 1;
    QTest::newRow("null last row") << bytesOf({nullLastRow}) << 1;
    QTest::newRow("last row missing its amount") << bytesOf({badLastRow}) << -1;
    QTest::newRow("payee missing its amount") << bytesOf({badPayee}) << -1;
    // Unlike last_row, which may be absent or null, months set to null is rejected.
    QTest::newRow("months null") << bytesOf({nullMonths}) << -1;
    QTest::newRow("extra keys") << bytesOf({extra}) << 1;
    // Duplicate ids are not merged.
    QTest::newRow("two elements with one id both stay") << bytesOf({element("a"), element("a")}) << 2;
    QTest::newRow("an object, not a list") << QByteArray("{}") << -1;
    // Forty bytes end inside the first object, so the JSON cannot be parsed.
    QTest::newRow("cut off half way") << bytesOf({element("a")}).left(40) << -1;
}

void TstCardSummary::reading()
{
    QFETCH(QByteArray, json);
    QFETCH(int, count);
    const auto summaries = CardSummary::fromJson(json);
    // A count of -1 expects no value, and any count of 0 or more expects a list of exactly that
    // size.
    QCOMPARE(summaries.has_value(), count >= 0);
    if (summaries)
        QCOMPARE(summaries->size(), count);
}

void TstCardSummary::fullElement()
{
    QJsonObject noLastRow = element("b");
    noLastRow.remove("last_row");
    // The second element lacks last_row, so index 1 checks the empty optional.
    const auto list = CardSummary::fromJson(bytesOf({element("a"), noLastRow}));
    QVERIFY(list);
    const CardSummary& s = list->at(0);
    QCOMPARE(s.id, QStringLiteral("a"));
    QCOMPARE(s.rows, 12);
    QCOMPARE(s.hand, 2);
    QCOMPARE(s.provisional, 1);
    QCOMPARE(s.net, -800.5);
    QVERIFY(s.last_row);
    QCOMPARE(*s.last_row, (CardSummary::Row{"2026-02-11", "Airline", -320.25}));
    QCOMPARE(s.top_payees, (QList<CardSummary::Payee>{{"Airline", 640.5}}));
    QCOMPARE(s.months, (QList<CardSummary::Month>{{"2026-01", 500, 20}}));
    QCOMPARE(s.page, QStringLiteral("cards/trip.html"));
    QVERIFY(!list->at(1).last_row);
}

void TstCardSummary::fileOnDisk()
{
    QTemporaryDir dir;
    // The directory is new, so the file does not exist yet.
    const QString path = dir.filePath(CardSummary::fileName());
    QCOMPARE(CardSummary::readFile(path).size(), 0); // missing

    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytesOf({element("a")}));
    f.close();
    QCOMPARE(CardSummary::readFile(path).size(), 1);

    // Truncate discards the earlier valid array, so the next result comes only from the cut-off
    // text.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[{\"id\": ");
    f.close();
    // A parse failure gives the same empty list as a missing file.
    QCOMPARE(CardSummary::readFile(path).size(), 0);
}

QTEST_GUILESS_MAIN(TstCardSummary)
#include "tst_cardsummary.moc"
