/*
 * Tests CardsStore against a real temporary data folder. Each test writes cards.json (and
 * sometimes notes.json) by hand, builds a store over the folder, and checks both what the store
 * holds and what ends up on disk. Another writer's changes come from rewriting the file between
 * the store's load and its save, or from a LockingTool child that holds the folder's lock.
 * WriteFailure makes a save fail inside a block. init gives every test a fresh folder, and every
 * store shares one fixed clock, so created and updated stamps can be compared as text.
 */
#include "model/CardsStore.h"
#include "model/ClashBackup.h"

#include "platform/Notifications.h"
#include "support/ModelTestFiles.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <functional>

namespace {

// Both tags and untags name the cards, so tests can see ids leave them. Several tests compare
// against these exact bytes to prove the file was not rewritten.
const QByteArray twoCards = R"({"cards": [{"id": "trip", "name": "Trip"}, {"id": "home", "name": "Home"}],
    "tags": {"r1": ["trip"]}, "untags": {"r2": ["home", "trip"]}})";

// A missing or unparsable file gives an empty object: readBytes returns nothing and fromJson gives
// a null document.
QJsonObject jsonOf(const QString& path)
{
    return QJsonDocument::fromJson(readBytes(path)).object();
}

QStringList idsOf(const CardList& cards)
{
    QStringList ids;
    for (const auto& c : cards)
        ids << c.id;
    return ids;
}

// Returns the same instant on every call. Its milliseconds do not appear in the stamps the tests
// expect, which end in whole seconds and Z.
QDateTime fixedNow()
{
    return QDateTime(QDate(2026, 3, 1), QTime(14, 5, 9, 250), Qt::UTC);
}

// One summary as written to cards-summary.json. tagRedrawsOnceAndPostsTheNotice checks its rows
// value of 3.
const char* summaryJson = R"([{"id": "trip", "name": "Trip", "emoji": "", "color": "#dd6a52", "note": "",
    "budget": 0, "since": "", "until": "", "rows": 3, "hand": 1, "provisional": 0, "out": 10, "in": 0,
    "net": -10, "transfers": 0, "first": "2026-01-01", "last": "2026-01-03", "top_payees": [], "months": [],
    "page": "cards/trip.html"}])";

} // namespace

class TstCardsStore : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void missingFileIsAnEmptyBoard();
    void saveMergesWithAnotherWriter();
    void saveKeepsABackup();
    void saveWaitsForAToolThatHoldsTheLock();
    void saveThatCannotGetTheLockWritesNothing();
    void oneCardMergesFieldByField_data();
    void oneCardMergesFieldByField();
    void editsMadeWhileBrokenAreSavedOnceMended();
    void addGivesFreeIdsColoursAndStamps();
    void addAvoidsIdsAnotherWriterSaved();
    void removeTakesTheIdOutOfTags();
    void touchStampsTheFirstCard();
    void unreadableFileIsNeverReplaced_data();
    void unreadableFileIsNeverReplaced();
    void brokenOnDiskAfterLoadIsNotReplaced();
    void failedWriteLeavesOldFileWhole_data();
    void failedWriteLeavesOldFileWhole();
    void cardOption_data();
    void cardOption();
    void tag_data();
    void tag();
    void tagRedrawsOnceAndPostsTheNotice();
    void notesImport();
    void notesStayWhenTheirSaveFails();
    void notesWaitForAReadableBoard();
    void duplicateIdsNeverCrash();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const char* name) const { return m_dir->filePath(QString::fromLatin1(name)); }
    // The store reads the folder as it is built, so the tests inspect cards and errors right after
    // this. Redraw defaults to an empty callback.
    std::unique_ptr<CardsStore> makeStore(CardsStore::Redraw redraw = {})
    {
        return std::make_unique<CardsStore>(m_dir->path(), std::move(redraw), fixedNow);
    }
};

void TstCardsStore::init()
{
    // A fresh folder for every test, so no test sees another's files. Replacing the pointer
    // removes the previous folder.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TstCardsStore::missingFileIsAnEmptyBoard()
{
    auto store = makeStore();
    QVERIFY(store->cards().isEmpty());
    QVERIFY(store->error().isEmpty());
    QVERIFY(!store->readOnly());
    QVERIFY(store->summaries().isEmpty());

    // After add and save, the file exists with mode 0600 and exactly the three top-level keys,
    // even though no tags were ever set.
    store->add(ProjectCard(QStringLiteral("First"), QString(), QString()));
    store->save();
    QVERIFY(store->error().isEmpty());
    QCOMPARE(fileMode(path("cards.json")), 0600);
    QVERIFY(!QFileInfo::exists(path("cards.json.bak"))); // nothing to back up yet
    QCOMPARE(jsonOf(path("cards.json")).keys(), (QStringList{"cards", "tags", "untags"}));
}

void TstCardsStore::saveMergesWithAnotherWriter()
{
    writeBytes(path("cards.json"), twoCards);
    auto store = makeStore();
    QCOMPARE(idsOf(store->cards()), (QStringList{"trip", "home"}));

    // Another writer adds a card between the trip and the home card.
    writeBytes(path("cards.json"), R"({"cards": [{"id": "trip", "name": "Trip"}, {"id": "bike", "name": "Bike"},
        {"id": "home", "name": "Home"}], "tags": {"r1": ["trip"]}, "untags": {"r2": ["home", "trip"]}})");

    // The store still holds the two-card board it loaded, and the edit is made against that while
    // the disk has three cards.
    ProjectCard home = *store->card("home");
    home.note = QStringLiteral("edited here");
    store->setCard(store->indexOf("home"), home);
    store->save();
    QVERIFY(store->error().isEmpty());
    QCOMPARE(idsOf(store->cards()), (QStringList{"trip", "bike", "home"}));
    QCOMPARE(store->card("home")->note, QStringLiteral("edited here"));
    // After a save, the store's snapshot and its cards are the same list.
    QCOMPARE(store->snapshot().cards, store->cards());
    const QJsonArray written = jsonOf(path("cards.json")).value("cards").toArray();
    QCOMPARE(written.size(), 3);
    QCOMPARE(written.at(1).toObject().value("id").toString(), QStringLiteral("bike"));
}

