/*
 * Checks ConfigStore, which loads and saves a data folder's tav.json plan and accounts.json name
 * map, against files written straight to disk between its calls. init gives each test a fresh
 * temporary folder. A test seeds files with writeBytes, builds a store, edits its TavConfig
 * through tav() and setTav(), then calls save() or saveScenarios(). It then checks the bytes,
 * modes and JSON on disk, along with error(), the store's signals and the clash copies listed by
 * clashbackup. Helpers act as an outside writer that rewrites tav.json between a store's load and
 * its save, so the merge of file, store and what the store read can be checked row by row. A
 * Python reader from the tools folder and a lock-holding tool check that both sides agree on the
 * file's numbers and on the folder lock.
 */
#include "model/ClashBackup.h"
#include "model/ConfigStore.h"

#include "support/ModelTestFiles.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// A plan with four modelled keys and one, recurring_income, that the plan type does not model; its
// nested array holding a null checks that unmodelled values pass through untouched.
const QByteArray seeded = R"({
  "title": "Where the money is",
  "checking_account": "Checking",
  "monthly": [[1, 1200, "Rent"]],
  "recurring_income": [{"label": "Pay", "amount": 2500.5, "every": "2w", "nested": [1, null, true]}],
  "horizon_days": 150
})";

QJsonObject jsonOf(const QString& path)
{
    // QJsonDocument::fromJson gives a null document for unparsable bytes, and object() of a null
    // or non-object document is empty, so key checks on the result fail instead of crashing.
    return QJsonDocument::fromJson(readBytes(path)).object();
}

// What the store holds, as it would write it.
QJsonObject planObjectOf(const ConfigStore& store)
{
    // Modelled keys come from the plan's own JSON and passthrough keys are laid over them, so the
    // result can be compared whole with the object the store wrote.
    QJsonObject top = store.tav().toJson();
    for (auto it = store.passthrough().begin(); it != store.passthrough().end(); ++it)
        top.insert(it.key(), it.value());
    return top;
}

// What the tools make of the number at `where` in the data folder's tav.json, read by their own reader: "-0.0" for
// a negative zero.
QString toolsRead(const QString& dataDir, const QStringList& where)
{
    // An empty QProcessEnvironment with only PURSLET_ROOT added means the tools' reader finds the
    // data folder through that variable alone, and nothing else from the test's environment
    // reaches the script.
    QProcess python;
    QProcessEnvironment env;
    env.insert(QStringLiteral("PURSLET_ROOT"), dataDir);
    python.setProcessEnvironment(env);
    // The script walks argv from index 2 on: a list is indexed by the key turned into an int, and
    // an object by the key itself. So {"monthly", "0", "1"} reaches the second item of the first
    // bill row. repr of a float prints a negative zero as -0.0, which is the text callers compare.
    const QString script = QStringLiteral("import sys\n"
                                          "sys.path.insert(0, sys.argv[1])\n"
                                          "import tavlib\n"
                                          "v = tavlib.load_tav()\n"
                                          "for k in sys.argv[2:]:\n"
                                          "    v = v[int(k)] if isinstance(v, list) else v[k]\n"
                                          "print(repr(float(v)))\n");
    // -I runs Python isolated, ignoring user site packages and PYTHON variables. The source tree's
    // tav/bin is passed as argv[1] and put first on sys.path, so import tavlib finds the tools'
    // own module.
    python.start(QStringLiteral("/usr/bin/python3"),
                 QStringList{"-I", "-c", script, QStringLiteral(PURSLET_SOURCE_DIR "/tav/bin")} + where);
    // On a timeout or a failing script the error output is returned instead, so the caller's
    // comparison shows the Python traceback rather than a bare mismatch.
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        return QString::fromUtf8(python.readAllStandardError());
    return QString::fromUtf8(python.readAllStandardOutput()).trimmed();
}

using AmountOf = std::function<double(const TavConfig&)>;
using Edit = std::function<void(TavConfig&)>;

// The plan an outside writer and the application both start from.
const QByteArray shared = R"({
  "title": "Where the money is",
  "checking_account": "Checking",
  "monthly": [[1, 1200, "Rent"]],
  "scenarios": {"A": {"label": "as things are", "events": [["2026-04-01", -300, "car"]]}},
  "recurring_income": [{"label": "Pay", "amount": 2500.5}]
})";

// `base` with the top-level keys of `change` put in; a null removes the key.
QJsonObject changed(const QByteArray& base, const QByteArray& change)
{
    // Only the top level of the patch is applied: a nested value such as scenarios replaces the
    // base's value entirely and is not merged key by key.
    QJsonObject top = QJsonDocument::fromJson(base).object();
    const QJsonObject patch = QJsonDocument::fromJson(change).object();
    for (auto it = patch.begin(); it != patch.end(); ++it) {
        // A JSON null removes the key. For example, {"checking_account": null} leaves the base
        // without checking_account, which is how the tests model a key deleted by hand.
        if (it.value().isNull())
            top.remove(it.key());
        else
            top.insert(it.key(), it.value());
    }
    return top;
}

} // namespace

// Registering both std::function aliases as metatypes lets QTest store them in data columns and
// lets QFETCH copy them back out; addColumn needs a metatype for each column type.
Q_DECLARE_METATYPE(AmountOf)
Q_DECLARE_METATYPE(Edit)

class TstConfigStore : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs each private slot as a test, calling init first each time. A slot ending in
    // _data supplies the rows, and its namesake runs once per row.
    void init();
    void firstStartWithoutFiles();
    void unreadablePlanBlocksEverySave_data();
    void unreadablePlanBlocksEverySave();
    void mendedPlanReadsAgainAndSaves();
    void unknownKeysSurviveASave();
    void accountComment();
    void unreadableAccountsAreKept_data();
    void unreadableAccountsAreKept();
    void saveScenariosKeepsTheRestOfTheFile();
    void saveScenariosRefusals_data();
    void saveScenariosRefusals();
    void failedWriteLeavesOldFileWhole_data();
    void failedWriteLeavesOldFileWhole();
    void negativeZeroStaysNegative_data();
    void negativeZeroStaysNegative();
    void outsideEditsSurviveASave_data();
    void outsideEditsSurviveASave();
    void planSaveKeepsPlansChangedOutside();
    void rowsMergeWithOutsideEdits_data();
    void rowsMergeWithOutsideEdits();
    void fileBrokenOutsideIsNotSavedOver();
    void editsMadeWhileBrokenAreSavedOnceMended();
    void watchNoticesTheMend();
    void saveWaitsForAToolThatHoldsTheLock();
    void saveThatCannotGetTheLockWritesNothing();

