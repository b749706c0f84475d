/*
 * Table-driven test of the three-way mergeCards. Each row gives a base file, the file now on disk,
 * this writer's file, and the cards, tags and untags expected after the merge. Rows are written in
 * the compact text described below, and the result is turned back into that text, so each row
 * reads as a small before-and-after picture.
 */
#include "model/CardsFile.h"

#include <QtTest>

// Cards are written "id:version" (the version is the card's name, so a changed card has another one); tag maps
// "row=a,b;row2=c".
namespace {

// For 'r=a,b;s=c', section 0 of each entry gives the key and sections 1 onward give the ids. Empty
// entries and empty ids are skipped, but 'r=' still yields key r with an empty list.
CardTags tagsFrom(const QString& text)
{
    CardTags tags;
    for (const QString& entry : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString key = entry.section(QLatin1Char('='), 0, 0);
        tags.insert(key, entry.section(QLatin1Char('='), 1).split(QLatin1Char(','), Qt::SkipEmptyParts));
    }
    return tags;
}

// Joins in the map's iteration order. Empty lists print as 'r=', which is why merge() strips them
// with withoutEmptyLists first.
QString tagsText(const CardTags& tags)
{
    QStringList entries;
    for (auto it = tags.begin(); it != tags.end(); ++it)
        entries << it.key() + QLatin1Char('=') + it.value().join(QLatin1Char(','));
    return entries.join(QLatin1Char(';'));
}

// Every card gets the same colour, so the sides differ only in id and name.
CardsFile fileFrom(const QStringList& cards, const QString& tags = {}, const QString& untags = {})
{
    CardsFile f;
    for (const QString& c : cards) {
        // section(':', 1) takes everything after the first colon as the name. The id is then set
        // to the part before it.
        ProjectCard card(c.section(QLatin1Char(':'), 1), QString(), QStringLiteral("#dd6a52"));
        card.id = c.section(QLatin1Char(':'), 0, 0);
        f.cards << card;
    }
    f.tags = tagsFrom(tags);
    f.untags = tagsFrom(untags);
    return f;
}

// Gives the merged cards back in order, so a row checks both order and which side's version
// survived.
QStringList cardsText(const CardsFile& f)
{
    QStringList out;
    for (const auto& c : f.cards)
        out << c.id + QLatin1Char(':') + c.name;
    return out;
}

} // namespace

class TstCardsMerge : public QObject
{
    Q_OBJECT
private slots:
    void merge_data();
    void merge();
};

