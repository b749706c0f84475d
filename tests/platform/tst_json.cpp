/*
 * Checks the Json helpers against small texts. Json::parse must accept exactly one complete value
 * with only white space around it, and its error text starts with a line and column.
 * Json::ObjectReader reads typed fields in turn and reports through ok() and error() whether any
 * of them failed. Strict readers refuse a missing, null or wrongly typed key, while the "Or"
 * readers return a default for a null or absent key. The map and list converters refuse the whole
 * container when any one element has the wrong type.
 */
#include "platform/Json.h"

#include <QtTest>

class TstJson : public QObject
{
    Q_OBJECT
private slots:
    // Each row pairs an input text with whether parse should return a value; the refused rows
    // cover trailing content, empty input, an unclosed object and a trailing comma.
    void parse_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("ok");
        QTest::newRow("object") << QByteArray("{\"a\": 1}") << true;
        QTest::newRow("list with white space around") << QByteArray("\n  [1, 2]\n\t ") << true;
        QTest::newRow("word after the value") << QByteArray("[1, 2] done") << false;
        QTest::newRow("second value after the first") << QByteArray("{} {}") << false;
        QTest::newRow("empty text") << QByteArray("") << false;
        QTest::newRow("unterminated object") << QByteArray("{\"a\": 1") << false;
        QTest::newRow("trailing comma") << QByteArray("[1, 2,]") << false;
    }
    void parse()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, ok);
        QCOMPARE(Json::parse(text).has_value(), ok);
    }

    void parseErrorNamesLineAndColumn()
    {
        QString error;
        QVERIFY(!Json::parse("{\n  \"title\": \"x\",\n  \"cards\": [1 2]\n}", &error));
        QVERIFY2(error.startsWith("line 3, column"), qPrintable(error));
    }

    // Every row is read with the same five calls, so a row is ok only if every strict field has
    // the right type; for example, "n":2.5 fails integer() even though all the other fields fit.
    void strictFields_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("ok");
        QTest::newRow("all present") << QByteArray(R"({"name":"A","n":2,"x":1.5,"on":true})") << true;
        QTest::newRow("required key missing") << QByteArray(R"({"n":2,"x":1.5,"on":true})") << false;
        QTest::newRow("required key null") << QByteArray(R"({"name":null,"n":2,"x":1.5,"on":true})") << false;
        QTest::newRow("integer with a fraction") << QByteArray(R"({"name":"A","n":2.5,"x":1.5,"on":true})") << false;
        QTest::newRow("integer written as text") << QByteArray(R"({"name":"A","n":"2","x":1.5,"on":true})") << false;
        QTest::newRow("number as text") << QByteArray(R"({"name":"A","n":2,"x":"1.5","on":true})") << false;
        QTest::newRow("boolean as number") << QByteArray(R"({"name":"A","n":2,"x":1.5,"on":1})") << false;
        QTest::newRow("optional null") << QByteArray(R"({"name":"A","n":2,"x":1.5,"on":true,"note":null})") << true;
        QTest::newRow("optional wrong type") << QByteArray(R"({"name":"A","n":2,"x":1.5,"on":true,"note":3})") << false;
        QTest::newRow("extra keys ignored") << QByteArray(R"({"name":"A","n":2,"x":1.5,"on":true,"zz":[]})") << true;
    }
    void strictFields()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, ok);
        // Each row here is valid JSON, so dereferencing the parse result is sound; the reader
        // keeps going after a failed field and ok() is checked only once at the end.
        Json::ObjectReader r(*Json::parse(text));
        r.text("name");
        r.integer("n");
        r.number("x");
        r.boolean("on");
        // optText accepts a null or absent key but refuses a non-text value such as 3.
        r.optText("note");
        QCOMPARE(r.ok(), ok);
    }

    void tolerantFieldsTakeDefaultsButRefuseWrongTypes()
    {
        // A null title counts as absent and yields the default, and the absent "cards" yields an
        // empty array; neither of these sets ok() to false.
        Json::ObjectReader r(*Json::parse(R"({"title":null,"horizon_days":90})"));
        QCOMPARE(r.textOr("title", "Where the money is"), QStringLiteral("Where the money is"));
        QCOMPARE(r.integerOr("horizon_days", 150), qint64(90));
        QCOMPARE(r.arrayOr("cards").size(), 0);
        QVERIFY(r.ok());
        Json::ObjectReader bad(*Json::parse(R"({"horizon_days":"soon"})"));
        // A wrongly typed value still yields the default 150, but it marks the reader failed and
        // the error names the key.
        QCOMPARE(bad.integerOr("horizon_days", 150), qint64(150));
        QVERIFY(!bad.ok());
        QVERIFY(bad.error().contains("horizon_days"));
    }

    void mapsAndListsCheckEveryElement()
    {
        QVERIFY(Json::toTextMap(*Json::parse(R"({"a":"x","b":"y"})")).has_value());
        // The one number among text values makes the whole map fail.
        QVERIFY(!Json::toTextMap(*Json::parse(R"({"a":"x","b":2})")).has_value());
        QVERIFY(!Json::toNumberMap(*Json::parse(R"({"a":"1"})")).has_value());
        QVERIFY(!Json::toTextList(*Json::parse(R"(["a",null])")).has_value());
        QCOMPARE(Json::toTextMapList(*Json::parse(R"([{"id":"1"},{"id":"2"}])"))->size(), 2);
        // toInteger accepts a double with no fraction (3.0 gives 3) and refuses 0.5.
        QCOMPARE(Json::toInteger(QJsonValue(3.0)), std::optional<qint64>(3));
        QVERIFY(!Json::toInteger(QJsonValue(0.5)).has_value());
    }

    void notAnObject()
    {
        // A top-level array is not an object, so the reader is not ok before any field is read.
        Json::ObjectReader r(*Json::parse("[1]"));
        QVERIFY(!r.ok());
    }
};

QTEST_GUILESS_MAIN(TstJson)
#include "tst_json.moc"