private:
    // Replaced in init before every test, so each test starts in an empty folder; destroying the
    // previous QTemporaryDir removes its folder.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const char* name) const { return m_dir->filePath(QString::fromLatin1(name)); }
    // The copies of tav.json the clashes kept, oldest first.
    QStringList clashCopies() const { return clashbackup::copies(m_dir->path(), QStringLiteral("tav.json")); }

    // A store that read `base`, with `edit` made in it and not saved.
    std::unique_ptr<ConfigStore> storeEditedHere(const QByteArray& base, const Edit& edit)
    {
        // The file is written before the store is built, so the store reads base as its starting
        // point. The edit then goes only through setTav, leaving the disk as the store read it;
        // this is the store's side of a later merge.
        writeBytes(path("tav.json"), base);
        auto store = std::make_unique<ConfigStore>(m_dir->path());
        TavConfig edited = store->tav();
        edit(edited);
        store->setTav(edited);
        return store;
    }
    // tav.json rewritten by another writer meanwhile: `base` with the keys of `change`; the bytes written.
    QByteArray writtenOutside(const QByteArray& base, const QByteArray& change)
    {
        // QJsonDocument re-serialises the whole object with its own indentation and key order, so
        // the bytes can differ from base even where values do not. The exact bytes are returned so
        // a clash copy can be compared with them.
        const QByteArray bytes = QJsonDocument(changed(base, change)).toJson();
        writeBytes(path("tav.json"), bytes);
        return bytes;
    }
};

void TstConfigStore::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // If the temporary folder could not be created, the test fails here before any file is
    // written.
    QVERIFY(m_dir->isValid());
}

void TstConfigStore::firstStartWithoutFiles()
{
    // With neither tav.json nor accounts.json present, the store must take a blank plan with no
    // error and no failed load; otherwise the first save would be refused.
    ConfigStore store(m_dir->path());
    QCOMPARE(store.tav(), TavConfig());
    QVERIFY(store.error().isEmpty());
    QVERIFY(!store.loadFailed());

    store.save();
    QVERIFY(store.error().isEmpty());
    // Both files created by the first save must be owner-only, mode 0600.
    QCOMPARE(fileMode(path("tav.json")), 0600);
    QCOMPARE(fileMode(path("accounts.json")), 0600);
    // A blank plan still writes every modelled key: 13 in all, with no passthrough keys.
    QCOMPARE(jsonOf(path("tav.json")).keys().size(), 13);
}

void TstConfigStore::unreadablePlanBlocksEverySave_data()
{
    // Each row breaks the plan in a different way: bad syntax, a wrong value type, a card missing
    // a field, a bill row with too few items, a list at the top level, and no bytes at all.
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("syntax error") << QByteArray(R"({"title": "Mine",)");
    QTest::newRow("horizon as text") << QByteArray(R"({"horizon_days": "150"})");
    QTest::newRow("card missing a key") << QByteArray(R"({"cards": [{"name": "Visa"}]})");
    QTest::newRow("short bill") << QByteArray(R"({"monthly": [[1, 20]]})");
    QTest::newRow("top level a list") << QByteArray("[1, 2]");
    QTest::newRow("empty file") << QByteArray();
}

void TstConfigStore::unreadablePlanBlocksEverySave()
{
    QFETCH(QByteArray, content);
    writeBytes(path("tav.json"), content);
    // A valid accounts.json is included to show that a failed plan read also stops the account
    // names from being saved.
    writeBytes(path("accounts.json"), R"({"A1": "Checking"})");

    ConfigStore store(m_dir->path());
    QVERIFY(store.loadFailed());
    // Only the fixed start and end of the message are checked, because the reason between the
    // brackets differs from row to row.
    QVERIFY2(store.error().startsWith("tav.json could not be read ("), qPrintable(store.error()));
    QVERIFY(store.error().endsWith(") — fix it in a text editor, then Revert. Nothing is saved until then."));
    // While the file cannot be read, the store holds a blank plan rather than part of the broken
    // one.
    QCOMPARE(store.tav(), TavConfig());

    TavConfig edited = store.tav();
    edited.title = QStringLiteral("Edited");
    store.setTav(edited);
    store.setAccounts({{"A1", "Renamed"}});
    // Writing now would put blanks over a file the user can still mend, so the test expects save
    // to refuse both files and give this reason.
    store.save();
    QCOMPARE(store.error(), QStringLiteral("tav.json could not be read, so nothing was saved (it would have replaced "
                                           "your plan with blanks). Fix the file, then Revert."));
    // Byte-for-byte comparisons prove that neither file was rewritten, not even with equal JSON.
    QCOMPARE(readBytes(path("tav.json")), content);
    QCOMPARE(readBytes(path("accounts.json")), QByteArray(R"({"A1": "Checking"})"));

    // saveScenarios also refuses, returning false and giving its own message that points to
    // Settings.
    QVERIFY(!store.saveScenarios());
    QCOMPARE(store.error(), QStringLiteral("tav.json could not be read, so the plans were not saved. Fix the file, "
                                           "then Settings → Revert."));
    QCOMPARE(readBytes(path("tav.json")), content);
    QCOMPARE(store.tav().title, QStringLiteral("Edited")); // editing in memory goes on
}

void TstConfigStore::mendedPlanReadsAgainAndSaves()
{
    writeBytes(path("tav.json"), R"({"title": "Mine",)");
    ConfigStore store(m_dir->path());
    // The spy is attached after construction, so the error set by the first load is not counted;
    // the single signal expected is the reload that clears it.
    QSignalSpy errors(&store, &ConfigStore::errorChanged);
    QVERIFY(store.loadFailed());

    writeBytes(path("tav.json"), R"({"title": "Mine"})");
    // load rereads the disk. A now-valid file clears loadFailed, and only after that is the next
    // save allowed.
    store.load();
    QVERIFY(!store.loadFailed());
    QVERIFY(store.error().isEmpty());
    QCOMPARE(errors.count(), 1);
    QCOMPARE(store.tav().title, QStringLiteral("Mine"));
    store.save();
    QVERIFY(store.error().isEmpty());
    QCOMPARE(jsonOf(path("tav.json")).value("title").toString(), QStringLiteral("Mine"));
}

void TstConfigStore::unknownKeysSurviveASave()
{
    writeBytes(path("tav.json"), seeded);
    ConfigStore store(m_dir->path());
    QVERIFY(store.error().isEmpty());
    // Keys the plan does not model are kept aside in passthrough; of seeded's five keys, only
    // recurring_income lands there.
    QCOMPARE(store.passthrough().keys(), QStringList{"recurring_income"});

    TavConfig edited = store.tav();
    edited.daily_variable = 42.5;
    store.setTav(edited);
    store.save();
    QVERIFY(store.error().isEmpty());

    const QJsonObject written = jsonOf(path("tav.json"));
    // The unmodelled value, nested array and null included, is written back equal to what was
    // read.
    QCOMPARE(written.value("recurring_income"), QJsonDocument::fromJson(seeded).object().value("recurring_income"));
    for (const QString& key : TavConfig::keys())
        QVERIFY2(written.contains(key), qPrintable(key));
    QCOMPARE(written.value("daily_variable").toDouble(), 42.5);

    // Pretty-printed, keys in sorted order.
    const QByteArray text = readBytes(path("tav.json"));
    // A top-level key line starts with four spaces and a quote; if none does, the output was not
    // pretty-printed.
    QVERIFY(text.contains("\n    \""));
    QStringList order;
    for (const QByteArray& line : text.split('\n')) {
        // Lines with a fifth leading space belong to nested values and are skipped. The key starts
        // at index 5, after four spaces and the quote. For '    "title": …' the closing quote is
        // at index 10, so mid(5, 5) gives title.
        if (line.startsWith("    \"") && !line.startsWith("     "))
            order << QString::fromUtf8(line.mid(5, line.indexOf('"', 5) - 5));
    }
    QStringList sorted = order;
    sorted.sort();
    QCOMPARE(order, sorted);
    // The 13 keys a blank plan writes plus recurring_income make 14; a smaller count means a key
    // was dropped.
    QCOMPARE(order.size(), 14);

    // A second store reads back exactly what was saved.
    ConfigStore again(m_dir->path());
    // A fresh store reading the saved file must get the same passthrough and the same modelled
    // JSON, so nothing is lost between a save and the next load.
    QCOMPARE(again.passthrough(), store.passthrough());
    QCOMPARE(again.tav().toJson(), store.tav().toJson());
}

