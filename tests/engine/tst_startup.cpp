/*
 * Start-up of the Engine and the reading of its summary, each test against folders of its own.
 * Building an Engine from home, data and tav folders creates the data folder and seeds it with the
 * plan, the account names and an assistant folder holding notes, a prompt and a wrapper script,
 * while a plan or notes already there are left as they are. Other tests look at what a new engine
 * has found: the link, the interpreter, the ledger and the summary. Summary parsing, the ledger
 * link built from a summary, and setters called from background threads make up the rest.
 */
#include "engine/Engine.h"
#include "platform/Files.h"
#include "platform/Json.h"
#include "platform/Queues.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Permission bits of a path, or -1 when stat fails, so a missing file can never pass as having the
// expected mode.
int modeOf(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    // The mask keeps the permission, setuid, setgid and sticky bits and drops the file type: a
    // folder made with 0700 gives 0700, not 040700.
    return int(st.st_mode & 07777);
}

QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void put(const QString& path, const QByteArray& data, int mode = 0644)
{
    // Parent folders come first, so a test can put a file deep inside a sandbox that has none of
    // them yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
    // The mode is set afterwards with chmod, which the umask does not touch, so the file ends with
    // exactly the bits asked for, 0644 unless a test says otherwise.
    f.close();
    ::chmod(QFile::encodeName(path).constData(), mode_t(mode));
}

// A summary with every key the tests read, the optional maps and source, an account with a
// non-ASCII name, and an "extra" key; the "everything" row expects it to read, so an unknown key
// is passed over. Its balances and dates feed the ledger link rows.
const QByteArray FullSummary = R"js({
  "generated": "2026-03-02 07:15",
  "checking_account": "Checking",
  "checking": 2310.4,
  "effective": 1980.15,
  "networth": 15432.1,
  "assets": 18000,
  "debts": 2567.9,
  "stale_days": 1,
  "balance_date": "2026-03-01T09:00:00",
  "accounts": {"Checking": 2310.4, "My Visa": -3, "Épargne": 1234.5},
  "account_dates": {"My Visa": "2026-02-27 (statement)"},
  "scenario_lows": {"A": 812.5},
  "scenario_ends": {"A": 4100},
  "source": "statements",
  "extra": "ignored"
})js";

} // namespace

class TstStartup : public QObject
{
    Q_OBJECT

    struct Sandbox
    {
        QTemporaryDir root;
        QString home() const { return root.filePath("home"); }
        // Two levels below the root, so the engine has to make a missing parent as well as the
        // data folder itself.
        QString data() const { return root.filePath("deep/data"); }
        QString tav() const { return root.filePath("tav"); }
        // A new Engine on each call over the same folders, so a test can start twice and see what
        // the second start does with what the first left.
        std::unique_ptr<Engine> make() { return std::make_unique<Engine>(home(), data(), tav()); }
    };

private slots:
    void freshDataFolderIsCreatedAndSeeded()
    {
        Sandbox s;
        // The tav folder's docs/AI.md is what the assistant's README is made from; the engine puts
        // a comment naming the data folder above it, as checked further down.
        put(s.tav() + "/docs/AI.md", "# Notes for your assistant\n");
        auto engine = s.make();
        QCOMPARE(modeOf(s.data()), 0700);

        const QByteArray plan = contentOf(s.data() + "/tav.json");
        QCOMPARE(modeOf(s.data() + "/tav.json"), 0600);
        const QJsonObject o = QJsonDocument::fromJson(plan).object();
        QCOMPARE(o.keys(), (QStringList{"cards", "checking_account", "daily_subs", "daily_variable", "estimates",
                                        "horizon_days", "incomes", "milestones", "monthly", "recurring_income",
                                        "scenarios", "spark_order", "title", "watch"}));
        QCOMPARE(o.value("title").toString(), QStringLiteral("Where the money is"));
        QCOMPARE(o.value("checking_account").toString(), QStringLiteral("Checking"));
        QCOMPARE(o.value("horizon_days").toInt(), 150);
        QCOMPARE(o.value("daily_subs").toDouble(), 0.0);
        // A JSON comparison cannot tell 150 from 150.0, so the raw bytes are searched to see the
        // number written whole.
        QVERIFY(plan.contains("\"horizon_days\": 150")); // written as a whole number
        QCOMPARE(o.value("scenarios").toObject().value("A").toObject(),
                 (QJsonObject{{"label", "as things are"}, {"events", QJsonArray()}}));
        QCOMPARE(o.value("estimates").toObject(), QJsonObject());
        // Keys come out in sorted order in the file itself.
        QVERIFY(plan.indexOf("\"cards\"") < plan.indexOf("\"checking_account\""));
        QVERIFY(plan.indexOf("\"title\"") < plan.indexOf("\"watch\""));

        // Account names start as an empty object followed by a line feed.
        QCOMPARE(contentOf(s.data() + "/accounts.json"), QByteArray("{}\n"));
        QCOMPARE(modeOf(s.data() + "/accounts.json"), 0600);

        const QString ai = s.data() + "/ai";
        QCOMPARE(modeOf(ai), 0700);
        QCOMPARE(
            contentOf(ai + "/README.md"),
            ("<!-- written by Purslet · data folder: " + s.data() + " -->\n\n# Notes for your assistant\n").toUtf8());
        QCOMPARE(modeOf(ai + "/purslet"), 0700);
        // The prompt is exactly what Engine::assistantPrompt gives for this folder, with no line
        // feed added at the end.
        QCOMPARE(contentOf(ai + "/prompt.txt"), Engine::assistantPrompt(s.data()).toUtf8());
        QVERIFY(!contentOf(ai + "/prompt.txt").endsWith('\n'));
        QVERIFY(contentOf(ai + "/prompt.txt")
                    .startsWith(("Read " + s.data() + "/ai/README.md first — it explains the files in " + s.data()
                                 + " and the one tool to use.\nThen run `./purslet cards suggest --json`")
                                    .toUtf8()));
    }