void TstCardsStore::saveKeepsABackup()
{
    writeBytes(path("cards.json"), twoCards);
    auto store = makeStore();
    store->touch("trip");
    store->save();
    // The backup holds the bytes the save replaced. The first save backs up twoCards, and the
    // second backs up the first save's output.
    QCOMPARE(readBytes(path("cards.json.bak")), twoCards);
    QCOMPARE(fileMode(path("cards.json.bak")), 0600);
    QCOMPARE(fileMode(path("cards.json")), 0600);

    const QByteArray first = readBytes(path("cards.json"));
    store->touch("home");
    store->save();
    QCOMPARE(readBytes(path("cards.json.bak")), first);

    // Pretty-printed with every key and sorted keys.
    const QByteArray text = readBytes(path("cards.json"));
    // 'accounts' appears before 'budget', so each card is written with keys the input never had,
    // in sorted order.
    QVERIFY(text.indexOf("\"accounts\"") < text.indexOf("\"budget\""));
    QVERIFY(text.indexOf("\"cards\"") < text.indexOf("\"tags\""));
}

// The command-line tool adds a card under the data folder's lock while the board saves: the save waits for the lock,
// then merges over the file with the tool's card in it.
void TstCardsStore::saveWaitsForAToolThatHoldsTheLock()
{
    writeBytes(path("cards.json"), twoCards);
    auto store = makeStore();
    ProjectCard home = *store->card("home");
    home.note = QStringLiteral("edited here");
    store->setCard(store->indexOf("home"), home);
    const QByteArray toolsFile = R"({"cards": [{"id": "trip", "name": "Trip"}, {"id": "home", "name": "Home"},
        {"id": "bike", "name": "Bike"}], "tags": {"r1": ["trip"]}, "untags": {"r2": ["home", "trip"]}})";
    // The tool holds the lock for 1 second and, at 0.5 seconds, rewrites cards.json with bike
    // after home.
    LockingTool tool(m_dir->path(), 1.0, {path("cards.json"), toolsFile, 0.5});
    QVERIFY(tool.holds());
    QElapsedTimer waited;
    waited.start();
    store->save();
    // The lock was taken a little before the timer started, so the wait can be just under a
    // second. 800 ms leaves room for that.
    QVERIFY(waited.elapsed() >= 800);
    QVERIFY2(store->error().isEmpty(), qPrintable(store->error()));
    QVERIFY(tool.finished());
    QCOMPARE(idsOf(store->cards()), (QStringList{"trip", "home", "bike"}));
    const QJsonArray written = jsonOf(path("cards.json")).value("cards").toArray();
    QCOMPARE(written.size(), 3);
    QCOMPARE(written.at(1).toObject().value("note").toString(), QStringLiteral("edited here"));
    // The backup is the tool's file, the one this save replaced, not the board the store first
    // loaded.
    QCOMPARE(readBytes(path("cards.json.bak")), toolsFile);
}

// A lock that is not let go in time: the save says so in words, writes neither the file nor its backup, and keeps the
// edit for the next save.
void TstCardsStore::saveThatCannotGetTheLockWritesNothing()
{
    writeBytes(path("cards.json"), twoCards);
    auto store = makeStore();
    store->touch("trip");
    {
        // The save gives up while this 30-second hold lasts. Leaving the block kills the child and
        // frees the lock for the second save.
        LockingTool tool(m_dir->path(), 30);
        QVERIFY(tool.holds());
        store->save();
        QVERIFY(store->error().contains(QStringLiteral("busy with another change")));
        QCOMPARE(readBytes(path("cards.json")), twoCards);
        QVERIFY(!QFileInfo::exists(path("cards.json.bak")));
        QVERIFY(store->hasUnsavedEdits());
    }
    store->save();
    QVERIFY2(store->error().isEmpty(), qPrintable(store->error()));
    QVERIFY(!store->hasUnsavedEdits());
    QCOMPARE(readBytes(path("cards.json.bak")), twoCards);
}

namespace {

using CardEdit = std::function<void(ProjectCard&)>;

// The card both writers start from.
ProjectCard tripCard()
{
    // No id is set here, yet the tests find the card as 'trip' once the store has read the file.
    ProjectCard trip(QStringLiteral("Trip"), QString(), QStringLiteral("#dd6a52"));
    trip.match = {QStringLiteral("hotel"), QStringLiteral("train")};
    trip.budget = 900;
    trip.todo = {{QStringLiteral("S1"), QStringLiteral("book hotel")}, {QStringLiteral("S2"), QStringLiteral("pack")}};
    trip.links = {{QStringLiteral("Map"), QStringLiteral("https://example.org/map")}};
    trip.updated = QStringLiteral("2026-01-01T10:00:00Z");
    return trip;
}

// A whole file with these cards and empty tag maps, serialised as the store reads it.
QByteArray boardOf(const QList<ProjectCard>& cards)
{
    CardsFile file;
    file.cards = cards;
    return QJsonDocument(file.toJson()).toJson();
}

} // namespace