void TstConfigStore::accountComment()
{
    // The _comment entry is a note inside the file, not an account, so the store must read only
    // the ACT-1 mapping.
    writeBytes(path("accounts.json"), R"({"_comment": "feed id -> short name", "ACT-1": "Checking"})");
    ConfigStore store(m_dir->path());
    QCOMPARE(store.accounts(), (AccountNameMap{{"ACT-1", "Checking"}}));
    store.save();
    // The save writes the name map alone, so the comment is not written back.
    QCOMPARE(jsonOf(path("accounts.json")), (QJsonObject{{"ACT-1", "Checking"}}));
}

void TstConfigStore::unreadableAccountsAreKept_data()
{
    QTest::addColumn<QByteArray>("content");
    // Three ways accounts.json can be unreadable: a non-string value among the names, a non-object
    // top level, and a syntax error.
    QTest::newRow("a number among the names") << QByteArray(R"({"A1": "Checking", "A2": 7})");
    QTest::newRow("not an object") << QByteArray(R"(["Checking"])");
    QTest::newRow("syntax error") << QByteArray(R"({"A1": "Checking")");
}

void TstConfigStore::unreadableAccountsAreKept()
{
    QFETCH(QByteArray, content);
    // The store first reads a valid map, so it has earlier names to keep when the file later
    // breaks.
    writeBytes(path("accounts.json"), R"({"A1": "Checking"})");
    ConfigStore store(m_dir->path());
    QCOMPARE(store.accounts(), (AccountNameMap{{"A1", "Checking"}}));

    writeBytes(path("accounts.json"), content);
    // A reload on the same store with a broken accounts file must keep the names from the previous
    // read instead of emptying the map.
    store.load();
    QVERIFY(store.accountsLoadFailed());
    QCOMPARE(store.accounts(), (AccountNameMap{{"A1", "Checking"}})); // the names it had
    QVERIFY2(store.error().startsWith("accounts.json could not be read ("), qPrintable(store.error()));

    TavConfig edited = store.tav();
    edited.title = QStringLiteral("Saved anyway");
    store.setTav(edited);
    // Unlike a broken tav.json, a broken accounts.json does not block the plan. tav.json is
    // written, the accounts file is left byte-for-byte, and the error says the names were not
    // saved.
    store.save();
    QCOMPARE(readBytes(path("accounts.json")), content);
    QCOMPARE(jsonOf(path("tav.json")).value("title").toString(), QStringLiteral("Saved anyway"));
    QVERIFY2(store.error().contains("the account names were not saved"), qPrintable(store.error()));

    writeBytes(path("accounts.json"), R"({"A1": "Everyday"})");
    // Once the file is mended and reloaded, the error clears and both files save normally, with
    // the new name written back.
    store.load();
    QVERIFY(store.error().isEmpty());
    store.save();
    QVERIFY(store.error().isEmpty());
    QCOMPARE(jsonOf(path("accounts.json")), (QJsonObject{{"A1", "Everyday"}}));
}

void TstConfigStore::saveScenariosKeepsTheRestOfTheFile()
{
    writeBytes(path("tav.json"), seeded);
    ConfigStore store(m_dir->path());
    TavConfig edited = store.tav();
    edited.title = QStringLiteral("Unsaved title");
    // A plan and an unsaved title are both set in memory; saveScenarios must write only the plan.
    edited.scenarios.insert("A", {QStringLiteral("as things are"), {{QUuid::createUuid(), "2026-04-01", -300, "car"}}});
    store.setTav(edited);

    QVERIFY(store.saveScenarios());
    QVERIFY(store.error().isEmpty());
    const QJsonObject written = jsonOf(path("tav.json"));
    // The file keeps its own title because saveScenarios merges the plans into what is on disk
    // instead of writing the whole in-memory plan.
    QCOMPARE(written.value("title").toString(), QStringLiteral("Where the money is"));
    QVERIFY(written.contains("recurring_income"));
    // estimates is a modelled key that the file lacked. A full save would add it; a plans-only
    // save must not.
    QVERIFY(!written.contains("estimates")); // keys the file lacked stay out
    QCOMPARE(written.value("scenarios").toObject().value("A").toObject().value("events").toArray().size(), 1);
    QCOMPARE(fileMode(path("tav.json")), 0600);
    // Saving the plans alone never writes account names, so no accounts.json appears.
    QVERIFY(!QFileInfo::exists(path("accounts.json")));
}

void TstConfigStore::saveScenariosRefusals_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("message");
    // Two refusals: a file whose top level is a list must stay as it was, and a missing file gives
    // the could-not-save message with a reason after the colon.
    QTest::newRow("top level a list") << QByteArray("[]") << true
                                      << "tav.json is not a JSON object — the plans were not saved";
    QTest::newRow("missing file") << QByteArray() << false << "could not save the plans: ";
}

void TstConfigStore::saveScenariosRefusals()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, present);
    QFETCH(QString, message);
    ConfigStore store(m_dir->path()); // loads while the file is missing, so saves are allowed
    // The bad file appears only after the store has loaded. So the refusal comes from
    // saveScenarios reading the disk, not from a failed load.
    if (present)
        writeBytes(path("tav.json"), content);
    QVERIFY(!store.saveScenarios());
    QVERIFY2(store.error().startsWith(message), qPrintable(store.error()));
    // The refused save leaves the list file byte-for-byte.
    if (present)
        QCOMPARE(readBytes(path("tav.json")), content);
}

void TstConfigStore::failedWriteLeavesOldFileWhole_data()
{
    QTest::addColumn<int>("kind");
    // Two ways the write can fail: the folder cannot be written at all, or the write stops part
    // way when a size limit is hit.
    QTest::newRow("read-only folder") << int(WriteFailure::ReadOnlyFolder);
    QTest::newRow("write fails half way") << int(WriteFailure::SizeLimit);
}

void TstConfigStore::failedWriteLeavesOldFileWhole()
{
    QFETCH(int, kind);
    // applies says whether this failure can be produced for the current user; where the folder's
    // permissions would not stop them, the row is skipped instead of passing for the wrong reason.
    if (!WriteFailure::applies(WriteFailure::Kind(kind)))
        QSKIP("the folder's permissions do not stop this user");
    const QByteArray before = R"({"title": "Old"})";
    writeBytes(path("tav.json"), before);
    ConfigStore store(m_dir->path());
    TavConfig edited = store.tav();
    // A 200-character title and a 200-character plan label make the new content much larger than
    // the old file, so a size limit is reached during the write and not before it.
    edited.title = QString(200, QLatin1Char('x'));
    edited.scenarios.insert("A", {QString(200, QLatin1Char('y')), {}});
    store.setTav(edited);
    {
        // WriteFailure is scoped: the failure holds only inside this block and ends when failure
        // is destroyed, before the files are checked.
        WriteFailure failure(WriteFailure::Kind(kind), m_dir->path());
        store.save();
        QVERIFY2(store.error().startsWith("could not save: "), qPrintable(store.error()));
        QVERIFY(!store.saveScenarios());
        QVERIFY2(store.error().startsWith("could not save the plans: "), qPrintable(store.error()));
    }
    // The old bytes must survive whole, so neither save may truncate tav.json in place before its
    // new content is fully written.
    QCOMPARE(readBytes(path("tav.json")), before);
    // Only tav.json may remain, hidden files included, so neither failed save leaves a partly
    // written file behind.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"tav.json"});
}

