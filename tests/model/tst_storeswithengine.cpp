/*
 * Tests the config and cards stores built on a real Engine over a temporary folder tree of home,
 * data and tav. One test checks that a save keeps every key of the seeded plan. Another puts small
 * Python scripts in place of the ledger and card tools and checks that a tag runs both, in order,
 * and posts CardsRendered. The data-driven test puts a FIFO or a troublesome link in place of each
 * file read at start, then reads everything in a child run of this same executable so that a
 * blocking read can be killed. main picks between that child read and the test run by the
 * PURSLET_READ_PROBE variable.
 */
#include "engine/Engine.h"
#include "model/CardsStore.h"
#include "model/ConfigStore.h"
#include "platform/Notifications.h"
#include "platform/UserDefaults.h"

#include "support/ModelTestFiles.h"

#include "model/CardSummary.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <QProcess>
#include <QTextStream>

#include <sys/stat.h>
#include <unistd.h>

// The stores as the application makes them: on the engine's data folder, with the files the engine seeds.
class TstStoresWithEngine : public QObject
{
    Q_OBJECT
private slots:
    void seededPlanRoundTrips();
    void tagRedrawsTheCardPagesThroughTheEngine();
    void everyKindOfFileAtEachReadAnswersInTime_data();
    void everyKindOfFileAtEachReadAnswersInTime();
};

void TstStoresWithEngine::seededPlanRoundTrips()
{
    QTemporaryDir root;
    // Only home and tav/bin are made here; the data path is passed to the Engine but not created
    // by the test.
    QDir(root.path()).mkpath("home");
    QDir(root.path()).mkpath("tav/bin");
    Engine engine(root.filePath("home"), root.filePath("data"), root.filePath("tav"));

    ConfigStore config(engine);
    QCOMPARE(config.dataDir(), engine.dataDir());
    QVERIFY2(config.error().isEmpty(), qPrintable(config.error()));
    // The seeded plan must parse to a non-empty object, or the round-trip loop below would check
    // nothing.
    const QJsonObject seeded = QJsonDocument::fromJson(readBytes(config.tavPath())).object();
    QVERIFY(!seeded.isEmpty());

    config.save();
    QVERIFY2(config.error().isEmpty(), qPrintable(config.error()));
    const QJsonObject saved = QJsonDocument::fromJson(readBytes(config.tavPath())).object();
    // Only seeded keys are compared, so extra keys added by save() pass unnoticed.
    for (auto it = seeded.begin(); it != seeded.end(); ++it)
        QCOMPARE(saved.value(it.key()), it.value());

    CardsStore cards(engine);
    // The store must hold this very engine, compared by address.
    QCOMPARE(cards.engine(), &engine);
    QCOMPARE(cards.dataDir(), engine.dataDir());
    QVERIFY(cards.error().isEmpty());
}