Q_DECLARE_METATYPE(CardEdit)

// Two writers change one card: every field either changed is kept, down to its steps, links and match words; only a
// field both changed is a clash, which this store's version wins and the store says. A card changed on one side and
// removed on the other is a clash too.
void TstCardsStore::oneCardMergesFieldByField_data()
{
    QTest::addColumn<CardEdit>("outside");  // nothing: the other writer removed the card
    QTest::addColumn<CardEdit>("here");     // nothing: removed here
    QTest::addColumn<CardEdit>("expected"); // nothing: the card is gone
    QTest::addColumn<QString>("clash");     // what the note names; empty: no clash

    // An empty std::function tests false, and it marks the side that removed the card.
    const CardEdit none;
    QTest::newRow("note here, budget outside")
        << CardEdit([](ProjectCard& c) { c.budget = 1200; }) << CardEdit([](ProjectCard& c) { c.note = "by train"; })
        << CardEdit([](ProjectCard& c) {
               c.budget = 1200;
               c.note = "by train";
           })
        << QString();
    QTest::newRow("note on both sides") << CardEdit([](ProjectCard& c) { c.note = "theirs"; })
                                        << CardEdit([](ProjectCard& c) { c.note = "mine"; })
                                        << CardEdit([](ProjectCard& c) { c.note = "mine"; })
                                        << QStringLiteral("the card “Trip” (note)");
    QTest::newRow("a step added on each side") << CardEdit([](ProjectCard& c) {
        c.todo.append(ProjectCard::PlanItem{"S3", "passport"});
    }) << CardEdit([](ProjectCard& c) {
        c.todo.append(ProjectCard::PlanItem{"S4", "insurance"});
    }) << CardEdit([](ProjectCard& c) {
        c.todo.append(ProjectCard::PlanItem{"S3", "passport"});
        c.todo.append(ProjectCard::PlanItem{"S4", "insurance"});
    }) << QString();
    QTest::newRow("a step done outside, another step renamed here")
        << CardEdit([](ProjectCard& c) { c.done.prepend(c.todo.takeFirst()); })
        << CardEdit([](ProjectCard& c) { c.todo[1].text = "pack light"; }) << CardEdit([](ProjectCard& c) {
               c.done.prepend(c.todo.takeFirst());
               c.todo[0].text = "pack light";
           })
        << QString();
    QTest::newRow("one step renamed on both sides")
        << CardEdit([](ProjectCard& c) { c.todo[0].text = "book hostel"; })
        << CardEdit([](ProjectCard& c) { c.todo[0].text = "book flat"; })
        << CardEdit([](ProjectCard& c) { c.todo[0].text = "book flat"; }) << QStringLiteral("the card “Trip” (todo)");
    // Outside gives hotel, train, ferry, and here gives train. Keeping both changes gives train,
    // ferry.
    QTest::newRow("match word added outside, another taken away here") << CardEdit([](ProjectCard& c) {
        c.match.append("ferry");
    }) << CardEdit([](ProjectCard& c) { c.match.removeAll("hotel"); }) << CardEdit([](ProjectCard& c) {
        c.match = QStringList{"train", "ferry"};
    }) << QString();
    // Both sides changed updated, yet no clash is reported, unlike the note row, and this side's
    // stamp is kept.
    QTest::newRow("link added outside, budget here, both stamped") << CardEdit([](ProjectCard& c) {
        c.links.append(ProjectCard::PlanLink{"Tickets", "https://example.org/t"});
        c.updated = "2026-01-02T08:00:00Z";
    }) << CardEdit([](ProjectCard& c) {
        c.budget = 950;
        c.updated = "2026-01-03T09:00:00Z";
    }) << CardEdit([](ProjectCard& c) {
        c.links.append(ProjectCard::PlanLink{"Tickets", "https://example.org/t"});
        c.budget = 950;
        c.updated = "2026-01-03T09:00:00Z";
    }) << QString();
    QTest::newRow("removed outside, changed here: written back")
        << none << CardEdit([](ProjectCard& c) { c.budget = 950; }) << CardEdit([](ProjectCard& c) { c.budget = 950; })
        << QStringLiteral("the card “Trip”");
    QTest::newRow("removed here, changed outside: stays removed")
        << CardEdit([](ProjectCard& c) { c.budget = 950; }) << none << none << QStringLiteral("the card “Trip”");
}

