/*
 * Checks how ProjectCard turns a name into its slug id, how Color::fromHex reads colour text, what
 * a new card holds, how CardsFile::fromJson reads a cards document and how CardsFile::toJson
 * writes one that reads back equal. Each _data slot declares columns and adds named rows, and
 * QTest runs the slot of the same name without the suffix once per row, taking the values with
 * QFETCH by column name and type. The reading tests build their input from inline JSON text, so no
 * file on disk is involved.
 */
#include "model/CardsFile.h"
#include "model/Color.h"
#include "model/ProjectCard.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

class TstProjectCard : public QObject
{
    Q_OBJECT
private slots:
    void slug_data();
    void slug();
    void colorFromHex_data();
    void colorFromHex();
    void newCard();
    void cardWithOnlyAName();
    void fileReading_data();
    void fileReading();
    void stepsGroupsAndLinks();
    void writeHasEveryKeyAndRoundTrips();
};

void TstProjectCard::slug_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("slug");

    // Blanks at both ends and punctuation vanish, and the words between them are lowercased and
    // joined by one dash each: "  Summer , Trip!! " gives "summer-trip".
    QTest::newRow("blanks, comma and exclamation marks") << "  Summer , Trip!! "
                                                         << "summer-trip";
    QTest::newRow("three words") << "Kitchen Remodel Project"
                                 << "kitchen-remodel-project";
    // When nothing usable is left, as with only punctuation, only emoji or an empty name, the
    // expected slug falls back to "card".
    QTest::newRow("only punctuation") << "!?.,;"
                                      << "card";
    QTest::newRow("only emoji") << "🏖️🌴"
                                << "card";
    QTest::newRow("empty") << ""
                           << "card";
    // Letters of any script and digits are kept and lowercased rather than stripped, so accents,
    // Cyrillic words and number signs such as ½ and ² survive.
    QTest::newRow("accented letters and digits kept") << "Café 2026 Über"
                                                      << "café-2026-über";
    // Several dashes and blanks in a row yield a single dash: "a---b - c" gives "a-b-c".
    QTest::newRow("runs of dashes collapse") << "a---b - c"
                                             << "a-b-c";
    // An emoji touching two words acts as a separator and leaves one dash between them.
    QTest::newRow("emoji between words") << "Beach🏖️House"
                                         << "beach-house";
    QTest::newRow("non-latin letters") << "Отпуск в Риме"
                                       << "отпуск-в-риме";
    QTest::newRow("other numbers") << "Part ½ ²"
                                   << "part-½-²";
    // The combining acute accent U+0301 follows a plain e and has to stay attached to it, so the
    // expected slug keeps both code points.
    QTest::newRow("combining accent stays with its letter") << "Cafe\u0301 X"
                                                            << "cafe\u0301-x";
}

void TstProjectCard::slug()
{
    QFETCH(QString, name);
    QFETCH(QString, slug);
    QCOMPARE(ProjectCard::slug(name), slug);
}

void TstProjectCard::colorFromHex_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("red");
    QTest::addColumn<int>("green");
    QTest::addColumn<int>("blue");
    // When gray is true the row expects the fallback Color::gray(), and its red, green and blue
    // columns are ignored.
    QTest::addColumn<bool>("gray");

    // Each pair of hex digits is one channel: dd is 221, 6a is 106 and 52 is 82.
    QTest::newRow("with hash") << "#dd6a52" << 221 << 106 << 82 << false;
    QTest::newRow("without hash") << "dd6a52" << 221 << 106 << 82 << false;
    QTest::newRow("blanks and tabs around") << " \t#dd6a52\t " << 221 << 106 << 82 << false;
    QTest::newRow("capitals") << "#DD6A52" << 221 << 106 << 82 << false;
    // Any length other than six after one leading hash is taken off falls back to gray; "##dd6a52"
    // still has a hash and seven characters left.
    QTest::newRow("five characters") << "#dd6a5" << 0 << 0 << 0 << true;
    QTest::newRow("seven characters") << "#dd6a521" << 0 << 0 << 0 << true;
    QTest::newRow("two hashes") << "##dd6a52" << 0 << 0 << 0 << true;
    QTest::newRow("empty") << "" << 0 << 0 << 0 << true;
    // Six characters pass the length check even when not all are hex; the expected value is what
    // the text reads as one base-16 number, split into bytes: "12345g" reads 0x12345, giving 1, 35
    // and 69, "0x1234" reads 0x1234, giving 0, 18 and 52, and "zzzzzz" reads zero.
    QTest::newRow("six non-hex characters") << "#zzzzzz" << 0 << 0 << 0 << false;
    QTest::newRow("five hex digits then a letter") << "12345g" << 1 << 35 << 69 << false;
    QTest::newRow("0x prefix inside the six") << "0x1234" << 0 << 18 << 52 << false;
    // Only blanks and tabs are trimmed, so the trailing line break leaves seven characters after
    // the hash and the row expects gray.
    QTest::newRow("line break is not trimmed") << "#dd6a52\n" << 0 << 0 << 0 << true;
    QTest::newRow("white") << "#ffffff" << 255 << 255 << 255 << false;
}