void TstConfigStore::outsideEditsSurviveASave_data()
{
    QTest::addColumn<QByteArray>("outside");  // keys written into tav.json by hand while the application runs
    QTest::addColumn<Edit>("edit");           // the edit made in the application meanwhile
    QTest::addColumn<QByteArray>("expected"); // keys of the saved file; a null is a key that must be absent
    // Whether the outside version must be kept as a clash copy.
    QTest::addColumn<bool>("backedUp");

    // Most rows pair an outside change with this edit, which touches only checking_account, so it
    // cannot clash with them.
    const Edit checking = [](TavConfig& t) { t.checking_account = QStringLiteral("Everyday"); };
    QTest::newRow("a bill and a title added outside, the checking account changed here")
        << QByteArray(R"({"monthly": [[1, 1200, "Rent"], [15, 49, "Cloud"]], "title": "Our money"})") << checking
        << QByteArray(R"({"monthly": [[1, 1200, "Rent"], [15, 49, "Cloud"]], "title": "Our money",
                          "checking_account": "Everyday"})")
        << false;
    // The outside removal wins because the bill list here still equals what the store read: the
    // base had Rent, the file now has none.
    QTest::newRow("a bill removed outside stays removed")
        << QByteArray(R"({"monthly": []})") << checking << QByteArray(R"({"monthly": []})") << false;
    QTest::newRow("a key the plan does not model, added and changed outside")
        << QByteArray(R"({"notes": "for the assistant", "recurring_income": []})") << checking
        << QByteArray(R"({"notes": "for the assistant", "recurring_income": []})") << false;
    // This is the only row where both sides set the same key to different values, so it is the
    // only one expecting a clash copy.
    QTest::newRow("both changed the title: the application's wins")
        << QByteArray(R"({"title": "Theirs"})") << Edit([](TavConfig& t) { t.title = QStringLiteral("Mine"); })
        << QByteArray(R"({"title": "Mine"})") << true;
    QTest::newRow("both added a bill: both kept, no conflict")
        << QByteArray(R"({"monthly": [[1, 1200, "Rent"], [15, 49, "Cloud"]]})") << Edit([](TavConfig& t) {
               t.monthly.append({QUuid::createUuid(), 20, 10, QStringLiteral("Phone")});
           })
        << QByteArray(R"({"monthly": [[1, 1200, "Rent"], [15, 49, "Cloud"], [20, 10, "Phone"]]})") << false;
    // Equal values on both sides are not a conflict, even though both differ from the base.
    QTest::newRow("both made the same change: no conflict")
        << QByteArray(R"({"title": "Same"})") << Edit([](TavConfig& t) { t.title = QStringLiteral("Same"); })
        << QByteArray(R"({"title": "Same"})") << false;
    QTest::newRow("a plan added outside, another changed here")
        << QByteArray(R"({"scenarios": {"A": {"label": "as things are", "events": [["2026-04-01", -300, "car"]]},
                                         "B": {"label": "move", "events": []}}})")
        << Edit([](TavConfig& t) { t.scenarios["A"].label = QStringLiteral("with the car"); })
        << QByteArray(R"({"scenarios": {"A": {"label": "with the car", "events": [["2026-04-01", -300, "car"]]},
                                         "B": {"label": "move", "events": []}}})")
        << false;
    QTest::newRow("a key removed outside reads as its default: no conflict with a change here")
        << QByteArray(R"({"checking_account": null})") << checking << QByteArray(R"({"checking_account": "Everyday"})")
        << false;
}

void TstConfigStore::outsideEditsSurviveASave()
{
    QFETCH(QByteArray, outside);
    QFETCH(Edit, edit);
    QFETCH(QByteArray, expected);
    QFETCH(bool, backedUp);
    // The store reads shared and is edited in memory, then the file is rewritten outside. The save
    // therefore sees three versions: what the store read, what it holds, and what is on disk.
    const auto stored = storeEditedHere(shared, edit);
    ConfigStore& store = *stored;
    QVERIFY(store.error().isEmpty());
    const QByteArray outsideFile = writtenOutside(shared, outside);
    store.save();
    QVERIFY2(store.error().isEmpty(), qPrintable(store.error()));

    const QJsonObject written = jsonOf(path("tav.json"));
    const QJsonObject want = QJsonDocument::fromJson(expected).object();
    QVERIFY(!want.isEmpty());
    for (auto it = want.begin(); it != want.end(); ++it)
        QCOMPARE(written.value(it.key()), it.value().isNull() ? QJsonValue(QJsonValue::Undefined) : it.value());
    // Whatever the merge kept, every modelled key must still be written.
    for (const QString& key : TavConfig::keys())
        QVERIFY2(written.contains(key), qPrintable(key));
    // recurring_income is a passthrough key that no edit here changes. Unless the outside write
    // changed it, it must come through from shared unchanged.
    if (!outside.contains("recurring_income"))
        QCOMPARE(written.value("recurring_income"), QJsonDocument::fromJson(shared).object().value("recurring_income"));

    // The store shows what it wrote, and the next save finds nothing changed on either side.
    QCOMPARE(planObjectOf(store), written);
    store.save();
    // A second save with nothing changed on either side must leave the file exactly as the merge
    // wrote it.
    QCOMPARE(jsonOf(path("tav.json")), written);

    if (backedUp) {
        // Exactly one clash copy, holding the very bytes the outside writer left, created
        // owner-only like tav.json.
        QCOMPARE(clashCopies().size(), 1);
        QCOMPARE(readBytes(m_dir->filePath(clashCopies().first())), outsideFile);
        QCOMPARE(fileMode(m_dir->filePath(clashCopies().first())), 0600);
    } else {
        // Without a clash, no copy may be made, even though the outside writer changed the file.
        QVERIFY(clashCopies().isEmpty());
    }
}

void TstConfigStore::planSaveKeepsPlansChangedOutside()
{
    writeBytes(path("tav.json"), shared);
    ConfigStore store(m_dir->path());
    TavConfig edited = store.tav();
    edited.title = QStringLiteral("Unsaved title");
    edited.scenarios["A"].label = QStringLiteral("with the car");
    // Both the title and plan A are edited here, but only the plans are then saved.
    store.setTav(edited);

    // The outside write changes the title and adds plan B, and leaves A as it was in shared.
    writeBytes(path("tav.json"), QJsonDocument(changed(shared, R"({"title": "Theirs", "scenarios": {
        "A": {"label": "as things are", "events": [["2026-04-01", -300, "car"]]},
        "B": {"label": "move", "events": [["2026-05-01", -900, "van"]]}}})"))
                                     .toJson());
    QVERIFY(store.saveScenarios());
    const QJsonObject written = jsonOf(path("tav.json"));
    // The outside title stays because a plans-only save writes no title; the two titles therefore
    // do not clash, and no copy is made.
    QCOMPARE(written.value("title").toString(), QStringLiteral("Theirs"));
    const QJsonObject plans = written.value("scenarios").toObject();
    QCOMPARE(plans.keys(), (QStringList{"A", "B"}));
    // Plan A takes the label edited here, because the file's A still equals what the store read.
    QCOMPARE(plans.value("A").toObject().value("label").toString(), QStringLiteral("with the car"));
    QCOMPARE(plans.value("B").toObject().value("events").toArray().size(), 1);
    QVERIFY(clashCopies().isEmpty());

    // The plan from outside shows here; the unsaved title stays unsaved.
    QCOMPARE(store.tav().scenarios.keys(), (QStringList{"A", "B"}));
    // The store takes in the outside plan B but keeps its own unsaved title.
    QCOMPARE(store.tav().title, QStringLiteral("Unsaved title"));
}