void TstCardsStore::oneCardMergesFieldByField()
{
    QFETCH(CardEdit, outside);
    QFETCH(CardEdit, here);
    QFETCH(CardEdit, expected);
    QFETCH(QString, clash);
    ProjectCard home(QStringLiteral("Home"), QString(), QStringLiteral("#5cae83"));
    const QByteArray start = boardOf({tripCard(), home});
    writeBytes(path("cards.json"), start);
    auto store = makeStore();
    QSignalSpy said(store.get(), &CardsStore::clashed);

    // With no edit here, this side removes trip, the first card, through setCards.
    if (here) {
        ProjectCard trip = *store->card("trip");
        here(trip);
        store->setCard(store->indexOf("trip"), trip);
    } else {
        CardList cards = store->cards();
        cards.removeFirst();
        store->setCards(cards);
    }
    ProjectCard theirs = tripCard();
    if (outside)
        outside(theirs);
    // The other writer's removal of trip is a file holding only home.
    const QByteArray outsideFile = outside ? boardOf({theirs, home}) : boardOf({home});
    writeBytes(path("cards.json"), outsideFile);
    store->save();
    QVERIFY2(store->error().isEmpty(), qPrintable(store->error()));

    // readFile parses the written file directly, so the comparison checks that the disk and the
    // store agree after the save.
    const auto written = CardsStore::readFile(path("cards.json"));
    QVERIFY(written);
    QCOMPARE(written->cards, store->cards());
    const auto trip = store->card("trip");
    if (expected) {
        ProjectCard want = tripCard();
        expected(want);
        QVERIFY(trip);
        QCOMPARE(trip->toJson(), want.toJson());
    } else {
        QVERIFY(!trip);
    }
    QVERIFY(store->card("home"));
    // Every row replaces outsideFile, so it is the backup whether or not there was a clash.
    QCOMPARE(readBytes(path("cards.json.bak")), outsideFile);
    if (clash.isEmpty()) {
        QCOMPARE(said.count(), 0);
    } else {
        QCOMPARE(said.count(), 1);
        const QString note = said.at(0).at(0).toString();
        QVERIFY2(note.contains(clash), qPrintable(note));
        // The file's version in a copy of its own, named in the note; cards.json.bak is only the last file replaced.
        const QStringList copies = clashbackup::copies(m_dir->path(), QStringLiteral("cards.json"));
        // One clashing save leaves exactly one copy of cards.json.
        QCOMPARE(copies.size(), 1);
        QVERIFY2(note.contains(copies.first()), qPrintable(note));
        QCOMPARE(readBytes(m_dir->filePath(copies.first())), outsideFile);
    }
}

// The person's trial: cards.json broken outside, a note typed, Save refused; the file mended, Save again: saved, with
// the note and what the mended file holds.
void TstCardsStore::editsMadeWhileBrokenAreSavedOnceMended()
{
    writeBytes(path("cards.json"), twoCards);
    auto store = makeStore();
    // Broken after the load, so the store has a good board in memory but a file it cannot merge
    // with.
    writeBytes(path("cards.json"), R"({"cards": [)");
    ProjectCard trip = *store->card("trip");
    trip.note = QStringLiteral("typed while broken");
    store->setCard(store->indexOf("trip"), trip);
    store->save();
    // A failed read at save time makes the store read-only, while the typed note stays in memory.
    QVERIFY(store->readOnly());
    QVERIFY(!store->error().isEmpty());

    // A refresh meanwhile (the board coming back) keeps the note.
    store->refresh();
    QCOMPARE(store->card("trip")->note, QStringLiteral("typed while broken"));

    const QByteArray mended = R"({"cards": [{"id": "trip", "name": "Trip", "budget": 500},
        {"id": "home", "name": "Home"}, {"id": "bike", "name": "Bike"}], "tags": {"r1": ["trip"]}})";
    writeBytes(path("cards.json"), mended);
    store->refresh(); // the board shown again: the file reads, the edit stays
    QVERIFY(!store->readOnly());
    QVERIFY(store->error().isEmpty());
    QCOMPARE(store->card("trip")->note, QStringLiteral("typed while broken"));
    QVERIFY(store->hasUnsavedEdits());

    store->save();
    QVERIFY2(store->error().isEmpty(), qPrintable(store->error()));
    const auto written = CardsStore::readFile(path("cards.json"));
    // Bike and the budget of 500 come from the mended file and the note from this store, so the
    // fields of one card were combined.
    QCOMPARE(idsOf(written->cards), (QStringList{"trip", "home", "bike"}));
    QCOMPARE(written->cards[0].note, QStringLiteral("typed while broken"));
    QCOMPARE(written->cards[0].budget, 500.0);
    QVERIFY(!store->hasUnsavedEdits());
}

void TstCardsStore::addGivesFreeIdsColoursAndStamps()
{
    auto store = makeStore();
    for (int i = 0; i < 3; ++i)
        store->add(ProjectCard(QStringLiteral("Summer Trip"), QString(), QString()));
    // 'Summer Trip' gives summer-trip, and each repeat takes the next free suffix, -2 and then -3.
    QCOMPARE(idsOf(store->cards()), (QStringList{"summer-trip", "summer-trip-2", "summer-trip-3"}));
    // With no colour given, the first card added gets palette()[0] and the third gets
    // palette()[2].
    QCOMPARE(store->cards()[0].color, ProjectCard::palette()[0]);
    QCOMPARE(store->cards()[2].color, ProjectCard::palette()[2]);
    QCOMPARE(store->cards()[0].created, QStringLiteral("2026-03-01T14:05:09Z"));
    QCOMPARE(store->cards()[0].updated, QStringLiteral("2026-03-01T14:05:09Z"));

    for (int i = 3; i < 9; ++i)
        store->add(ProjectCard(QStringLiteral("Card %1").arg(i), QString(), QString()));
    ProjectCard tenth(QStringLiteral("Tenth"), QString(), QString());
    tenth.id = QStringLiteral("ignored");
    store->add(tenth);
    QCOMPARE(store->cards().last().color, QStringLiteral("#5cae83"));
    // The id set on the card is replaced by one made from its name.
    QCOMPARE(store->cards().last().id, QStringLiteral("tenth"));

    ProjectCard kept(QStringLiteral("Kept"), QString(), QStringLiteral("#123456"));
    kept.created = QStringLiteral("2020-01-01T00:00:00Z");
    store->add(kept);
    QCOMPARE(store->cards().last().color, QStringLiteral("#123456"));
    // A card with created already set keeps its own colour and uses created as updated, not the
    // clock.
    QCOMPARE(store->cards().last().updated, QStringLiteral("2020-01-01T00:00:00Z"));
    QVERIFY(!QFileInfo::exists(path("cards.json"))); // add does not save
}