    void existingFilesAreNeverTouched()
    {
        Sandbox s;
        put(s.data() + "/tav.json", "{ broken", 0644);
        put(s.data() + "/ai/purslet", "old", 0644);
        put(s.data() + "/ai/README.md", "older copy");
        auto engine = s.make(); // no docs/AI.md in this tav folder
        // The broken plan keeps both its text and its 0644 mode: a plan already there is neither
        // repaired nor given the private mode.
        QCOMPARE(contentOf(s.data() + "/tav.json"), QByteArray("{ broken"));
        QCOMPARE(modeOf(s.data() + "/tav.json"), 0644);
        QCOMPARE(contentOf(s.data() + "/accounts.json"), QByteArray("{}\n"));
        // With no docs/AI.md to copy from, the README already there stays.
        QCOMPARE(contentOf(s.data() + "/ai/README.md"), QByteArray("older copy"));
        // The wrapper script is the exception: "old" at 0644 is written again as a bash script at
        // 0700.
        QCOMPARE(modeOf(s.data() + "/ai/purslet"), 0700);
        QVERIFY(contentOf(s.data() + "/ai/purslet").startsWith("#!/bin/bash\n"));
        QVERIFY(QFile::exists(s.data() + "/ai/prompt.txt"));
    }

    // A start killed while it writes the assistant's folder leaves a temporary file there; the next start clears
    // it, and nothing of the person's beside it.
    void aStartKilledMidWriteLeavesNothingAfterTheNext()
    {
        Sandbox s;
        // 64 KiB of notes, four times the limit set in the child, so writing the README cannot
        // finish.
        put(s.tav() + "/docs/AI.md", QByteArray(1 << 16, 'x'));
        // The start runs in a forked child, so its death by signal leaves this process free to
        // look at what was left behind.
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // Files may grow to 16 KiB: writing the assistant's notes kills the process (SIGXFSZ) before the rename.
            struct rlimit limit = {16384, 16384};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::signal(SIGXFSZ, SIG_DFL);
            s.make();
            ::_exit(0);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        // The child died of a signal instead of reaching _exit, so the write was cut short.
        QVERIFY(WIFSIGNALED(status));
        const QDir ai(s.data() + "/ai");
        // Names starting with a dot, hidden and system files included, sorted so the list compares
        // with a fixed one.
        const auto hidden = [](const QDir& dir) {
            QStringList names =
                dir.entryList(QDir::Files | QDir::Hidden | QDir::System).filter(QRegularExpression("^\\."));
            names.sort();
            return names;
        };
        // One leftover: the temporary file the killed start was writing.
        QCOMPARE(hidden(ai).size(), 1);
        // Dotted names ending in .tmp, close in look to a temporary file, that the next start must
        // leave alone.
        const QStringList persons{".README.md.2024-backup.tmp", ".notes.2025-drafts.tmp"}; // in sorted order
        for (const QString& name : persons)
            put(ai.filePath(name), "the person's");
        // Small notes this time, so the second start can finish writing.
        put(s.tav() + "/docs/AI.md", "# Notes\n");
        auto engine = s.make();
        // Only the person's two files remain: the killed start's file went and theirs stayed.
        QCOMPARE(hidden(ai), persons);
        // The new README ends with the new notes; the comment line naming the data folder comes
        // before them.
        QCOMPARE(contentOf(ai.filePath("README.md")).right(8), QByteArray("# Notes\n"));
    }