namespace {

// A plan with a row of every kind, two plans of steps and two incomes under one label.
const QByteArray rich = R"({
  "title": "Where the money is",
  "monthly": [[1, 1200, "Rent"], [5, 30, "Yoga"], [9, 12, "Phone"]],
  "incomes": [["2026-04-25", 2500, "Pay"], ["2026-05-25", 2500, "Pay"]],
  "watch": [{"account": "Savings", "floor": 1000, "label": "Rainy day"}],
  "cards": [{"name": "Visa", "autopay_day": 3, "min_payment": 25}],
  "milestones": [["2026-06-01", "x", "Holiday"]],
  "scenarios": {"A": {"label": "as things are", "events": [["2026-04-01", -300, "car"], ["2026-05-01", -50, "gift"]]},
                "B": {"label": "move", "events": [["2026-07-01", -900, "van"]]}}
})";

// Returns the first row whose label matches, or nullptr if none does. The edits built on it
// dereference the result directly, so each label they name must exist in rich.
template <typename Row>
Row* labelled(QList<Row>& rows, const QString& label)
{
    for (Row& row : rows) {
        if (row.label == label)
            return &row;
    }
    return nullptr;
}

} // namespace

// Every change of each side kept, down to the row; only a row (or a key) both changed is a clash, which the store's
// version wins, the file's version kept in a clash copy and the clash said.
void TstConfigStore::rowsMergeWithOutsideEdits_data()
{
    QTest::addColumn<QByteArray>("outside");  // keys written into tav.json from outside while the application runs
    QTest::addColumn<Edit>("edit");           // the edit made in the application meanwhile
    QTest::addColumn<bool>("plansOnly");      // saved by the plan editor's save of the plans alone
    QTest::addColumn<QByteArray>("expected"); // keys of the saved file
    QTest::addColumn<QStringList>("clashes"); // what the clash note names; none: no clash, no clash copy

    // bill builds an Edit that finds a bill of rich by label and changes it in place; step sets
    // the amount of a step of plan A, found the same way.
    const auto bill = [](const char* label, std::function<void(TavConfig::Bill&)> change) {
        return Edit([=](TavConfig& t) { change(*labelled(t.monthly, QString::fromUtf8(label))); });
    };
    const auto step = [](const char* label, double amount) {
        return Edit(
            [=](TavConfig& t) { labelled(t.scenarios["A"].events, QString::fromUtf8(label))->amount = amount; });
    };
    // rent and noPhone are shared by several rows: one sets Rent's amount to 1250, the other drops
    // the Phone bill.
    const Edit rent = bill("Rent", [](TavConfig::Bill& b) { b.amount = 1250; });
    const Edit noPhone = [](TavConfig& t) { t.monthly.removeIf([](const auto& b) { return b.label == "Phone"; }); };

    // Changes to different rows merge: Rent at 1250 comes from here, and Yoga at 35 and the new
    // Cloud come from outside, with no clash.
    QTest::newRow("bill changed here, a bill added and another changed outside")
        << QByteArray(R"({"monthly": [[1, 1200, "Rent"], [5, 35, "Yoga"], [9, 12, "Phone"], [15, 49, "Cloud"]]})")
        << rent << false
        << QByteArray(R"({"monthly": [[1, 1250, "Rent"], [5, 35, "Yoga"], [9, 12, "Phone"], [15, 49, "Cloud"]]})")
        << QStringList();
    // Yoga went from 30 to 35 outside and to 40 here. The store's 40 wins, and the bill is named
    // in the clash note.
    QTest::newRow("one bill changed on both sides")
        << QByteArray(R"({"monthly": [[1, 1200, "Rent"], [5, 35, "Yoga"], [9, 12, "Phone"]]})")
        << bill("Yoga", [](TavConfig::Bill& b) { b.amount = 40; }) << false
        << QByteArray(R"({"monthly": [[1, 1200, "Rent"], [5, 40, "Yoga"], [9, 12, "Phone"]]})")
        << QStringList{"the bill “Yoga”"};
    QTest::newRow("bill removed outside, another changed here")
        << QByteArray(R"({"monthly": [[1, 1200, "Rent"], [5, 30, "Yoga"]]})") << rent << false
        << QByteArray(R"({"monthly": [[1, 1250, "Rent"], [5, 30, "Yoga"]]})") << QStringList();
    QTest::newRow("bill removed here, another changed outside")
        << QByteArray(R"({"monthly": [[1, 1300, "Rent"], [5, 30, "Yoga"], [9, 12, "Phone"]]})") << noPhone << false
        << QByteArray(R"({"monthly": [[1, 1300, "Rent"], [5, 30, "Yoga"]]})") << QStringList();
    // A row removed on one side and changed on the other is a clash, and the store's side wins.
    // Here its changed Phone is kept; in the next row its removal stands.
    QTest::newRow("bill removed outside, changed here: kept")
        << QByteArray(R"({"monthly": [[1, 1200, "Rent"], [5, 30, "Yoga"]]})")
        << bill("Phone", [](TavConfig::Bill& b) { b.day = 10; }) << false
        << QByteArray(R"({"monthly": [[1, 1200, "Rent"], [5, 30, "Yoga"], [10, 12, "Phone"]]})")
        << QStringList{"the bill “Phone”"};
    QTest::newRow("bill removed here, changed outside: stays removed")
        << QByteArray(R"({"monthly": [[1, 1200, "Rent"], [5, 30, "Yoga"], [9, 15, "Phone"]]})") << noPhone << false
        << QByteArray(R"({"monthly": [[1, 1200, "Rent"], [5, 30, "Yoga"]]})") << QStringList{"the bill “Phone”"};
    // Both sides appended the same Gym row, and it is written once; the fresh id given here does
    // not make it a second row.
    QTest::newRow("the same bill added on both sides: once")
        << QByteArray(R"({"monthly": [[1, 1200, "Rent"], [5, 30, "Yoga"], [9, 12, "Phone"], [20, 10, "Gym"]]})")
        << Edit([](TavConfig& t) {
               t.monthly.append({QUuid::createUuid(), 20, 10, QStringLiteral("Gym")});
           })
        << false
        << QByteArray(R"({"monthly": [[1, 1200, "Rent"], [5, 30, "Yoga"], [9, 12, "Phone"], [20, 10, "Gym"]]})")
        << QStringList();
    // The file now holds two identical Yoga rows. The copy added outside is kept as a row of its
    // own rather than folded into the first.
    QTest::newRow("a copy of a bill added outside is a row of its own")
        << QByteArray(R"({"monthly": [[1, 1200, "Rent"], [5, 30, "Yoga"], [9, 12, "Phone"], [5, 30, "Yoga"]]})") << rent
        << false
        << QByteArray(R"({"monthly": [[1, 1250, "Rent"], [5, 30, "Yoga"], [9, 12, "Phone"], [5, 30, "Yoga"]]})")
        << QStringList();
    // Rows with plansOnly set go through saveScenarios, so the same row-by-row merge must apply to
    // plan steps there.
    QTest::newRow("step added outside while another step of the plan is edited")
        << QByteArray(R"({"scenarios": {"A": {"label": "as things are", "events": [["2026-04-01", -300, "car"],
              ["2026-05-01", -50, "gift"], ["2026-06-01", -20, "tyres"]]}, "B": {"label": "move",
              "events": [["2026-07-01", -900, "van"]]}}})")
        << step("car", -350) << true
        << QByteArray(R"({"scenarios": {"A": {"label": "as things are", "events": [["2026-04-01", -350, "car"],
              ["2026-05-01", -50, "gift"], ["2026-06-01", -20, "tyres"]]}, "B": {"label": "move",
              "events": [["2026-07-01", -900, "van"]]}}})")
        << QStringList();
    QTest::newRow("one step changed on both sides")
        << QByteArray(R"({"scenarios": {"A": {"label": "as things are", "events": [["2026-04-01", -320, "car"],
              ["2026-05-01", -50, "gift"]]}, "B": {"label": "move", "events": [["2026-07-01", -900, "van"]]}}})")
        << step("car", -350) << true
        << QByteArray(R"({"scenarios": {"A": {"label": "as things are", "events": [["2026-04-01", -350, "car"],
              ["2026-05-01", -50, "gift"]]}, "B": {"label": "move", "events": [["2026-07-01", -900, "van"]]}}})")
        << QStringList{"the step “car” of plan A"};
    QTest::newRow("step removed outside from one plan, a step added here to another")
        << QByteArray(R"({"scenarios": {"A": {"label": "as things are", "events": [["2026-05-01", -50, "gift"]]},
              "B": {"label": "move", "events": [["2026-07-01", -900, "van"]]}}})")
        << Edit([](TavConfig& t) {
               t.scenarios["B"].events.append({QUuid::createUuid(), QStringLiteral("2026-08-01"), -40, "boxes"});
           })
        << false
        << QByteArray(R"({"scenarios": {"A": {"label": "as things are", "events": [["2026-05-01", -50, "gift"]]},
              "B": {"label": "move", "events": [["2026-07-01", -900, "van"], ["2026-08-01", -40, "boxes"]]}}})")
        << QStringList();
    // Two incomes share the label Pay. The change to the second must land on the second, and the
    // Bonus added outside is kept.
    QTest::newRow("incomes under one label: the second changed here, one added outside")
        << QByteArray(R"({"incomes": [["2026-04-25", 2500, "Pay"], ["2026-05-25", 2500, "Pay"],
                                      ["2026-06-01", 300, "Bonus"]]})")
        << Edit([](TavConfig& t) { t.incomes[1].amount = 2600; }) << false
        << QByteArray(R"({"incomes": [["2026-04-25", 2500, "Pay"], ["2026-05-25", 2600, "Pay"],
                                      ["2026-06-01", 300, "Bonus"]]})")
        << QStringList();
    // Different fields of one row changed on different sides: the test expects floor 1500 from
    // here and the outside label combined in one row, with no clash.
    QTest::newRow("watched balance: floor here, label outside")
        << QByteArray(R"({"watch": [{"account": "Savings", "floor": 1000, "label": "Emergency"}]})")
        << Edit([](TavConfig& t) { t.watch[0].floor = 1500; }) << false
        << QByteArray(R"({"watch": [{"account": "Savings", "floor": 1500, "label": "Emergency"}]})") << QStringList();
    // Both sides changed the same field of the card's row, 25 to 30 outside and to 40 here. The
    // value from here wins, and the card is named in the clash note.
    QTest::newRow("credit card: minimum payment changed on both sides")
        << QByteArray(R"({"cards": [{"name": "Visa", "autopay_day": 3, "min_payment": 30}]})")
        << Edit([](TavConfig& t) { t.cards[0].min_payment = 40; }) << false
        << QByteArray(R"({"cards": [{"name": "Visa", "autopay_day": 3, "min_payment": 40}]})")
        << QStringList{"the credit card “Visa”"};
    QTest::newRow("milestone moved outside, another added here")
        << QByteArray(R"({"milestones": [["2026-06-15", "x", "Holiday"]]})") << Edit([](TavConfig& t) {
               t.milestones.append({QUuid::createUuid(), QStringLiteral("2026-09-01"), "y", "Move"});
           })
        << false << QByteArray(R"({"milestones": [["2026-06-15", "x", "Holiday"], ["2026-09-01", "y", "Move"]]})")
        << QStringList();
    // A clash on a top-level key alongside a clean row added outside: the note names the title,
    // and Cloud is still merged in.
    QTest::newRow("title on both sides, a bill outside")
        << QByteArray(R"({"title": "Theirs", "monthly": [[1, 1200, "Rent"], [5, 30, "Yoga"], [9, 12, "Phone"],
                                                          [15, 49, "Cloud"]]})")
        << Edit([](TavConfig& t) { t.title = QStringLiteral("Mine"); }) << false
        << QByteArray(R"({"title": "Mine", "monthly": [[1, 1200, "Rent"], [5, 30, "Yoga"], [9, 12, "Phone"],
                                                        [15, 49, "Cloud"]]})")
        << QStringList{"title"};
}