// The assistant's "purslet cards add" writes the file while the board is open:
// a card of the same name added here takes a free id, and both survive the save.
void TstCardsStore::addAvoidsIdsAnotherWriterSaved()
{
    auto store = makeStore();
    writeBytes(path("cards.json"), R"({"cards": [{"id": "trip", "name": "Trip", "note": "from the assistant"}]})");
    store->add(ProjectCard(QStringLiteral("Trip"), QString(), QString()));
    // The store loaded an empty board, yet add gives trip-2, so it checks the ids in the file on
    // disk as well.
    QCOMPARE(idsOf(store->cards()), (QStringList{"trip-2"}));
    store->save();
    QVERIFY(store->error().isEmpty());
    QCOMPARE(idsOf(store->cards()), (QStringList{"trip", "trip-2"}));
    QCOMPARE(store->card("trip")->note, QStringLiteral("from the assistant"));
}

void TstCardsStore::removeTakesTheIdOutOfTags()
{
    writeBytes(path("cards.json"), twoCards);
    auto store = makeStore();
    // remove saves on its own, with no save call. r1 is left with no ids and is not written at
    // all.
    store->remove("trip");
    QVERIFY(store->error().isEmpty());
    QCOMPARE(idsOf(store->cards()), QStringList{"home"});
    const QJsonObject written = jsonOf(path("cards.json"));
    QCOMPARE(written.value("tags").toObject(), QJsonObject());
    QCOMPARE(written.value("untags").toObject(), (QJsonObject{{"r2", QJsonArray{"home"}}}));
}

void TstCardsStore::touchStampsTheFirstCard()
{
    writeBytes(path("cards.json"), twoCards);
    auto store = makeStore();
    store->touch("home");
    QCOMPARE(store->card("home")->updated, QStringLiteral("2026-03-01T14:05:09Z"));
    QVERIFY(store->card("trip")->updated.isEmpty());
    const CardList before = store->cards();
    store->touch("nobody");
    QCOMPARE(store->cards(), before);
    // touch does not save, and touching an unknown id changes nothing.
    QCOMPARE(readBytes(path("cards.json")), twoCards);
}

void TstCardsStore::unreadableFileIsNeverReplaced_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("syntax error") << QByteArray(R"({"cards": [)");
    QTest::newRow("budget as text") << QByteArray(R"({"cards": [{"name": "A", "budget": "9"}]})");
    QTest::newRow("top level a list") << QByteArray("[]");
}

void TstCardsStore::unreadableFileIsNeverReplaced()
{
    QFETCH(QByteArray, content);
    writeBytes(path("cards.json"), content);
    writeBytes(path("notes.json"), R"({"notes": [{"title": "Old note"}]})");
    std::atomic<int> redraws = 0;
    auto store = makeStore([&] { ++redraws; });
    QVERIFY(store->cards().isEmpty());
    QVERIFY(store->readOnly());
    QVERIFY2(store->error().startsWith("cards.json could not be read: "), qPrintable(store->error()));
    QVERIFY(QFileInfo::exists(path("notes.json"))); // the import waits

    // Every path that would change the file is tried while read-only, and none may write
    // cards.json or its backup.
    store->add(ProjectCard(QStringLiteral("New"), QString(), QString()));
    store->save();
    store->save();
    store->remove("new");
    store->apply("r1", "new", true);
    store->handle({{"type", "tag"}, {"key", "r1"}, {"card", "new"}, {"on", true}});
    store->handle({{"type", "card-option"}, {"card", "new"}, {"key", "shape"}, {"value", "rows"}});
    QVERIFY(!store->error().isEmpty());
    QCOMPARE(readBytes(path("cards.json")), content);
    QVERIFY(!QFileInfo::exists(path("cards.json.bak")));
    QTRY_COMPARE(redraws.load(), 1); // the tag still asks for a redraw

    // Mended by hand: the board reads it and saves again.
    writeBytes(path("cards.json"), R"({"cards": [{"name": "A"}]})");
    // load() reads the mended file again and clears the read-only state.
    store->load();
    QVERIFY(!store->readOnly());
    QVERIFY(store->error().isEmpty());
    store->add(ProjectCard(QStringLiteral("New"), QString(), QString()));
    store->save();
    QVERIFY(store->error().isEmpty());
    QCOMPARE(idsOf(store->cards()), (QStringList{"a", "new"}));
}