    void deletedAccountNamesAreSeededAgain()
    {
        Sandbox s;
        s.make();
        // A plan of the person's own replaces the seeded one before the second start, which must
        // keep it while the deleted account names come back as {}.
        put(s.data() + "/tav.json", "{\"title\": \"mine\"}\n");
        QFile::remove(s.data() + "/accounts.json");
        s.make();
        QCOMPARE(contentOf(s.data() + "/accounts.json"), QByteArray("{}\n"));
        QCOMPARE(contentOf(s.data() + "/tav.json"), QByteArray("{\"title\": \"mine\"}\n"));
    }

    void wrapperScriptPassesHostilePathsWhole()
    {
        // A data folder whose name holds quotes, a dollar sign and a backquote must reach the tool unchanged and run
        // nothing.
        QTemporaryDir root;
        // The folder's name holds a single quote, double quotes, a dollar sign and a backquoted
        // command; the tav folder's name holds a $( ) command.
        const QString data = root.filePath("it's \"my\" $HOME `touch pwned` data");
        const QString tav = root.filePath("tav $(x)");
        // The fake tool prints PURSLET_ROOT and then each argument on a line of its own, so a
        // split or altered argument shows in the output.
        put(tav + "/purslet", "#!/bin/bash\nprintf '%s\\n' \"$PURSLET_ROOT\" \"$@\"\n", 0755);
        Engine engine(root.filePath("home"), data, tav);
        const QByteArray script = contentOf(data + "/ai/purslet");
        const QList<QByteArray> lines = script.split('\n');
        QCOMPARE(lines.size(), 5); // four lines, each ended by a line feed
        QCOMPARE(lines.at(0), QByteArray("#!/bin/bash"));
        QCOMPARE(lines.at(1),
                 QByteArray("# runs the Purslet tool against this data folder — written by the app, safe to re-run"));
        // "$@" in double quotes hands each argument on as one word, so "two words" arrives whole.
        QVERIFY(lines.at(3).endsWith(" \"$@\""));

        QProcess p;
        p.setWorkingDirectory(root.path());
        // Run from the root, so a backquote that did run would create pwned there.
        p.start("/bin/bash", {data + "/ai/purslet", "cards", "two words"});
        QVERIFY(p.waitForFinished(10000));
        // The exact data path comes through, then cards, then "two words" as a single argument.
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()), data + "\ncards\ntwo words\n");
        QVERIFY(!QFile::exists(root.filePath("pwned")));
    }

    void checksAtStartUp()
    {
        Sandbox s;
        // The fake link tool prints that its access URL is configured yet exits with 1; the engine
        // still counts as linked, so the exit status alone does not decide.
        put(s.tav() + "/bin/simplefin_pull.py", "import sys\nprint('access URL: configured')\nsys.exit(1)\n");
        // A ledger of one header line is enough for hasStatements.
        put(s.data() + "/ledger/statements.csv", "id,account\n");
        put(s.data() + "/today.json", FullSummary);
        auto engine = s.make();
        QVERIFY(engine->pythonOK());
        QVERIFY(engine->linked());
        QVERIFY(engine->hasStatements());
        QVERIFY(engine->summary().has_value());
        QVERIFY(!engine->busy());
        QVERIFY(engine->lastError().isEmpty());
        QVERIFY(engine->unnamedAccounts().isEmpty());
    }

    void missingLinkToolMeansNotLinked()
    {
        Sandbox s;
        auto engine = s.make();
        QVERIFY(engine->pythonOK()); // no answer from the status tool: the interpreter is checked on its own
        QVERIFY(!engine->linked());
        QVERIFY(!engine->hasStatements());
        QVERIFY(!engine->summary().has_value());
    }

    void statementsFlagFollowsTheLedger()
    {
        Sandbox s;
        auto engine = s.make();
        QSignalSpy spy(engine.get(), &Engine::hasStatementsChanged);
        put(s.data() + "/ledger/statements.csv", "id\n");
        engine->refreshStatements();
        QVERIFY(engine->hasStatements());
        QFile::remove(s.data() + "/ledger/statements.csv");
        // Starts true, so only the background call's own reading can make it false.
        bool seenBeforeMainRan = true;
        inBackground([&] {
            engine->refreshStatements();
            seenBeforeMainRan = engine->hasStatements();
        });
        // QTRY_VERIFY runs the event loop until the queued change arrives or the wait runs out.
        QTRY_VERIFY(!engine->hasStatements());
        QVERIFY(seenBeforeMainRan); // the background call only queued the change
        // Two changes: on after the first refresh, off after the queued one.
        QCOMPARE(spy.count(), 2);
    }

    void summaryReading_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("present");
        // Only the required keys. Each row changes one thing: stale_days must be there and a whole
        // number, every balance a number, and the text one JSON value with nothing after it;
        // optional keys may be null, and networth_problem may hold any type.
        QByteArray bare = R"({"generated":"g","checking_account":"Checking","checking":1,"effective":2,"networth":3,
            "assets":4,"debts":5,"stale_days":0,"balance_date":"2026-03-01","accounts":{}})";
        QTest::newRow("everything") << FullSummary << true;
        QTest::newRow("without the optional keys") << bare << true;
        QTest::newRow("without stale_days") << QByteArray(bare).replace("\"stale_days\":0,", "") << false;
        QTest::newRow("half a stale day")
            << QByteArray(bare).replace("\"stale_days\":0", "\"stale_days\":0.5") << false;
        QTest::newRow("stale_days as text")
            << QByteArray(bare).replace("\"stale_days\":0", "\"stale_days\":\"0\"") << false;
        QTest::newRow("balance of an account as text") << QByteArray(bare).replace("{}", "{\"A\":\"1\"}") << false;
        // An optional key holding null reads as absent.
        QTest::newRow("optional null") << QByteArray(bare).replace("{}", "{}, \"source\": null") << true;
        QTest::newRow("why net worth is not known")
            << QByteArray(bare).replace("{}", "{}, \"networth_problem\": \"holdings.json is not a regular file\"")
            << true;
        QTest::newRow("net worth not known, said oddly")
            << QByteArray(bare).replace("{}", "{}, \"networth_problem\": 1") << true;
        QTest::newRow("not JSON") << QByteArray("<html>") << false;
        QTest::newRow("trailing garbage") << bare + "x" << false;
    }
    void summaryReading()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, present);
        QCOMPARE(Engine::Summary::fromJson(json).has_value(), present);
    }

    void summaryFields()
    {
        const auto s = Engine::Summary::fromJson(FullSummary);
        QVERIFY(s);
        QCOMPARE(s->effective, 1980.15);
        QCOMPARE(s->staleDays, qint64(1));
        QCOMPARE(s->accounts.value("My Visa"), -3.0);
        QCOMPARE(s->scenarioLows->value("A"), 812.5);
        QCOMPARE(s->source, std::optional<QString>("statements"));
        const auto bare = Engine::Summary::fromJson(R"({"generated":"g","checking_account":"C","checking":1,
            "effective":2,"networth":3,"assets":4,"debts":5,"stale_days":0,"balance_date":"d","accounts":{}})");
        // With only the required keys, every optional field is empty.
        QVERIFY(bare && !bare->source && !bare->accountDates && !bare->scenarioLows && !bare->scenarioEnds
                && !bare->networthProblem);
        // net worth is not known whenever the key holds anything: a text says why
        for (const auto& [value, why] : {std::pair{QByteArray("\"holdings.json is not a regular file\""),
                                                   std::optional<QString>("holdings.json is not a regular file")},
                                         std::pair{QByteArray("[]"), std::optional<QString>(QString())},
                                         std::pair{QByteArray("null"), std::optional<QString>()}}) {
            // The value is spliced in raw: a text gives that text, an array gives an empty text
            // that still marks net worth unknown, and null gives no problem at all.
            const auto read = Engine::Summary::fromJson(R"({"generated":"g","checking_account":"C","checking":1,
                "effective":2,"networth":3,"assets":4,"debts":5,"stale_days":0,"balance_date":"d","accounts":{},
                "networth_problem":)" + value + "}");
            QVERIFY(read);
            QCOMPARE(read->networthProblem, why);
        }
    }

    void reloadFollowsTheFile()
    {
        Sandbox s;
        put(s.data() + "/today.json", FullSummary);
        auto engine = s.make();
        QVERIFY(engine->summary());
        QSignalSpy spy(engine.get(), &Engine::summaryChanged);
        QFile::remove(s.data() + "/today.json");
        // Reloading after the file is gone clears the summary and announces it once.
        engine->reloadSummary();
        QVERIFY(!engine->summary());
        QCOMPARE(spy.count(), 1);
    }

    void ledgerHash_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("hash");
        // The link is built from fixed parts and the summary: account and what carry the name
        // percent-encoded, sum is all-net, via is the caller's text, bal the balance to two
        // decimals and asof the first ten characters of its date. For Checking, 2310.4 becomes
        // 2310.40 and 2026-03-01T09:00:00 becomes 2026-03-01.
        QTest::newRow("blank in the name, balance to two decimals, date cut to ten")
            << "Checking"
            << "account=Checking&sum=all-net&via=From%20the%20menu%20bar&what=Checking&bal=2310.40&asof=2026-03-01";
        // My Visa has its own entry in account_dates, "2026-02-27 (statement)", cut to 2026-02-27
        // in place of balance_date; -3 gives -3.00.
        QTest::newRow("own date and a negative balance")
            << "My Visa"
            << "account=My%20Visa&sum=all-net&via=From%20the%20menu%20bar&what=My%20Visa&bal=-3.00&asof=2026-02-27";
        // É is two UTF-8 bytes, C3 and 89, each percent-encoded.
        QTest::newRow("letters outside ASCII are percent-encoded")
            << "Épargne"
            << "account=%C3%89pargne&sum=all-net&via=From%20the%20menu%20bar&what=%C3%89pargne&bal=1234.50&asof=2026-"
               "03-01";
        // A name absent from the accounts map has no balance or date, so the link stops after
        // what; the & inside it becomes %26.
        QTest::newRow("unknown account ends after what")
            << "Old & Closed"
            << "account=Old%20%26%20Closed&sum=all-net&via=From%20the%20menu%20bar&what=Old%20%26%20Closed";
    }
    void ledgerHash()
    {
        QFETCH(QString, account);
        QFETCH(QString, hash);
        const auto s = Engine::Summary::fromJson(FullSummary);
        QCOMPARE(s->ledgerHash(account, "From the menu bar"), hash);
    }

    void guidePage()
    {
        Sandbox s;
        auto engine = s.make();
        put(s.tav() + "/help/index.html", "<html></html>");
        // The page is written after the engine started, and its path still comes back.
        QCOMPARE(engine->guideHTML(), s.tav() + "/help/index.html");
    }

    void settersFromBackgroundLandOnMain()
    {
        Sandbox s;
        auto engine = s.make();
        QSignalSpy busy(engine.get(), &Engine::busyChanged);
        // The setters are called off the main thread; their effects are expected to reach the
        // properties only later, through the event loop.
        inBackground([&] {
            engine->setBusy(true);
            engine->setLog("▶ pull\n");
            engine->setLastError("Nothing pulled yet — press Refresh.");
        });
        QTRY_VERIFY(engine->busy());
        QTRY_COMPARE(engine->lastError(), QStringLiteral("Nothing pulled yet — press Refresh."));
        // Read without waiting: the log was set before lastError, whose change has already landed.
        QCOMPARE(engine->log(), QStringLiteral("▶ pull\n"));
        // busy changed once, to true.
        QCOMPARE(busy.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TstStartup)
#include "tst_startup.moc"