void TstCardsMerge::merge_data()
{
    QTest::addColumn<CardsFile>("base");
    QTest::addColumn<CardsFile>("disk");
    QTest::addColumn<CardsFile>("mine");
    QTest::addColumn<QStringList>("cards");
    QTest::addColumn<QString>("tags");
    QTest::addColumn<QString>("untags");

    QTest::newRow("nothing changed anywhere") << fileFrom({"a:1", "b:1"}, "r=a") << fileFrom({"a:1", "b:1"}, "r=a")
                                              << fileFrom({"a:1", "b:1"}, "r=a") << QStringList{"a:1", "b:1"} << "r=a"
                                              << "";
    QTest::newRow("other writer added a card, I edited another: theirs keeps its disk place")
        << fileFrom({"a:1", "b:1"}) << fileFrom({"a:1", "x:1", "b:1"}) << fileFrom({"a:1", "b:2"})
        << QStringList{"a:1", "x:1", "b:2"} << ""
        << "";
    QTest::newRow("both changed one card: mine wins")
        << fileFrom({"a:1"}) << fileFrom({"a:theirs"}) << fileFrom({"a:mine"}) << QStringList{"a:mine"} << ""
        << "";
    QTest::newRow("only they changed a card: theirs wins")
        << fileFrom({"a:1", "b:1"}) << fileFrom({"a:theirs", "b:1"}) << fileFrom({"a:1", "b:mine"})
        << QStringList{"a:theirs", "b:mine"} << ""
        << "";
    QTest::newRow("I removed a card they changed: stays removed, its id leaves the tags")
        << fileFrom({"a:1", "b:1"}, "r=a,b;s=b", "u=b") << fileFrom({"a:1", "b:theirs"}, "r=a,b;s=b", "u=b")
        << fileFrom({"a:1"}, "r=a,b;s=b", "u=b") << QStringList{"a:1"} << "r=a"
        << "";
    QTest::newRow("they removed a card I hold: written back after the disk's cards")
        << fileFrom({"a:1", "b:1", "c:1"}) << fileFrom({"a:1", "c:1"}) << fileFrom({"a:1", "b:1", "c:1"})
        << QStringList{"a:1", "c:1", "b:1"} << ""
        << "";
    QTest::newRow("new card here goes last")
        << fileFrom({"a:1"}) << fileFrom({"a:1"}) << fileFrom({"n:1", "a:1"}) << QStringList{"a:1", "n:1"} << ""
        << "";
    // The disk already holds n and n-2, so my new n skips both and becomes n-3, not n-2.
    QTest::newRow("both sides added the same id: both kept, mine under a free id")
        << fileFrom({}) << fileFrom({"n:theirs", "n-2:other"}) << fileFrom({"n:mine"})
        << QStringList{"n:theirs", "n-2:other", "n-3:mine"} << ""
        << "";
    QTest::newRow("both sides added the same card: one")
        << fileFrom({}) << fileFrom({"n:same"}) << fileFrom({"n:same"}) << QStringList{"n:same"} << ""
        << "";
    QTest::newRow("missing file on disk: everything mine comes back")
        << fileFrom({"a:1"}) << fileFrom({}) << fileFrom({"a:1", "b:1"}) << QStringList{"a:1", "b:1"} << ""
        << "";
    QTest::newRow("tags: I add B, they add C")
        << fileFrom({"a:1", "b:1", "c:1"}, "r=a") << fileFrom({"a:1", "b:1", "c:1"}, "r=a,c")
        << fileFrom({"a:1", "b:1", "c:1"}, "r=a,b") << QStringList{"a:1", "b:1", "c:1"} << "r=a,b,c"
        << "";
    QTest::newRow("tags: I take A away, they add C")
        << fileFrom({"a:1", "c:1"}, "r=a") << fileFrom({"a:1", "c:1"}, "r=a,c") << fileFrom({"a:1", "c:1"}, "r=")
        << QStringList{"a:1", "c:1"} << "r=c"
        << "";
    // My file has no key r at all. The merged r ends with no ids, and withoutEmptyLists drops the
    // key.
    QTest::newRow("tags: my last id of a row gone leaves no key")
        << fileFrom({"a:1"}, "r=a;s=a") << fileFrom({"a:1"}, "r=a;s=a") << fileFrom({"a:1"}, "s=a")
        << QStringList{"a:1"} << "s=a"
        << "";
    // My r equals the base, so the disk's entry is kept with its order z,a.
    QTest::newRow("tags I did not touch keep the disk's entry as it is")
        << fileFrom({"a:1"}, "r=a") << fileFrom({"a:1"}, "r=z,a") << fileFrom({"a:1"}, "r=a") << QStringList{"a:1"}
        << "r=z,a"
        << "";
    QTest::newRow("untags merge on their own")
        << fileFrom({"a:1", "b:1"}, "", "u=a") << fileFrom({"a:1", "b:1"}, "t=b", "u=a")
        << fileFrom({"a:1", "b:1"}, "", "u=a,b;v=a") << QStringList{"a:1", "b:1"} << "t=b"
        << "u=a,b;v=a";
    // Cards that share an id are paired by position. Base's x:2 pairs with my x:2b, so my edit
    // wins, and the disk's y follows.
    QTest::newRow("two cards with one id on disk and here: paired in order, none lost or doubled")
        << fileFrom({"x:1", "x:2"}) << fileFrom({"x:1", "x:2", "y:1"}) << fileFrom({"x:1", "x:2b"})
        << QStringList{"x:1", "x:2b", "y:1"} << ""
        << "";
    QTest::newRow("a second card with one id added elsewhere is kept")
        << fileFrom({"x:1"}) << fileFrom({"x:1", "x:other"}) << fileFrom({"x:1"}) << QStringList{"x:1", "x:other"} << ""
        << "";
    QTest::newRow("duplicate ids in the base only")
        << fileFrom({"x:1", "x:1"}) << fileFrom({"x:1", "x:1"}) << fileFrom({"x:1"}) << QStringList{"x:1"} << ""
        << "";
}

void TstCardsMerge::merge()
{
    QFETCH(CardsFile, base);
    QFETCH(CardsFile, disk);
    QFETCH(CardsFile, mine);
    QFETCH(QStringList, cards);
    QFETCH(QString, tags);
    QFETCH(QString, untags);

    // Empty lists are removed before comparing, so a list that merges down to nothing counts as
    // absent.
    const CardsFile merged = mergeCards(base, disk, mine);
    QCOMPARE(cardsText(merged), cards);
    QCOMPARE(tagsText(withoutEmptyLists(merged.tags)), tags);
    QCOMPARE(tagsText(withoutEmptyLists(merged.untags)), untags);
}

QTEST_GUILESS_MAIN(TstCardsMerge)
#include "tst_cardsmerge.moc"