void TstCardsStore::brokenOnDiskAfterLoadIsNotReplaced()
{
    writeBytes(path("cards.json"), twoCards);
    auto store = makeStore();
    // A card list cut off after its first element, so the file no longer parses.
    const QByteArray broken = R"({"cards": [{"name": "Trip"}, )";
    writeBytes(path("cards.json"), broken);
    store->touch("trip");
    store->save();
    QVERIFY2(store->error().startsWith("cards.json could not be read: "), qPrintable(store->error()));
    QCOMPARE(readBytes(path("cards.json")), broken);
    QVERIFY(store->readOnly());
}

void TstCardsStore::failedWriteLeavesOldFileWhole_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("read-only folder") << int(WriteFailure::ReadOnlyFolder);
    QTest::newRow("write fails half way") << int(WriteFailure::SizeLimit);
}

void TstCardsStore::failedWriteLeavesOldFileWhole()
{
    QFETCH(int, kind);
    if (!WriteFailure::applies(WriteFailure::Kind(kind)))
        QSKIP("the folder's permissions do not stop this user");
    writeBytes(path("cards.json"), twoCards);
    auto store = makeStore();
    const CardsStore::File snapshot = store->snapshot();
    store->add(ProjectCard(QStringLiteral("New"), QString(), QString()));
    const CardList held = store->cards();
    {
        // 512 bytes lets the write start but not finish, so the old file must stay as it was.
        WriteFailure failure(WriteFailure::Kind(kind), m_dir->path(), 512);
        store->save();
    }
    QVERIFY2(store->error().startsWith("could not save cards.json: "), qPrintable(store->error()));
    QCOMPARE(readBytes(path("cards.json")), twoCards);
    // A failed save keeps both the unsaved cards and the old snapshot.
    QCOMPARE(store->cards(), held);
    QCOMPARE(store->snapshot(), snapshot);
    // QDir::Hidden is needed so that files whose names start with a dot are listed at all.
    for (const QString& name : QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden))
        QVERIFY2(!name.startsWith('.'), qPrintable(name)); // no temporary file left behind
}

void TstCardsStore::cardOption_data()
{
    QTest::addColumn<QVariantMap>("message");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QString>("stack");

    const auto option = [](const QVariant& card, const QVariant& key, const QVariant& value) {
        return QVariantMap{{"type", "card-option"}, {"card", card}, {"key", key}, {"value", value}};
    };
    // Every row starts from trip with shape running and stack category, the values it has when the
    // file sets neither. A refused message keeps them.
    QTest::newRow("shape month") << option("trip", "shape", "month") << true << "month"
                                 << "category";
    QTest::newRow("stack group") << option("trip", "stack", "group") << true << "running"
                                 << "group";
    QTest::newRow("shape with a stack value changes nothing") << option("trip", "shape", "payee") << false << "running"
                                                              << "category";
    QTest::newRow("unknown key changes nothing") << option("trip", "colour", "month") << false << "running"
                                                 << "category";
    QTest::newRow("unknown card changes nothing") << option("nobody", "shape", "month") << false << "running"
                                                  << "category";
    QTest::newRow("value of 40 characters does nothing")
        << option("trip", "shape", QString(40, 'm')) << false << "running"
        << "category";
    QTest::newRow("value that is not text does nothing") << option("trip", "shape", 3) << false << "running"
                                                         << "category";
    QTest::newRow("missing card does nothing")
        << QVariantMap{{"type", "card-option"}, {"key", "shape"}, {"value", "month"}} << false << "running"
        << "category";
    QTest::newRow("other type") << QVariantMap{{"type", "open"}, {"card", "trip"}} << false << "running"
                                << "category";
    QTest::newRow("no type") << QVariantMap{{"card", "trip"}} << false << "running"
                             << "category";
}

void TstCardsStore::cardOption()
{
    QFETCH(QVariantMap, message);
    QFETCH(bool, saved);
    QFETCH(QString, shape);
    QFETCH(QString, stack);

    writeBytes(path("cards.json"), twoCards);
    auto store = makeStore();
    ProjectCard unsaved = *store->card("home");
    unsaved.note = QStringLiteral("unsaved");
    store->setCard(store->indexOf("home"), unsaved);

    store->handle(message);
    // A handled option saves at once. For a refused message the file must still be exactly
    // twoCards.
    QCOMPARE(readBytes(path("cards.json")) != twoCards, saved);
    // The file is read again for the message, but an edit waiting here is never dropped by it: it goes with the
    // message's save, or waits for the next one.
    QCOMPARE(store->card("home")->note, QStringLiteral("unsaved"));
    QCOMPARE(store->card("trip")->shape, shape);
    QCOMPARE(store->card("trip")->stack, stack);
    if (saved) {
        const QJsonObject trip = jsonOf(path("cards.json")).value("cards").toArray().at(0).toObject();
        QCOMPARE(trip.value("shape").toString(), shape);
        QCOMPARE(trip.value("stack").toString(), stack);
        // The edit waiting on home goes into the same save as the option.
        QCOMPARE(jsonOf(path("cards.json")).value("cards").toArray().at(1).toObject().value("note").toString(),
                 QStringLiteral("unsaved"));
    }
}