void TstStoresWithEngine::tagRedrawsTheCardPagesThroughTheEngine()
{
    QTemporaryDir root;
    QDir(root.path()).mkpath("home");
    QDir(root.path()).mkpath("tav/bin");
    // Stand-ins for the ledger and card tools: each notes its run; the card tool writes the summaries.
    writeBytes(root.filePath("tav/bin/gen_ledger.py"), "open('runs.txt', 'a').write('ledger\\n')\n");
    writeBytes(root.filePath("tav/bin/gen_cards.py"),
               "import json\n"
               "open('runs.txt', 'a').write('cards\\n')\n"
               "json.dump([{'id': 'trip', 'name': 'Trip', 'emoji': '', 'color': '#dd6a52', 'note': '',\n"
               "  'budget': 0, 'since': '', 'until': '', 'rows': 1, 'hand': 1, 'provisional': 0, 'out': 5,\n"
               "  'in': 0, 'net': -5, 'transfers': 0, 'first': '2026-01-01', 'last': '2026-01-01',\n"
               "  'top_payees': [], 'months': [], 'page': 'cards/trip.html'}], open('cards-summary.json', 'w'))\n");
    UserDefaults defaults(root.filePath("settings.ini"));
    Engine engine(root.filePath("home"), root.filePath("data"), root.filePath("tav"));
    // Defaults are set before the CardsStore is built from the engine.
    engine.setUserDefaults(&defaults);
    writeBytes(QDir(engine.dataDir()).filePath("cards.json"), R"({"cards": [{"id": "trip", "name": "Trip"}]})");

    CardsStore cards(engine);
    // Before the tag no cards-summary.json exists, so there are no summaries.
    QVERIFY(cards.summaries().isEmpty());
    // The spy is attached before handle() so that an early notice is not missed.
    QSignalSpy notices(&NotificationHub::instance(), &NotificationHub::posted);
    cards.handle({{"type", "tag"}, {"key", "row-1"}, {"card", "trip"}, {"on", true}});
    // The wait polls the event loop for up to 20 s, matching the signal's arguments as a list: the
    // notice kind and an empty map.
    QTRY_VERIFY_WITH_TIMEOUT(notices.contains(QVariantList{Notice::CardsRendered, QVariantMap()}), 20000);
    // Each tool ran exactly once, ledger before cards.
    QCOMPARE(readBytes(QDir(engine.dataDir()).filePath("runs.txt")), QByteArray("ledger\ncards\n"));
    QCOMPARE(cards.summaries().size(), 1);
    QCOMPARE(cards.tags().value("row-1"), QStringList{"trip"});
}

// What the application reads at start and on the Setup tab, from the data folder and the bank feed's folder, with a
// FIFO or a device in a file's place: each read answers at once (a hang fails the row after a few seconds instead of
// holding the run), and a file the stores own is "not readable" by name, as a broken one is.
void TstStoresWithEngine::everyKindOfFileAtEachReadAnswersInTime_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("said");
    const QStringList files{"data/tav.json",
                            "data/accounts.json",
                            "data/cards.json",
                            "data/today.json",
                            "data/cards-summary.json",
                            "data/notes.json",
                            "home/.config/purslet/simplefin_state.json",
                            "data/ledger/inbox/2026-01-01-simplefin-balances.csv"};
    // Only these three store-owned files have an expected message; for the others, value() gives
    // an empty string.
    const QHash<QString, QString> said{
        {"data/tav.json", "plan: tav.json could not be read"},
        {"data/accounts.json", "names: accounts.json could not be read"},
        {"data/cards.json", "cards: cards.json could not be read"},
    };
    // This gives 8 files times 4 kinds, or 32 rows.
    for (const QString& file : files) {
        for (const char* kind : {"a FIFO", "a link to a FIFO", "a link to /dev/zero", "a link in a loop"})
            QTest::addRow("%s as %s", qPrintable(file), kind) << file << QString::fromLatin1(kind) << said.value(file);
    }
}