void TstProjectCard::colorFromHex()
{
    QFETCH(QString, text);
    QFETCH(int, red);
    QFETCH(int, green);
    QFETCH(int, blue);
    QFETCH(bool, gray);
    const Color c = Color::fromHex(text);
    if (gray) {
        QCOMPARE(c, Color::gray());
        return;
    }
    QCOMPARE(c.red255(), red);
    QCOMPARE(c.green255(), green);
    QCOMPARE(c.blue255(), blue);
    // Every colour read from hex text is fully opaque.
    QCOMPARE(c.alpha, 1.0);
}

void TstProjectCard::newCard()
{
    const ProjectCard c(QStringLiteral("Beach House"), QStringLiteral("🏖️"), QString());
    // The id is the slug of the name; the empty third argument is the colour.
    QCOMPARE(c.id, QStringLiteral("beach-house"));
    QCOMPARE(c.emoji, QStringLiteral("🏖️"));
    QCOMPARE(c.color, QString()); // filled by the store when the card is added
    // A new card's defaults: stack "category", shape "running", budget zero, and no dates, steps
    // or match words.
    QCOMPARE(c.stack, QStringLiteral("category"));
    QCOMPARE(c.shape, QStringLiteral("running"));
    QCOMPARE(c.budget, 0.0);
    QVERIFY(c.created.isEmpty() && c.updated.isEmpty() && c.todo.isEmpty() && c.match.isEmpty());
    // The palette holds eight colour strings; the entry at index 1 is pinned to a fixed value.
    QCOMPARE(ProjectCard::palette().size(), size_t(8));
    QCOMPARE(ProjectCard::palette()[1], QStringLiteral("#5cae83"));
}

void TstProjectCard::cardWithOnlyAName()
{
    const auto file = CardsFile::fromJson(R"({"cards": [{"name": "Kitchen Remodel Project"}]})");
    QVERIFY(file);
    QCOMPARE(file->cards.size(), 1);
    const ProjectCard& c = file->cards[0];
    QCOMPARE(c.id, QStringLiteral("kitchen-remodel-project"));
    // Unlike a constructed card, a card read with only a name gets a colour filled in, here
    // #dd6a52.
    QCOMPARE(c.color, QStringLiteral("#dd6a52"));
    QCOMPARE(c.stack, QStringLiteral("category"));
    QCOMPARE(c.shape, QStringLiteral("running"));
    QCOMPARE(c.budget, 0.0);
}

void TstProjectCard::fileReading_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("readable");
    // readable false means fromJson gives no file and writes an error; ids lists the ids of the
    // cards kept, in file order.
    QTest::addColumn<QStringList>("ids");

    QTest::newRow("empty object") << QByteArray("{}") << true << QStringList{};
    QTest::newRow("nulls take defaults") << QByteArray(R"({"cards": null, "tags": null, "untags": null})") << true
                                         << QStringList{};
    // A card whose name is missing or empty is dropped without making the file unreadable,
    // whatever else it holds.
    QTest::newRow("card without a name is dropped")
        << QByteArray(R"({"cards": [{"id": "x", "budget": 5}, {"name": ""}, {"name": "Keep"}]})") << true
        << QStringList{"keep"};
    // An id given as an empty string stays empty, while a null id falls back to the slug of the
    // name, "A b" giving "a-b".
    QTest::newRow("empty id stays empty")
        << QByteArray(R"({"cards": [{"name": "A", "id": ""}]})") << true << QStringList{""};
    QTest::newRow("null id is the slug") << QByteArray(R"({"cards": [{"name": "A b", "id": null}]})") << true
                                         << QStringList{"a-b"};
    // A value of the wrong type fails the whole file, even on a card that would be dropped for
    // having no name.
    QTest::newRow("budget as text") << QByteArray(R"({"cards": [{"name": "A", "budget": "100"}]})") << false
                                    << QStringList{};
    QTest::newRow("wrong type on a nameless card still fails")
        << QByteArray(R"({"cards": [{"budget": "100"}]})") << false << QStringList{};
    QTest::newRow("match holding a number")
        << QByteArray(R"({"cards": [{"name": "A", "match": ["x", 2]}]})") << false << QStringList{};
    QTest::newRow("step object with numeric text")
        << QByteArray(R"({"cards": [{"name": "A", "todo": [{"text": 5}]}]})") << false << QStringList{};
    QTest::newRow("group that is not an object")
        << QByteArray(R"({"cards": [{"name": "A", "groups": ["x"]}]})") << false << QStringList{};
    QTest::newRow("tag list holding a number") << QByteArray(R"({"tags": {"row": [1]}})") << false << QStringList{};
    QTest::newRow("cards not a list") << QByteArray(R"({"cards": {}})") << false << QStringList{};
    QTest::newRow("top level a list") << QByteArray("[]") << false << QStringList{};
    QTest::newRow("unknown keys ignored")
        << QByteArray(R"({"version": 2, "cards": [{"name": "A", "pinned": true}]})") << true << QStringList{"a"};
    // Ids are not checked for duplicates: both cards with id "x" are kept in order.
    QTest::newRow("two cards with one id are both kept")
        << QByteArray(R"({"cards": [{"name": "A", "id": "x"}, {"name": "B", "id": "x"}]})") << true
        << QStringList{"x", "x"};
}