void TstCardsStore::tag_data()
{
    QTest::addColumn<QVariantMap>("message");
    QTest::addColumn<bool>("redraw");
    QTest::addColumn<QString>("tags");
    QTest::addColumn<QString>("untags");

    const auto tag = [](const QVariant& key, const QVariant& card, const QVariant& on) {
        return QVariantMap{{"type", "tag"}, {"key", key}, {"card", card}, {"on", on}};
    };
    // Every row starts from twoCards: r1=trip and r2=home,trip.
    QTest::newRow("row already tagged keeps one entry") << tag("r1", "trip", true) << true << "r1=trip"
                                                        << "r2=home,trip";
    QTest::newRow("tag into a second card, sorted") << tag("r1", "home", true) << true << "r1=home,trip"
                                                    << "r2=home,trip";
    QTest::newRow("tag takes the card out of the untags") << tag("r2", "trip", true) << true << "r1=trip;r2=trip"
                                                          << "r2=home";
    QTest::newRow("untag takes the card out of the tags") << tag("r1", "trip", false) << true << ""
                                                          << "r1=trip;r2=home,trip";
    // An unknown card changes no file but still calls redraw once. The malformed messages below
    // call nothing.
    QTest::newRow("unknown card saves nothing but redraws") << tag("r1", "nobody", true) << true << "r1=trip"
                                                            << "r2=home,trip";
    QTest::newRow("on as a number is ignored") << tag("r1", "home", 1) << false << "r1=trip"
                                               << "r2=home,trip";
    QTest::newRow("key of 500 characters is ignored") << tag(QString(500, 'k'), "home", true) << false << "r1=trip"
                                                      << "r2=home,trip";
    // A 499-character key is accepted, and it sorts before r1 in the written map.
    QTest::newRow("key of 499 characters is taken")
        << tag(QString(499, 'k'), "home", true) << true << QString(499, 'k') + "=home;r1=trip"
        << "r2=home,trip";
    QTest::newRow("card of 100 characters is ignored") << tag("r1", QString(100, 'c'), true) << false << "r1=trip"
                                                       << "r2=home,trip";
}

void TstCardsStore::tag()
{
    QFETCH(QVariantMap, message);
    QFETCH(bool, redraw);
    QFETCH(QString, tags);
    QFETCH(QString, untags);

    writeBytes(path("cards.json"), twoCards);
    std::atomic<int> redraws = 0;
    auto store = makeStore([&] { ++redraws; });
    store->handle(message);

    // Renders a JSON map as 'key=a,b;key2=c' in QJsonObject's sorted key order, the same format
    // the rows use.
    const auto text = [](const QJsonObject& map) {
        QStringList entries;
        for (auto it = map.begin(); it != map.end(); ++it) {
            QStringList ids;
            for (const auto& v : it.value().toArray())
                ids << v.toString();
            entries << it.key() + '=' + ids.join(',');
        }
        return entries.join(';');
    };
    const QJsonObject file = jsonOf(path("cards.json"));
    QCOMPARE(text(file.value("tags").toObject()), tags);
    QCOMPARE(text(file.value("untags").toObject()), untags);
    if (redraw) {
        QTRY_COMPARE(redraws.load(), 1);
    } else {
        // No redraw is expected, so the test waits briefly to catch a late one.
        QTest::qWait(50);
        QCOMPARE(redraws.load(), 0);
    }
}

void TstCardsStore::tagRedrawsOnceAndPostsTheNotice()
{
    writeBytes(path("cards.json"), twoCards);
    std::atomic<int> redraws = 0;
    const QString summaries = path("cards-summary.json");
    // The redraw stands in for the card tools: it writes the summaries the store then reads.
    auto store = makeStore([&] {
        ++redraws;
        writeBytes(summaries, summaryJson);
    });
    QVERIFY(store->summaries().isEmpty());
    QSignalSpy notices(&NotificationHub::instance(), &NotificationHub::posted);
    QSignalSpy summariesChanged(store.get(), &CardsStore::summariesChanged);

    // Once the redraw has written cards-summary.json, the store reads it, emits summariesChanged
    // once and posts CardsRendered once.
    store->handle({{"type", "tag"}, {"key", "r9"}, {"card", "home"}, {"on", true}});
    QTRY_COMPARE(notices.count(), 1);
    QCOMPARE(notices.at(0).at(0).toString(), Notice::CardsRendered);
    QCOMPARE(redraws.load(), 1);
    QCOMPARE(summariesChanged.count(), 1);
    QCOMPARE(store->summaries().size(), 1);
    QCOMPARE(store->summaries().at(0).rows, 3);
    QCOMPARE(store->tags().value("r9"), QStringList{"home"});

    // A store closed before the redraw ends is simply not told.
    store->handle({{"type", "tag"}, {"key", "r9"}, {"card", "home"}, {"on", false}});
    // The store is destroyed right after the second tag. The count stays at 1, so a redraw whose
    // store is gone posts nothing.
    store.reset();
    QTRY_COMPARE(notices.count(), 1);
    QTest::qWait(50);
    QCOMPARE(notices.count(), 1);
}