void TstConfigStore::rowsMergeWithOutsideEdits()
{
    QFETCH(QByteArray, outside);
    QFETCH(Edit, edit);
    QFETCH(bool, plansOnly);
    QFETCH(QByteArray, expected);
    QFETCH(QStringList, clashes);
    // The store starts from rich and holds the row's edit. edited keeps a copy of it, row ids
    // included, for the identity check below.
    const auto stored = storeEditedHere(rich, edit);
    ConfigStore& store = *stored;
    QVERIFY(store.error().isEmpty());
    const TavConfig edited = store.tav();
    // The spy records each clashed signal; its first argument is the note text.
    QSignalSpy said(&store, &ConfigStore::clashed);
    const QByteArray outsideFile = writtenOutside(rich, outside);
    if (plansOnly)
        QVERIFY(store.saveScenarios());
    else
        store.save();
    QVERIFY2(store.error().isEmpty(), qPrintable(store.error()));

    const QJsonObject written = jsonOf(path("tav.json"));
    const QJsonObject want = QJsonDocument::fromJson(expected).object();
    QVERIFY(!want.isEmpty());
    for (auto it = want.begin(); it != want.end(); ++it)
        QCOMPARE(written.value(it.key()), it.value());

    if (clashes.isEmpty()) {
        QCOMPARE(said.count(), 0);
        QVERIFY(clashCopies().isEmpty());
    } else {
        QCOMPARE(said.count(), 1);
        // The note must name every clashing row or key, and also the clash copy's file name.
        const QString note = said.at(0).at(0).toString();
        for (const QString& clash : clashes)
            QVERIFY2(note.contains(clash), qPrintable(note));
        QCOMPARE(clashCopies().size(), 1);
        QVERIFY2(note.contains(clashCopies().first()), qPrintable(note));
        // The clash copy holds the file as the outside writer left it, byte-for-byte.
        QCOMPARE(readBytes(m_dir->filePath(clashCopies().first())), outsideFile);
        QCOMPARE(fileMode(m_dir->filePath(clashCopies().first())), 0600);
    }

    // The store shows what it wrote; rows it kept as they were edited here keep their identity for the editors.
    for (auto it = want.begin(); it != want.end(); ++it)
        QCOMPARE(planObjectOf(store).value(it.key()), it.value());
    // For each bill as edited here: if an equal row (same day, amount and label) is in the merged
    // plan, at least one such row must carry the same id. So Rent at 1250 must keep its id after
    // the merge. A bill changed outside, such as Yoga at 35, has no equal row here and is not
    // checked.
    for (const TavConfig::Bill& before : edited.monthly) {
        bool same = false, kept = false;
        for (const TavConfig::Bill& bill : store.tav().monthly) {
            if (before.day == bill.day && before.amount == bill.amount && before.label == bill.label) {
                same = true;
                kept = kept || bill.id == before.id;
            }
        }
        QVERIFY2(kept || !same, qPrintable(before.label));
    }
    // And the next save finds nothing changed on either side.
    said.clear();
    store.save();
    for (auto it = want.begin(); it != want.end(); ++it)
        QCOMPARE(jsonOf(path("tav.json")).value(it.key()), it.value());
    QCOMPARE(said.count(), 0);
}

