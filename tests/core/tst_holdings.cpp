// The holdings records the holdings tool's replies are read into: strict, and written back with only what they hold.

#include "core/Holdings.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

// Checks that the holdings reply parsers reject a reply with a key missing or a number written as
// text, and that a Position writes back only the fields it holds.
class TstHoldings : public QObject
{
    Q_OBJECT
private slots:
    // Each row names the parser to use, the raw reply and whether a record should come out. The
    // rows mostly go in pairs: a full reply, then the same kind with one key dropped or mistyped.
    void strictReplies_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("present");
        QTest::newRow("listing")
            << "list"
            << QByteArray(
                   R"({"A":{"date":"2026-01-02","positions":[{"symbol":"X","description":"","shares":1,"cost":3}]}})")
            << true;
        // An empty description is accepted in the row above, but no description at all yields
        // nothing, so the key must be present even when it is blank.
        QTest::newRow("listing without description")
            << "list" << QByteArray(R"({"A":{"date":"2026-01-02","positions":[{"symbol":"X"}]}})") << false;
        // Shares given as the text "1" fail the parse, so numbers are not read out of strings.
        QTest::newRow("listing with a text number")
            << "list"
            << QByteArray(R"({"A":{"date":"2026-01-02","positions":[{"symbol":"X","description":"","shares":"1"}]}})")
            << false;
        // A null as_of still parses here, while the next row, which also lacks value, does not.
        QTest::newRow("held")
            << "held"
            << QByteArray(R"({"as_of":null,"positions":[{"account":"A","symbol":"X","description":"","value":2}]})")
            << true;
        QTest::newRow("held without value")
            << "held" << QByteArray(R"({"positions":[{"account":"A","symbol":"X","description":""}]})") << false;
        QTest::newRow("import")
            << "import"
            << QByteArray(
                   R"({"file":"f","as_of":"2026-01-02","found_date":false,"accounts":[{"key":"k","suggested":"","account":"","positions":1,"total":2.5}]})")
            << true;
        // found_date is needed even when the account list is empty.
        QTest::newRow("import without found_date")
            << "import" << QByteArray(R"({"file":"f","as_of":"2026-01-02","accounts":[]})") << false;
        // One account lacking its total is enough to reject the whole file.
        QTest::newRow("import account without total")
            << "import"
            << QByteArray(
                   R"({"file":"f","as_of":"x","found_date":true,"accounts":[{"key":"k","suggested":"","account":"","positions":1}]})")
            << false;
    }

    void strictReplies()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, json);
        QFETCH(bool, present);
        const QJsonValue v = QJsonDocument::fromJson(json).object();
        bool got = false;
        // Any kind other than list or held goes to the import parser, so a misspelled kind in a
        // row would test import.
        if (kind == "list")
            got = Holdings::accountsFromJson(v).has_value();
        else if (kind == "held")
            got = Holdings::heldFromJson(v).has_value();
        else
            got = Holdings::PositionsFile::fromJson(v).has_value();
        QCOMPARE(got, present);
    }

    // A bare Position writes its symbol and an empty description but no numeric key, so an unknown
    // number is left out rather than written as zero.
    void positionsWriteOnlyTheNumbersTheyHave()
    {
        Holdings::Position bare;
        bare.symbol = "VTI";
        QCOMPARE(bare.toJson(), (QJsonObject{{"symbol", "VTI"}, {"description", ""}}));
        const auto listed =
            Holdings::Position::fromJson(QJsonObject{{"symbol", "X"}, {"description", "d"}, {"cost", 12.5}});
        QVERIFY(listed);
        // A cost that was read in is written back.
        QCOMPARE(listed->toJson().value("cost").toDouble(), 12.5);
    }
};

QTEST_GUILESS_MAIN(TstHoldings)
#include "tst_holdings.moc"