void TstCardsStore::notesImport()
{
    writeBytes(path("cards.json"), R"({"cards": [{"name": "Garden"}]})");
    writeBytes(path("notes.json"), R"({"notes": [
        {"title": "  Beach week \t", "color": "teal", "tag": "beach", "summary": "sun",
         "todo": [{"text": "pack"}, {"done": true}], "done": [{"text": "book"}, "loose"],
         "links": [{"title": "Map", "url": "https://example.org"}, {"title": "no url"}],
         "created": "2024-05-01T10:00:00Z", "updated": 7},
        {"title": "Garden", "color": "red"},
        {"title": "   "},
        {"title": "Boat", "color": "Teal"}]})");
    auto store = makeStore();
    QVERIFY(store->error().isEmpty());
    // The Garden note adds no card beside the existing Garden, and the blank title adds none.
    QCOMPARE(idsOf(store->cards()), (QStringList{"garden", "beach-week", "boat"}));

    const ProjectCard beach = *store->card("beach-week");
    QCOMPARE(beach.name, QStringLiteral("Beach week"));
    QCOMPARE(beach.color, QStringLiteral("#7fc4c9"));
    QCOMPARE(beach.tag, QStringLiteral("beach"));
    QCOMPARE(beach.summary, QStringLiteral("sun"));
    QCOMPARE(beach.todo.size(), 1);
    QCOMPARE(beach.todo[0].text, QStringLiteral("pack"));
    QVERIFY(beach.done.isEmpty()); // a list holding something other than objects gives no steps
    // The link without a url is dropped.
    QCOMPARE(beach.links, (QList<ProjectCard::PlanLink>{{"Map", "https://example.org"}}));
    QCOMPARE(beach.created, QStringLiteral("2024-05-01T10:00:00Z"));
    QCOMPARE(beach.updated, QStringLiteral("2024-05-01T10:00:00Z")); // a number counts as missing
    QCOMPARE(store->card("boat")->color, QStringLiteral("#c7a866")); // names match exactly
    QCOMPARE(store->card("boat")->created, QStringLiteral("2026-03-01T14:05:09Z"));

    // After an import, notes.json is renamed to notes.migrated.json and the cards are saved.
    QVERIFY(!QFileInfo::exists(path("notes.json")));
    QVERIFY(QFileInfo::exists(path("notes.migrated.json")));
    QCOMPARE(jsonOf(path("cards.json")).value("cards").toArray().size(), 3);

    // A second start finds nothing to import.
    const QByteArray saved = readBytes(path("cards.json"));
    // A second store finds no notes.json and leaves cards.json byte for byte.
    auto again = makeStore();
    QCOMPARE(readBytes(path("cards.json")), saved);
}

void TstCardsStore::notesStayWhenTheirSaveFails()
{
    writeBytes(path("cards.json"), R"({"cards": [{"name": "Garden"}]})");
    const QByteArray notes = R"({"notes": [{"title": "Beach week", "summary": "a long enough summary to pass the
        limit of the file size that this test sets, so that the save of the imported card fails half way"}]})";
    writeBytes(path("notes.json"), notes);
    {
        // 300 bytes is less than the board with the imported card needs, so the import's save
        // fails while the store is being built.
        WriteFailure failure(WriteFailure::SizeLimit, m_dir->path(), 300);
        auto store = makeStore();
        QVERIFY2(store->error().startsWith("could not save cards.json: "), qPrintable(store->error()));
    }
    // notes.json stays untouched and is not renamed, so the next start can import it again.
    QCOMPARE(readBytes(path("notes.json")), notes);
    QVERIFY(!QFileInfo::exists(path("notes.migrated.json")));

    // The next start imports again.
    auto store = makeStore();
    QCOMPARE(idsOf(store->cards()), (QStringList{"garden", "beach-week"}));
    QVERIFY(QFileInfo::exists(path("notes.migrated.json")));
}

void TstCardsStore::notesWaitForAReadableBoard()
{
    // When notes.json cannot be read as notes, the store reports no error, creates no cards.json
    // and keeps the notes file.
    writeBytes(path("notes.json"), R"({"notes": "not a list"})");
    auto store = makeStore();
    QVERIFY(store->error().isEmpty());
    QVERIFY(QFileInfo::exists(path("notes.json")));
    QVERIFY(!QFileInfo::exists(path("cards.json")));
}

void TstCardsStore::duplicateIdsNeverCrash()
{
    const QByteArray doubled = R"({"cards": [{"id": "x", "name": "First"}, {"id": "x", "name": "Second"}],
        "tags": {"r1": ["x"]}})";
    writeBytes(path("cards.json"), doubled);
    auto store = makeStore();
    QCOMPARE(store->cards().size(), 2);
    // Looking up an id finds the first of the two cards.
    QCOMPARE(store->card("x")->name, QStringLiteral("First"));

    store->touch("x");
    store->handle({{"type", "card-option"}, {"card", "x"}, {"key", "shape"}, {"value", "rows"}});
    store->apply("r2", "x", true);
    QVERIFY(store->error().isEmpty());
    QCOMPARE(store->cards().size(), 2);
    // Each id-based edit changes only the first x, and the second keeps its name.
    QCOMPARE(store->cards()[0].shape, QStringLiteral("rows"));
    QCOMPARE(store->cards()[1].name, QStringLiteral("Second"));

    store->add(ProjectCard(QStringLiteral("X"), QString(), QString()));
    // add treats x as taken and gives x-2.
    QCOMPARE(store->cards().last().id, QStringLiteral("x-2"));
    store->remove("x");
    // remove takes out every card with id x. Dropping x empties r1 and the r2 that apply set, so
    // no tag key is written.
    QCOMPARE(idsOf(store->cards()), QStringList{"x-2"});
    QCOMPARE(jsonOf(path("cards.json")).value("tags").toObject(), QJsonObject());
}

QTEST_GUILESS_MAIN(TstCardsStore)
#include "tst_cardsstore.moc"