void TstConfigStore::fileBrokenOutsideIsNotSavedOver()
{
    writeBytes(path("tav.json"), shared);
    ConfigStore store(m_dir->path());
    TavConfig edited = store.tav();
    edited.title = QStringLiteral("Mine");
    store.setTav(edited);

    const QByteArray broken = R"({"title": "Theirs",)";
    // The file breaks after a clean load, so unlike a broken start, the message ends with "save
    // again" rather than with a Revert.
    writeBytes(path("tav.json"), broken);
    store.save();
    QVERIFY2(store.error().startsWith("tav.json could not be read ("), qPrintable(store.error()));
    QVERIFY(store.error().endsWith("so nothing was saved — fix it in a text editor, then save again."));
    QCOMPARE(readBytes(path("tav.json")), broken);
    // The edit in memory survives the refused save.
    QCOMPARE(store.tav().title, QStringLiteral("Mine"));

    // Mended: the edit made here meanwhile is saved over it.
    writeBytes(path("tav.json"), QJsonDocument(changed(shared, R"({"daily_subs": 3})")).toJson());
    store.save();
    QVERIFY2(store.error().isEmpty(), qPrintable(store.error()));
    QCOMPARE(jsonOf(path("tav.json")).value("title").toString(), QStringLiteral("Mine"));
    QCOMPARE(jsonOf(path("tav.json")).value("daily_subs").toDouble(), 3.0);
}

// Broken from the start, edited meanwhile, then mended: the edits are merged over the mended file, and the refusal
// ends without a Revert that would drop them.
void TstConfigStore::editsMadeWhileBrokenAreSavedOnceMended()
{
    // The file is broken before the store ever reads it, so the store starts from a blank plan
    // with a failed load.
    writeBytes(path("tav.json"), R"({"title": "Ours", "monthly": [[1, 1200, "Rent"]],)");
    ConfigStore store(m_dir->path());
    QVERIFY(store.loadFailed());
    TavConfig edited = store.tav();
    edited.daily_variable = 25;
    // Edits made on the blank plan: a daily amount and a Phone bill, which must not be lost when
    // the file is mended.
    edited.monthly.append({QUuid::createUuid(), 20, 10, QStringLiteral("Phone")});
    store.setTav(edited);
    store.save();
    QVERIFY(store.error().startsWith("tav.json could not be read, so nothing was saved"));

    QSignalSpy readsAgain(&store, &ConfigStore::fileReadsAgain);
    writeBytes(path("tav.json"), R"({"title": "Ours", "monthly": [[1, 1200, "Rent"]], "recurring_income": []})");
    store.refresh(); // what the store's watch or the main window's return does
    // fileReadsAgain fires once when the mended file reads. loadFailed and the error clear, and
    // the file's content does not replace the edits held in memory.
    QCOMPARE(readsAgain.count(), 1);
    QVERIFY(!store.loadFailed());
    QVERIFY(store.error().isEmpty());
    QCOMPARE(store.tav(), edited); // the edits stay

    // The edits are merged over the mended file. The title and Rent come from the file, the daily
    // amount and Phone from here, and recurring_income passes through. With nothing clashing, no
    // copy is made.
    store.save();
    QVERIFY2(store.error().isEmpty(), qPrintable(store.error()));
    const QJsonObject written = jsonOf(path("tav.json"));
    QCOMPARE(written.value("title").toString(), QStringLiteral("Ours"));
    QCOMPARE(written.value("daily_variable").toDouble(), 25.0);
    QCOMPARE(written.value("monthly"), QJsonDocument::fromJson(R"([[1, 1200, "Rent"], [20, 10, "Phone"]])").array());
    QVERIFY(written.contains("recurring_income"));
    QVERIFY(clashCopies().isEmpty());
}

// While tav.json cannot be read the store watches it; mended by a rename (as editors and the tools write), it reads
// again at once, and with nothing edited here the plan becomes the file's.
void TstConfigStore::watchNoticesTheMend()
{
    // Truncated JSON makes the first load fail, which is when the store watches the file.
    writeBytes(path("tav.json"), R"({"title": )");
    ConfigStore store(m_dir->path());
    QVERIFY(store.loadFailed());
    QSignalSpy readsAgain(&store, &ConfigStore::fileReadsAgain);
    // The mended file is written beside tav.json and renamed over it, so the path is replaced by a
    // new file rather than written in place.
    writeBytes(path("tav.json.new"), R"({"title": "Mended"})");
    // std::rename returns 0 on success.
    QCOMPARE(std::rename(qPrintable(path("tav.json.new")), qPrintable(path("tav.json"))), 0);
    // QTRY_COMPARE keeps the event loop running until the count matches or its timeout ends,
    // giving the file watch time to report the rename.
    QTRY_COMPARE(readsAgain.count(), 1);
    QVERIFY(store.error().isEmpty());
    // With nothing edited here, the store's plan becomes the file's, so the title reads Mended.
    QCOMPARE(store.tav().title, QStringLiteral("Mended"));
}