void TstStoresWithEngine::everyKindOfFileAtEachReadAnswersInTime()
{
    QFETCH(QString, file);
    QFETCH(QString, kind);
    QFETCH(QString, said);
    QTemporaryDir root;
    QDir(root.path()).mkpath("home/.config/purslet");
    QDir(root.path()).mkpath("data/ledger/inbox");
    QDir(root.path()).mkpath("tav/bin");
    // The paths are encoded for the POSIX calls below.
    const QByteArray path = QFile::encodeName(root.filePath(file));
    const QByteArray pipe = QFile::encodeName(root.filePath("pipe"));
    // A spare FIFO is always made, so that the "link to a FIFO" kind has a target.
    QVERIFY(::mkfifo(pipe.constData(), 0600) == 0);
    // The last branch links the path to itself, which any open of it sees as a symlink loop.
    if (kind == "a FIFO")
        QVERIFY(::mkfifo(path.constData(), 0600) == 0);
    else if (kind == "a link to a FIFO")
        QVERIFY(::symlink(pipe.constData(), path.constData()) == 0);
    else if (kind == "a link to /dev/zero")
        QVERIFY(::symlink("/dev/zero", path.constData()) == 0);
    else
        QVERIFY(::symlink(path.constData(), path.constData()) == 0);

    // Read by a process of its own (this program again, told so), which is stopped when it does not answer in time.
    QProcess probe;
    // The child inherits this environment plus the probe variable, which makes main run
    // readEverything on root instead of the tests.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PURSLET_READ_PROBE"), root.path());
    probe.setProcessEnvironment(env);
    probe.start(QCoreApplication::applicationFilePath(), {});
    // On a hang the child is killed and reaped before the row fails, so the run moves on to the
    // next row.
    if (!probe.waitForFinished(20000)) {
        probe.kill();
        probe.waitForFinished();
        QFAIL(qPrintable(QStringLiteral("the application still waits on %1 after 20 s").arg(file)));
    }
    const QByteArray text = probe.readAllStandardOutput();
    // A crash or a non-zero exit fails the row, with the child's output as the message.
    const bool exited = probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
    QVERIFY2(exited, text.constData());
    const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    // The six lines are joined with no trailing newline, so splitting gives exactly six.
    QCOMPARE(lines.size(), 6);
    // Nothing else read as if the file held something.
    QCOMPARE(lines.mid(3), (QStringList{"summary: none", "feed: 0 -", "card summaries: 0"}));
    // For example, "data/tav.json as a FIFO" expects the plan line to start with "plan: tav.json
    // could not be read" and to say "not a regular file"; the names and cards lines must then end
    // right after their prefix.
    for (const QString& line : lines.mid(0, 3)) {
        if (!said.isEmpty() && line.startsWith(said.section(QLatin1Char(':'), 0, 0) + QLatin1Char(':'))) {
            QVERIFY2(line.startsWith(said), qPrintable(line));
            QVERIFY2(line.contains(kind == "a link in a loop" ? "loop" : "not a regular file"), qPrintable(line));
        } else {
            QVERIFY2(line.endsWith(": "), qPrintable(line));
        }
    }
}

// The reads of everyKindOfFileAtEachReadAnswersInTime, in the data folder below `root`: one line for each.
int readEverything(const QString& root)
{
    // The same engine and stores the application builds, over the given root.
    Engine engine(root + QStringLiteral("/home"), root + QStringLiteral("/data"), root + QStringLiteral("/tav"));
    ConfigStore config(engine);
    CardsStore cards(engine);
    const engine::LinkStatus status = engine.linkStatus();
    const QList<CardSummary> summaries = CardSummary::readFile(root + QStringLiteral("/data/cards-summary.json"));
    // config.error() feeds both the plan and the names lines, so each is shown only when its own
    // failure flag is set.
    const QStringList lines{
        QStringLiteral("plan: ") + (config.loadFailed() ? config.error() : QString()),
        QStringLiteral("names: ") + (config.accountsLoadFailed() ? config.error() : QString()),
        QStringLiteral("cards: ") + (cards.readOnly() ? cards.error() : QString()),
        QStringLiteral("summary: %1").arg(engine.summary() ? "read" : "none"),
        QStringLiteral("feed: %1 %2").arg(status.accountsFound).arg(status.lastPull ? "pulled" : "-"),
        QStringLiteral("card summaries: %1").arg(summaries.size())};
    QTextStream(stdout) << lines.join(QLatin1Char('\n'));
    return 0;
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // In probe mode the process does only the reads and never runs the tests.
    if (qEnvironmentVariableIsSet("PURSLET_READ_PROBE"))
        return readEverything(qEnvironmentVariable("PURSLET_READ_PROBE"));
    TstStoresWithEngine test;
    // This records the source path so QFINDTESTDATA works under a custom main.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_storeswithengine.moc"