void TstProjectCard::fileReading()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, readable);
    QFETCH(QStringList, ids);
    QString error;
    const auto file = CardsFile::fromJson(json, &error);
    QCOMPARE(file.has_value(), readable);
    QCOMPARE(error.isEmpty(), readable);
    if (file) {
        QStringList got;
        for (const auto& c : file->cards)
            got << c.id;
        QCOMPARE(got, ids);
    }
}

void TstProjectCard::stepsGroupsAndLinks()
{
    const auto file = CardsFile::fromJson(R"({"cards": [{"name": "A",
        "todo": ["buy paint", 7, {"id": "S1", "text": "call"}, {}],
        "groups": [{"label": "", "match": ["x"]}, {"label": "Food", "match": ["deli"]}, {"label": "Bare"}],
        "links": [{"title": "Shop", "url": ""}, {"url": "https://example.org"}]}]})");
    QVERIFY(file);
    const ProjectCard& c = file->cards[0];
    QCOMPARE(c.todo.size(), 4);
    QCOMPARE(c.todo[0].text, QStringLiteral("buy paint"));
    // A step read without an id gets one made up: 36 characters in upper case, different for each
    // step.
    QCOMPARE(c.todo[0].id.size(), 36);
    QCOMPARE(c.todo[0].id, c.todo[0].id.toUpper());
    // A step given as a number, or as an object with no text, is kept with empty text.
    QCOMPARE(c.todo[1].text, QString());
    QCOMPARE(c.todo[2], (ProjectCard::PlanItem{"S1", "call"}));
    QCOMPARE(c.todo[3].text, QString());
    QVERIFY(c.todo[3].id != c.todo[0].id);
    // The group with an empty label is dropped, and the one without match words gets an empty
    // list.
    QCOMPARE(c.groups.size(), 2);
    QCOMPARE(c.groups[0], (ProjectCard::Group{"Food", {"deli"}}));
    QCOMPARE(c.groups[1].match, QStringList());
    // The link with an empty url is dropped; the other keeps an empty title, so identity(),
    // joining url and title with a bar, ends in the bar.
    QCOMPARE(c.links.size(), 1);
    QCOMPARE(c.links[0].title, QString());
    QCOMPARE(c.links[0].identity(), QStringLiteral("https://example.org|"));
}

void TstProjectCard::writeHasEveryKeyAndRoundTrips()
{
    ProjectCard c(QStringLiteral("Trip"), QStringLiteral("✈️"), QStringLiteral("#6b9bd2"));
    c.match = {QStringLiteral("airline")};
    c.budget = 1500.25;
    c.todo = {{QStringLiteral("T1"), QStringLiteral("book")}};
    c.groups = {{QStringLiteral("Air"), {QStringLiteral("airline")}}};
    c.links = {{QStringLiteral("Map"), QStringLiteral("https://example.org/map")}};
    CardsFile file{{c}, {{QStringLiteral("row1"), {QStringLiteral("trip")}}}, {}};

    const QJsonObject top = file.toJson();
    // QJsonObject keeps keys sorted, and all three top-level keys are written even though untags
    // is empty.
    QCOMPARE(top.keys(), (QStringList{"cards", "tags", "untags"}));
    // A card is written with 21 keys whether its fields are filled or left at their defaults, so
    // no key is skipped for being empty.
    QCOMPARE(top.value(u"cards").toArray().at(0).toObject().keys().size(), 21);
    QCOMPARE(ProjectCard().toJson().keys().size(), 21);

    // The written object goes through JSON text and back, and must give a file equal to the one
    // written.
    const auto back = CardsFile::fromJson(QJsonDocument(top).toJson());
    QVERIFY(back);
    QCOMPARE(*back, file);
}

QTEST_GUILESS_MAIN(TstProjectCard)
#include "tst_projectcard.moc"