// A zero amount keeps its sign (a new plan step's -0 reads "out"): written as -0.0, it reads back as negative zero
// in the application and in the tools, through a full save, a reread and a save of the plans alone.
void TstConfigStore::negativeZeroStaysNegative_data()
{
    QTest::addColumn<QStringList>("where");
    QTest::addColumn<AmountOf>("amountOf");
    // Each row pairs a path into the JSON file with a getter for the same amount in the plan. Path
    // items that are digits index arrays, so events 0 1 is the amount of the first step, whose row
    // is date, amount, label.
    QTest::newRow("a plan step") << QStringList{"scenarios", "A", "events", "0", "1"}
                                 << AmountOf(
                                        [](const TavConfig& t) { return t.scenarios["A"].events.value(0).amount; });
    QTest::newRow("a known income") << QStringList{"incomes", "0", "1"}
                                    << AmountOf([](const TavConfig& t) { return t.incomes.value(0).amount; });
    QTest::newRow("a bill") << QStringList{"monthly", "0", "1"}
                            << AmountOf([](const TavConfig& t) { return t.monthly.value(0).amount; });
    QTest::newRow("a card's least payment")
        << QStringList{"cards", "0", "min_payment"}
        << AmountOf([](const TavConfig& t) { return t.cards.value(0).min_payment; });
    QTest::newRow("a savings floor") << QStringList{"watch", "0", "floor"}
                                     << AmountOf([](const TavConfig& t) { return t.watch.value(0).floor; });
    QTest::newRow("daily subscriptions") << QStringList{"daily_subs"}
                                         << AmountOf([](const TavConfig& t) { return t.daily_subs; });
    QTest::newRow("daily spending") << QStringList{"daily_variable"}
                                    << AmountOf([](const TavConfig& t) { return t.daily_variable; });
    // The getter falls back to 1 when groceries is missing, so a lost estimate fails the sign
    // check instead of passing as a zero.
    QTest::newRow("an estimate") << QStringList{"estimates", "groceries"}
                                 << AmountOf([](const TavConfig& t) { return t.estimates.value("groceries", 1); });
}

void TstConfigStore::negativeZeroStaysNegative()
{
    QFETCH(QStringList, where);
    QFETCH(AmountOf, amountOf);
    // One -0.0 is planted in every place the rows look at, so all rows read the same saved file.
    TavConfig tav;
    tav.scenarios.insert("A", {QStringLiteral("as is"), {{QUuid::createUuid(), "2026-06-01", -0.0, QString()}}});
    tav.incomes = {{QUuid::createUuid(), "2026-06-15", -0.0, "Pay"}};
    tav.monthly = {{QUuid::createUuid(), 1, -0.0, "Rent"}};
    tav.cards = {{QUuid::createUuid(), "Visa", 3, -0.0}};
    tav.watch = {{QUuid::createUuid(), "Savings", -0.0, "rainy day"}};
    tav.daily_subs = -0.0;
    tav.daily_variable = -0.0;
    tav.estimates.insert("groceries", -0.0);
    {
        ConfigStore store(m_dir->path());
        store.setTav(tav);
        store.save();
        QVERIFY(store.error().isEmpty());
    }
    // The tools' reader must print -0.0. Python's json module reads -0 without a fraction as the
    // integer 0, whose float has no sign, so only a float form keeps the sign for the tools.
    QCOMPARE(toolsRead(m_dir->path(), where), QStringLiteral("-0.0"));
    ConfigStore again(m_dir->path());
    // std::signbit is needed because -0.0 == 0.0 is true, so comparing with 0 could not tell the
    // two apart.
    QVERIFY(std::signbit(amountOf(again.tav())));

    // A plan saved alone rewrites the file from what it read.
    TavConfig edited = again.tav();
    edited.scenarios["A"].label = QStringLiteral("as things are");
    again.setTav(edited);
    // saveScenarios rewrites the file from what it reads off disk, so the sign must also survive
    // that read and rewrite.
    QVERIFY(again.saveScenarios());
    QCOMPARE(toolsRead(m_dir->path(), where), QStringLiteral("-0.0"));
    again.load();
    QVERIFY(std::signbit(amountOf(again.tav())));

    // A step turned from out to in at zero is a change of the plan.
    TavConfig turned = again.tav();
    // 0.0 equals -0.0 under ==, so setTav has to treat the sign flip as a change and emit
    // tavChanged exactly once.
    turned.scenarios["A"].events[0].amount = 0.0;
    QSignalSpy changed(&again, &ConfigStore::tavChanged);
    again.setTav(turned);
    QCOMPARE(changed.count(), 1);
    QVERIFY(!std::signbit(again.tav().scenarios["A"].events[0].amount));
}

// A tool holding the data folder's lock writes tav.json meanwhile: the save waits for it, then merges over what the
// tool wrote, keeping both changes.
void TstConfigStore::saveWaitsForAToolThatHoldsTheLock()
{
    // The store holds an unsaved title. The tool takes the folder lock and, while holding it,
    // writes toolsFile, which is shared with horizon_days set to 90.
    auto stored = storeEditedHere(shared, [](TavConfig& t) { t.title = QStringLiteral("Edited here"); });
    const QByteArray toolsFile = QJsonDocument(changed(shared, R"({"horizon_days": 90})")).toJson();
    LockingTool tool(m_dir->path(), 1.0, {path("tav.json"), toolsFile, 0.5});
    QVERIFY(tool.holds());
    QElapsedTimer waited;
    waited.start();
    stored->save();
    // At least 800 ms shows the save waited for the lock rather than failing or writing at once.
    QVERIFY(waited.elapsed() >= 800);
    QVERIFY2(stored->error().isEmpty(), qPrintable(stored->error()));
    // The tool must have finished by the time save returns, so its write landed before the merge.
    QVERIFY(tool.finished());
    const QJsonObject written = jsonOf(path("tav.json"));
    QCOMPARE(written.value("title").toString(), QStringLiteral("Edited here"));
    // Both changes survive: the title from here and horizon_days from the tool's write.
    QCOMPARE(written.value("horizon_days").toInt(), 90);
}

// A lock that is not let go in time: the save says so in words, both files stay as they were, and the edit is saved
// once the lock is free.
void TstConfigStore::saveThatCannotGetTheLockWritesNothing()
{
    // accounts.json starts as an empty map and a name is set below, so the accounts side also has
    // something a save would write.
    writeBytes(path("accounts.json"), "{}\n");
    auto stored = storeEditedHere(shared, [](TavConfig& t) { t.title = QStringLiteral("Edited here"); });
    AccountNameMap names;
    names.insert(QStringLiteral("acct-1"), QStringLiteral("Everyday"));
    stored->setAccounts(names);
    {
        // The lock is held for the whole block, and save must return with the busy message.
        LockingTool tool(m_dir->path(), 30);
        QVERIFY(tool.holds());
        stored->save();
        QVERIFY(stored->error().contains(QStringLiteral("busy with another change")));
        // Neither file changes: a save that cannot get the lock writes nothing at all, not even
        // accounts.json.
        QCOMPARE(readBytes(path("tav.json")), shared);
        QCOMPARE(readBytes(path("accounts.json")), QByteArray("{}\n"));
        QVERIFY(!stored->saveScenarios());
        QVERIFY(stored->error().contains(QStringLiteral("busy with another change")));
        QCOMPARE(readBytes(path("tav.json")), shared);
    }
    // After the block the tool is gone and the lock is free, so the same edits now save normally.
    stored->save();
    QVERIFY2(stored->error().isEmpty(), qPrintable(stored->error()));
    QCOMPARE(jsonOf(path("tav.json")).value("title").toString(), QStringLiteral("Edited here"));
    QVERIFY(readBytes(path("accounts.json")).contains("Everyday"));
}

// QTEST_GUILESS_MAIN builds a main around a QCoreApplication, which gives QSignalSpy, QTRY_COMPARE
// and the store's file watch an event loop without a GUI.
QTEST_GUILESS_MAIN(TstConfigStore)
#include "tst_configstore.moc"
