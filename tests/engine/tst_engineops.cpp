// The engine's operations against fake tools: every command line, the token on
// standard input only, the transcripts, the error recording, the debounced
// redraw and the statement import's temporary PDF text.

#include "engine/Engine.h"
#include "platform/Notifications.h"
#include "platform/UserDefaults.h"

#include "support/FakeTav.h"
#include "support/TestPdf.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

// Lets FakeBehaviour serve as a data column that QFETCH can read.
Q_DECLARE_METATYPE(FakeBehaviour)

namespace {

// The order in which a full render runs the page tools, which renderSequences and
// morningWithoutLink compare against.
const QStringList kAllPages{"gen_today.py",    "gen_spend_calendar.py", "gen_ledger.py", "gen_cards.py",
                            "gen_holdings.py", "gen_accounts.py",       "gen_budget.py"};

// Counts the spy records whose first argument equals name, that is, how many times one notice was
// posted.
int countOf(const QSignalSpy& spy, const QString& name)
{
    int n = 0;
    for (const QList<QVariant>& args : spy)
        n += args.at(0).toString() == name ? 1 : 0;
    return n;
}

QStringList without(QStringList list, const QString& script)
{
    list.removeAll(script);
    return list;
}

} // namespace

// init gives every test function and every data row a fresh temporary root, fake tav folder and
// settings file, so no state carries over between them.
class TstEngineOps : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<FakeTav> m_tav;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<Engine> m_engine;

    QString dataPath(const QString& rel) const { return m_root->filePath("data/" + rel); }

    // Makes the engine over the fake tools; `linked` decides the link-status answer at start-up.
    void makeEngine(bool linked)
    {
        // The link-status answer must be in place before the engine is made, because linked() is
        // compared right after. Clearing the calls afterwards leaves tests seeing only their own
        // runs.
        m_tav->set("simplefin_pull.py", {linked ? "access URL: configured\n" : "no access URL configured\n", 0});
        m_engine = std::make_unique<Engine>(m_root->filePath("home"), m_root->filePath("data"), m_tav->path());
        m_engine->setUserDefaults(m_defaults.get());
        // On failure, QCOMPARE returns only from this helper; the calling test keeps running.
        QCOMPARE(m_engine->linked(), linked);
        m_tav->clearCalls();
    }

    // The link-status answer stays as it was at start-up, and the pull gets its own behaviour.
    void setPull(bool linked, const FakeBehaviour& pull)
    {
        // One fake plays both the status check and the pull: the pull's output carries the status phrase when
        // linked, which the status check reads and the pull's callers ignore.
        FakeBehaviour b = pull;
        if (linked)
            b.output = "access URL: configured\n" + b.output;
        m_tav->set("simplefin_pull.py", b);
    }

private slots:
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        QDir(m_root->path()).mkpath("home");
        m_tav = std::make_unique<FakeTav>();
        QVERIFY(m_tav->isValid());
        m_tav->addAll();
        m_defaults = std::make_unique<UserDefaults>(m_root->filePath("settings.ini"));
    }

    void cleanup()
    {
        // The engine goes first, because it holds the settings object handed over by
        // setUserDefaults and paths into the root and tav folders.
        m_engine.reset();
        m_defaults.reset();
        m_tav.reset();
        m_root.reset();
    }

    // --- Render sequences ---------------------------------------------------------------------------------------

    void renderSequences_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QStringList>("scripts");
        QTest::addColumn<QStringList>("failing"); // fail with status 3 ("<script> broke")
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("lastError"); // "earlier" is what the engine held before

        // With no failures, the preset "earlier" survives. A clean render does not clear
        // lastError.
        QTest::newRow("full render runs every page in order") << "render" << kAllPages << QStringList{} << 0 << "earlier";
        QTest::newRow("first failure wins and every page still runs")
            << "render" << kAllPages << QStringList{"gen_today.py", "gen_budget.py"} << 3 << "gen_today.py broke";
        QTest::newRow("a later failure is recorded when it is the first")
            << "render" << kAllPages << QStringList{"gen_budget.py"} << 3 << "gen_budget.py broke";
        QTest::newRow("cards: ledger then cards") << "renderCards" << QStringList{"gen_ledger.py", "gen_cards.py"}
                                                  << QStringList{"gen_cards.py"} << 3 << "gen_cards.py broke";
        // A failing budget page sets the status but leaves lastError alone.
        QTest::newRow("budget: budget then today, failure never recorded")
            << "renderBudget" << QStringList{"gen_budget.py", "gen_today.py"} << QStringList{"gen_budget.py"} << 3
            << "earlier";
        QTest::newRow("today alone") << "renderToday" << QStringList{"gen_today.py"} << QStringList{"gen_today.py"}
                                     << 3 << "gen_today.py broke";
        QTest::newRow("categories: ledger, calendar, cards, budget")
            << "renderCategories"
            << QStringList{"gen_ledger.py", "gen_spend_calendar.py", "gen_cards.py", "gen_budget.py"}
            << QStringList{"gen_spend_calendar.py"} << 3 << "gen_spend_calendar.py broke";
    }

    void renderSequences()
    {
        QFETCH(QString, op);
        QFETCH(QStringList, scripts);
        QFETCH(QStringList, failing);
        QFETCH(int, status);
        QFETCH(QString, lastError);

        makeEngine(false);
        for (const QString& script : scripts)
            m_tav->set(script, {script + " said hi\n", 0});
        for (const QString& script : failing)
            m_tav->set(script, {"working\n" + script + " broke\n", 3});
        // A preset error lets the test tell "not recorded" apart from "cleared".
        m_engine->setLastError("earlier");

        Engine::Result r;
        if (op == "render")
            r = m_engine->render();
        else if (op == "renderCards")
            r = m_engine->renderCards();
        else if (op == "renderBudget")
            r = m_engine->renderBudget();
        else if (op == "renderToday")
            r = m_engine->renderToday();
        else
            r = m_engine->renderCategories();

        QCOMPARE(m_tav->scriptsCalled(), scripts); // no theme pass with the theme unset
        QCOMPARE(r.status, status);
        QString output;
        // Failing tools' output is included too. For the cards row the expected text is
        // "gen_ledger.py said hi\nworking\ngen_cards.py broke\n".
        for (const QString& script : scripts)
            output += failing.contains(script) ? "working\n" + script + " broke\n" : script + " said hi\n";
        QCOMPARE(r.output, output);
        // The recorded message is "gen_today.py broke", the failing tool's last line, not its
        // first line "working".
        QCOMPARE(m_engine->lastError(), lastError);
        for (const FakeCall& call : m_tav->calls()) {
            QCOMPARE(call.args, QStringList{});
            // os.getcwd reports the resolved folder, so the expected path is canonicalised to
            // match even when the temporary path runs through a symlink.
            QCOMPARE(call.cwd, QDir(m_root->filePath("data")).canonicalPath());
        }
    }

    void themePass_data()
    {
        QTest::addColumn<QString>("theme"); // empty: unset
        QTest::addColumn<bool>("applies");
        QTest::newRow("unset theme applies nothing") << "" << false;
        // "classic" behaves like no theme at all.
        QTest::newRow("classic applies nothing") << "classic" << false;
        QTest::newRow("another theme is applied after the pages") << "dusk" << true;
    }

    void themePass()
    {
        QFETCH(QString, theme);
        QFETCH(bool, applies);
        makeEngine(false);
        if (!theme.isEmpty())
            m_defaults->setTheme(theme);
        m_engine->renderToday();
        const QList<FakeCall> calls = m_tav->calls();
        // renderToday makes a single page call, so a second call can only be the theme pass, and
        // it comes last.
        QCOMPARE(calls.size(), applies ? 2 : 1);
        if (applies) {
            QCOMPARE(calls.last().script, QString("theme_lib.py"));
            QCOMPARE(calls.last().args, QStringList{"apply"});
        }
    }

    void renderReloadsSummaryAndStatementsFlag()
    {
        makeEngine(false);
        QVERIFY(!m_engine->summary());
        QVERIFY(!m_engine->hasStatements());
        // Writes are relative to the tool's working folder, the data folder, so today.json lands
        // in data/.
        m_tav->set("gen_today.py", {"", 0, 0, {{"today.json", kFakeTodayJson}}});
        m_tav->set("gen_ledger.py", {"", 0, 0, {{"ledger/statements.csv", "id,account\n1,Visa\n"}}});

        // The narrower cards redraw reads neither.
        m_engine->renderCards();
        QVERIFY(!m_engine->summary());
        QVERIFY(!m_engine->hasStatements());

        // The budget redraw reads the summary only.
        m_engine->renderBudget();
        QVERIFY(m_engine->summary());
        QVERIFY(!m_engine->hasStatements());

        // The full render reads both; on another thread it queues them for the main thread.
        std::thread worker([this] { m_engine->render(); });
        worker.join();
        // This is checked right after join, before the event loop turns, to prove the flag update
        // was queued rather than made on the worker thread.
        QVERIFY(!m_engine->hasStatements());
        QTRY_VERIFY(m_engine->hasStatements());
    }

    void failureOnWorkerThreadReachesMainThread()
    {
        makeEngine(false);
        // Exit 1 with this output is turned into the friendly message below, and only once the
        // main thread runs its queue.
        m_tav->set("gen_today.py", {"no balances yet\n", 1});
        std::thread worker([this] { m_engine->renderToday(); });
        worker.join();
        QCOMPARE(m_engine->lastError(), QString());
        QTRY_COMPARE(m_engine->lastError(),
                     QString("Nothing to draw yet — link a bank under Setup, or import a statement (+ → Import "
                             "statements…)."));
    }

    // --- The refresh, the filing, the debounced redraw -----------------------------------------------------------

    void morningWithoutLink()
    {
        makeEngine(false);
        m_tav->set("gen_today.py", {"today drawn\n", 0, 0, {{"today.json", kFakeTodayJson}}});
        m_tav->set("gen_budget.py", {"budget drawn\n", 0});
        m_engine->setLastError("old trouble");
        // The hub is a singleton that outlives each test, so only notices posted after the spy is
        // made are counted.
        QSignalSpy posted(&NotificationHub::instance(), &NotificationHub::posted);
        QSignalSpy busy(m_engine.get(), &Engine::busyChanged);
        QThread* postedOn = nullptr;
        auto connection = connect(&NotificationHub::instance(), &NotificationHub::posted, this,
                                  [&postedOn](const QString&) { postedOn = QThread::currentThread(); });

        m_engine->morning(false);
        QVERIFY(!m_engine->busy()); // set by the main queue, not at once
        // The generous timeout covers the whole background run; the Rendered notice marks its end.
        QTRY_COMPARE_WITH_TIMEOUT(countOf(posted, Notice::Rendered), 1, 20000);
        disconnect(connection);

        QCOMPARE(postedOn, QThread::currentThread());
        // busyChanged fires twice, once on and once off.
        QCOMPARE(busy.count(), 2);
        QVERIFY(!m_engine->busy());
        QCOMPARE(m_engine->lastError(), QString());
        // Pages with default behaviour print nothing, so only the today and budget outputs appear
        // under the render heading.
        QCOMPARE(m_engine->log(), QString("▶ pull\n(no bank link: redrawing from your statements)\n\n▶ render\n"
                                          "today drawn\nbudget drawn\n"));
        QVERIFY(m_engine->summary());
        // No pull; the pages, then the link-status check on the main thread.
        const QList<FakeCall> calls = m_tav->calls();
        // The link-status check runs once more after the pages, so the pull fake appears last,
        // called with "status".
        QCOMPARE(m_tav->scriptsCalled(), kAllPages + QStringList{"simplefin_pull.py"});
        QCOMPARE(calls.last().args, QStringList{"status"});
    }

    void morningLinked_data()
    {
        QTest::addColumn<FakeBehaviour>("pull");
        QTest::addColumn<QStringList>("failingPages");
        QTest::addColumn<QString>("lastError");
        QTest::addColumn<int>("unnamed");

        QTest::newRow("a clean pull and render leave no error")
            << FakeBehaviour{"pulled 2 accounts\n", 0} << QStringList{} << QString() << 0;
        // lastError holds the engine's message for a failed pull, not the pull's own text, and the
        // render still runs.
        QTest::newRow("a failed pull still renders and keeps its message")
            << FakeBehaviour{"fetch failed: no route\n", 1} << QStringList{}
            << "Could not reach SimpleFIN Bridge. Check the internet connection and try again." << 0;
        QTest::newRow("a failing page replaces the pull's message")
            << FakeBehaviour{"fetch failed\n", 1} << QStringList{"gen_cards.py"} << "gen_cards.py broke" << 0;
        // The two ids in the report, A1 and A2, become two unnamed accounts.
        QTest::newRow("new accounts reported by the pull are published")
            << FakeBehaviour{"NEW ACCOUNTS FOUND\n{\"A1\": \"Chase\", \"A2\": \"Amex\"}\n", 0} << QStringList{}
            << QString() << 2;
    }

    void morningLinked()
    {
        QFETCH(FakeBehaviour, pull);
        QFETCH(QStringList, failingPages);
        QFETCH(QString, lastError);
        QFETCH(int, unnamed);

        makeEngine(true);
        // Start-up used the plain answer. From here on the pull prints the status phrase too, so
        // the check that follows the render still reads linked.
        setPull(true, pull);
        for (const QString& page : failingPages)
            m_tav->set(page, {page + " broke\n", 2});
        QSignalSpy posted(&NotificationHub::instance(), &NotificationHub::posted);

        m_engine->morning(false);
        QTRY_COMPARE_WITH_TIMEOUT(countOf(posted, Notice::Rendered), 1, 20000);

        QCOMPARE(m_engine->lastError(), lastError);
        QCOMPARE(m_engine->unnamedAccounts().size(), unnamed);
        QString pages;
        for (const QString& page : failingPages)
            pages += page + " broke\n";
        // The log's pull section starts with the status phrase because one fake plays both roles.
        QCOMPARE(m_engine->log(), "▶ pull\naccess URL: configured\n" + pull.output + "\n▶ render\n" + pages);
        const QList<FakeCall> calls = m_tav->calls();
        QCOMPARE(calls.first().script, QString("simplefin_pull.py"));
        QCOMPARE(calls.first().args, QStringList{"pull"});
        QCOMPARE(calls.last().args, QStringList{"status"});
        QVERIFY(m_engine->linked());
    }

    void fileProvisional()
    {
        makeEngine(true);
        // A failing ingest still leads to a render, and its output is turned into the "press
        // Refresh" message.
        m_tav->set("ingest.py", {"no simplefin balances file\n", 1});
        m_tav->set("gen_ledger.py", {"ledger drawn\n", 0});
        QSignalSpy posted(&NotificationHub::instance(), &NotificationHub::posted);

        m_engine->fileProvisional();
        QTRY_COMPARE_WITH_TIMEOUT(countOf(posted, Notice::Rendered), 1, 20000);

        QCOMPARE(m_engine->log(), QString("▶ ingest\nno simplefin balances file\n\n▶ render\nledger drawn\n"));
        QCOMPARE(m_engine->lastError(), QString("Nothing pulled yet — press Refresh."));
        QVERIFY(!m_engine->busy());
        // The ingest, the pages, and no link-status check after them.
        QCOMPARE(m_tav->scriptsCalled(), QStringList{"ingest.py"} + kAllPages);
        QCOMPARE(m_tav->calls().first().args, QStringList{});
    }

    void redrawSoonDebounces()
    {
        makeEngine(false);
        QSignalSpy posted(&NotificationHub::instance(), &NotificationHub::posted);
        // Three requests 100 ms apart, each within the 0.4 s delay of the one before, collapse
        // into a single redraw.
        m_engine->redrawSoon(0.4);
        QTest::qWait(100);
        m_engine->redrawSoon(0.4);
        QTest::qWait(100);
        m_engine->redrawSoon(0.4);
        QTRY_COMPARE_WITH_TIMEOUT(countOf(posted, Notice::Rendered), 1, 20000);
        // Waiting longer than the delay would let a second, still pending redraw post a second
        // notice.
        QTest::qWait(700);
        QCOMPARE(countOf(posted, Notice::Rendered), 1);
        QCOMPARE(m_tav->scriptsCalled(),
                 (QStringList{"gen_ledger.py", "gen_spend_calendar.py", "gen_cards.py", "gen_budget.py"}));
        QVERIFY(!m_engine->busy());
        // The debounced redraw runs the categories set of pages and writes nothing to the
        // transcript.
        QCOMPARE(m_engine->log(), QString());
    }

    // --- The bank-feed link ---------------------------------------------------------------------------------------

    void claimPassesTokenOnStandardInputOnly()
    {
        makeEngine(false);
        // Any distinctive string works here; the test only checks where it shows up.
        const QString token = "aHR0cHM6Ly9icmlkZ2Uuc2ltcGxlZmluLm9yZy9jbGFpbS9zZWNyZXQ=";
        // The claim fails, the status check after it says linked.
        m_tav->set("simplefin_pull.py", {"access URL: configured\nclaim refused\n", 2});

        const Engine::Result r = m_engine->claim(token);
        QCOMPARE(r.status, 2);
        QVERIFY(m_engine->linked());

        const QList<FakeCall> calls = m_tav->calls();
        QCOMPARE(calls.size(), 2);
        QCOMPARE(calls.at(0).args, (QStringList{"claim", "--token-stdin"}));
        // The token arrives on standard input followed by a newline, while the arguments carry
        // only "--token-stdin".
        QCOMPARE(calls.at(0).stdinText, token + "\n");
        QCOMPARE(calls.at(1).args, QStringList{"status"});
        QCOMPARE(calls.at(1).stdinText, QString());
        // No environment value of either call may contain the token.
        for (const FakeCall& call : calls) {
            for (const QString& value : call.env)
                QVERIFY(!value.contains(token));
        }
        QCOMPARE(m_engine->log(), QString());
    }

    void statusAnswer_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("linked");
        // The phrase decides the answer; the exit status does not.
        QTest::newRow("phrase with a failing status still counts") << "access URL: configured\n" << 1 << true;
        QTest::newRow("the not-linked phrase") << "no access URL configured\n" << 0 << false;
    }

    void statusAnswer()
    {
        QFETCH(QString, output);
        QFETCH(int, status);
        QFETCH(bool, linked);
        // Starting from the opposite state means refreshStatus has to change the answer.
        makeEngine(!linked);
        m_tav->set("simplefin_pull.py", {output, status});
        m_engine->refreshStatus();
        QCOMPARE(m_engine->linked(), linked);
    }

    void pullArgumentsAndNewAccounts()
    {
        makeEngine(true);
        // Here the report sits on the same line as its marker, whereas in morningLinked it is on
        // the next line; both forms are parsed.
        m_tav->set("simplefin_pull.py", {"NEW ACCOUNTS FOUND {\"A1\": \"Chase\"}\n", 0});
        Engine::Result r = m_engine->pull(true);
        QCOMPARE(r.status, 0);
        QCOMPARE(m_engine->unnamedAccounts(), (Engine::AccountNames{{"A1", "Chase"}}));
        QCOMPARE(m_tav->calls().last().args, (QStringList{"pull", "--fresh"}));

        // A pull without a report empties the list, also when it runs on another thread (then only once the main
        // thread gets to it).
        m_tav->set("simplefin_pull.py", {"fetch failed\n", 1});
        // The result comes back at once with status 1, but the unnamed list is emptied only when
        // the main loop runs. Straight after join it still holds A1.
        std::thread worker([this, &r] { r = m_engine->pull(false); });
        worker.join();
        QCOMPARE(r.status, 1);
        QCOMPARE(m_engine->unnamedAccounts().size(), 1);
        QTRY_VERIFY(m_engine->unnamedAccounts().isEmpty());
        QCOMPARE(m_tav->calls().last().args, QStringList{"pull"});
    }

    void linkStatusReadsFilesOnly()
    {
        makeEngine(false);
        QDir(m_root->path()).mkpath("home/.config/purslet");
        // The access-URL file under the home folder is all it takes; its content "x" is enough,
        // and no tool runs.
        QVERIFY(writeTestFile(m_root->filePath("home/.config/purslet/simplefin_access_url"), "x"));
        const Engine::LinkStatus status = m_engine->linkStatus();
        QVERIFY(status.linked);
        QVERIFY(!status.lastPull);
        QCOMPARE(status.accountsFound, 0);
        QCOMPARE(m_tav->calls().size(), 0);
    }

    // --- Statements -----------------------------------------------------------------------------------------------

    void importArguments_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("kind");
        // A bitmask: 7 sets all three flags, and 4 sets dry run only.
        QTest::addColumn<int>("flags"); // 1 flip, 2 force, 4 dry run
        QTest::addColumn<QStringList>("tail"); // the arguments after the path
        QTest::addColumn<bool>("pdf");

        QTest::newRow("plain CSV") << "s.csv" << "" << "" << 0 << QStringList{"--json"} << false;
        // Blanks and tabs at both ends are stripped before the account name is passed on.
        QTest::newRow("account trimmed of blanks and tabs")
            << "s.csv" << " \tChecking  " << "" << 0 << QStringList{"--json", "--account", "Checking"} << false;
        QTest::newRow("account of blanks only is left out") << "s.csv" << "   " << "" << 0 << QStringList{"--json"}
                                                            << false;
        // Kind is matched case-sensitively, so "Card" adds no --card.
        QTest::newRow("kind Card with a capital is no kind") << "s.csv" << "" << "Card" << 0 << QStringList{"--json"}
                                                             << false;
        QTest::newRow("bank kind") << "s.csv" << "" << "bank" << 0 << QStringList{"--json", "--bank"} << false;
        QTest::newRow("every flag for a CSV")
            << "s.csv" << "Visa" << "card" << 7
            << QStringList{"--json", "--account", "Visa", "--card", "--flip", "--force", "--dry-run"} << false;
        QTest::newRow("every flag for a PDF, the text file last")
            << "s.pdf" << "Visa" << "card" << 7
            << QStringList{"--json", "--account", "Visa", "--card", "--flip", "--force", "--dry-run", "--pdf-text"}
            << true;
        // The extension decides the PDF route, in any case; the file's content does not, as the
        // .txt row shows.
        QTest::newRow("upper-case extension goes the PDF way")
            << "S.PDF" << "" << "" << 4 << QStringList{"--json", "--dry-run", "--pdf-text"} << true;
        QTest::newRow("a PDF named .txt does not") << "pdf-inside.txt" << "" << "" << 0 << QStringList{"--json"}
                                                   << false;
    }

    void importArguments()
    {
        QFETCH(QString, file);
        QFETCH(QString, account);
        QFETCH(QString, kind);
        QFETCH(int, flags);
        QFETCH(QStringList, tail);
        QFETCH(bool, pdf);

        makeEngine(false);
        // Every row writes PDF bytes, even to s.csv, because only the name picks the route.
        const QByteArray statement = makeTestPdf({{{72, 650, 10, "01/02"}, {200, 650, 10, "COFFEE"}}});
        QVERIFY(writeTestFile(m_root->filePath(file), statement));
        m_tav->set("import_statements.py",
                   {"{\"results\": [{\"file\": \"" + file + "\", \"ok\": true, \"rows\": 1}]}\n", 0});

        // A relative path reaches the tool as an absolute one.
        const QString before = QDir::currentPath();
        // Running from the root makes the relative name resolve there. The current folder is
        // restored before the checks, so a failure cannot leave it changed for later tests.
        QDir::setCurrent(m_root->path());
        const auto [result, output] = m_engine->importStatement(file, account, kind, flags & 1, flags & 2, flags & 4);
        QDir::setCurrent(before);

        QVERIFY(result);
        QCOMPARE(result->file, file);
        QVERIFY(output.startsWith("{\"results\""));
        const FakeCall call = m_tav->calls().first();
        QCOMPARE(call.args.first(), QDir(m_root->path()).absoluteFilePath(file));
        if (!pdf) {
            QCOMPARE(call.args.mid(1), tail);
            QCOMPARE(call.pdfTextMode, -1);
            return;
        }
        QCOMPARE(call.args.mid(1, tail.size()), tail);
        // The arguments are the absolute path, the tail, then the text file's path, which makes
        // tail.size() + 2.
        QCOMPARE(call.args.size(), tail.size() + 2);
        const QString textPath = call.args.last();
        QVERIFY(QFileInfo(textPath).fileName().startsWith(".pdftext-"));
        QCOMPARE(QFileInfo(textPath).absolutePath(), dataPath("ledger"));
        // ".pdftext-" is nine characters and chopped drops a four-character suffix. The 36
        // characters left match a hyphenated UUID, and comparing against toUpper shows its letters
        // are upper case.
        const QString uuid = QFileInfo(textPath).fileName().mid(9).chopped(4);
        QCOMPARE(uuid.size(), 36);
        QCOMPARE(uuid, uuid.toUpper());
        // The tool saw the text file with owner read and write only.
        QCOMPARE(call.pdfTextMode, 0600);
        QCOMPARE(call.pdfText, *Engine::pdfText(m_root->filePath(file)));
        // The text file is gone once importStatement returns.
        QVERIFY(!QFileInfo::exists(textPath));
    }

    void pdfTextFileRemovedWhateverHappens_data()
    {
        QTest::addColumn<FakeBehaviour>("tool");
        QTest::newRow("the tool succeeds") << FakeBehaviour{"{\"results\": []}", 0};
        QTest::newRow("the tool fails") << FakeBehaviour{"Traceback: boom\n", 1};
        // -15 makes the fake tool kill itself with SIGTERM partway through its run.
        QTest::newRow("the tool is killed") << FakeBehaviour{"half", -15};
    }

    void pdfTextFileRemovedWhateverHappens()
    {
        QFETCH(FakeBehaviour, tool);
        makeEngine(false);
        QVERIFY(writeTestFile(m_root->filePath("s.pdf"), makeTestPdf({{{72, 650, 10, "HELLO"}}})));
        m_tav->set("import_statements.py", tool);
        const auto [result, output] = m_engine->importStatement(m_root->filePath("s.pdf"), {}, {}, false, false, false);
        QVERIFY(!result);
        QVERIFY(output.startsWith(tool.output));
        QCOMPARE(m_tav->calls().first().pdfText.contains("HELLO"), true);
        // The ledger folder holds nothing, not even a hidden text file, whether the tool
        // succeeded, failed or was killed.
        QCOMPARE(QDir(dataPath("ledger")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{});
    }

    void unreadablePdfRunsNothing()
    {
        makeEngine(false);
        // CSV bytes under a .pdf name fail text extraction before any tool runs. The message uses
        // only the file name.
        QVERIFY(writeTestFile(m_root->filePath("bad.pdf"), "Date,Amount\n"));
        const auto [result, output] = m_engine->importStatement(m_root->filePath("bad.pdf"), "Visa", "card", false,
                                                                false, false);
        QVERIFY(!result);
        QCOMPARE(output, QString("Could not open bad.pdf as a PDF."));
        QCOMPARE(m_tav->calls().size(), 0);
    }

    void importRefreshesStatementsFlagUnlessDryRun()
    {
        makeEngine(false);
        QVERIFY(writeTestFile(m_root->filePath("s.csv"), "Date,Amount\n"));
        // The tool files the statement, then fails; its reply still counts.
        m_tav->set("import_statements.py",
                   {"{\"results\": [{\"file\": \"s.csv\", \"ok\": false, \"error\": \"balance mismatch\"}]}\n", 1, 0,
                    {{"ledger/statements.csv", "id,account\n1,Visa\n"}}});

        // A dry run returns a preview but does not reread the statements, even though the tool
        // wrote statements.csv.
        auto [preview, previewOutput] = m_engine->importStatement(m_root->filePath("s.csv"), {}, {}, false, false, true);
        QVERIFY(preview);
        QVERIFY(!m_engine->hasStatements());

        // Despite exit status 1, the reply parses into a result carrying the error, and the
        // statements are reread.
        auto [imported, importOutput] = m_engine->importStatement(m_root->filePath("s.csv"), {}, {}, false, false, false);
        QVERIFY(imported);
        QCOMPARE(imported->error, std::optional<QString>("balance mismatch"));
        QVERIFY(m_engine->hasStatements());
    }

    void removeStatement()
    {
        makeEngine(false);
        QDir(m_root->path()).mkpath("data/ledger");
        QVERIFY(writeTestFile(dataPath("ledger/statements.csv"), "id,account\n"));
        m_engine->refreshStatements();
        QVERIFY(m_engine->hasStatements());
        m_tav->set("import_statements.py", {"removed\n", 0});
        // Deleting the CSV first lets the test see that the removal rereads the statements and
        // turns the flag false.
        QFile::remove(dataPath("ledger/statements.csv"));
        const Engine::Result r = m_engine->removeStatement("st-7");
        // The result is the tool's status and raw output, with nothing changed.
        QCOMPARE(r, (Engine::Result{0, "removed\n"}));
        QCOMPARE(m_tav->calls().first().args, (QStringList{"--remove", "st-7"}));
        QVERIFY(!m_engine->hasStatements());
    }

    void statementRecords()
    {
        makeEngine(false);
        m_tav->set("import_statements.py", {"[{\"id\": \"1\", \"file\": \"a.csv\", \"rows\": \"12\"}]\n", 0});
        const auto records = m_engine->statementRecords();
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first().value("rows"), QString("12"));
        QCOMPARE(m_tav->calls().first().args, (QStringList{"--list", "--json"}));
        // One non-string value, such as rows 12, rejects the whole list.
        m_tav->set("import_statements.py", {"[{\"id\": \"1\", \"rows\": 12}]\n", 0});
        QVERIFY(m_engine->statementRecords().isEmpty());
    }

    // --- Categories and the budget ------------------------------------------------------------------------------

    void payeeKey_data()
    {
        QTest::addColumn<FakeBehaviour>("tool");
        QTest::addColumn<QString>("payee");
        QTest::addColumn<QString>("key");
        QTest::newRow("progress line then the key")
            << FakeBehaviour{"thinking\n{\"key\": \"blue bottle\"}\n", 0} << "BLUE BOTTLE #12" << "blue bottle";
        QTest::newRow("an empty key is returned as it is") << FakeBehaviour{"{\"key\": \"\"}", 0} << "X" << "";
        // With a failing tool, even a key in its reply is ignored, and the payee is lower-cased
        // instead.
        QTest::newRow("a failing tool gives the payee lower-cased")
            << FakeBehaviour{"{\"key\": \"blue bottle\"}", 1} << "BLUE Bottle" << "blue bottle";
        // Lower-casing follows Unicode, so É becomes é.
        QTest::newRow("accented capitals are lowered") << FakeBehaviour{"", 1} << "ÉCOLE CAFÉ" << "école café";
        QTest::newRow("a reply without key") << FakeBehaviour{"{\"keys\": \"x\"}", 0} << "ABC" << "abc";
    }

    void payeeKey()
    {
        QFETCH(FakeBehaviour, tool);
        QFETCH(QString, payee);
        QFETCH(QString, key);
        makeEngine(false);
        m_tav->set("categorize_cli.py", tool);
        QCOMPARE(m_engine->payeeKey(payee), key);
        QCOMPARE(m_tav->calls().first().args, (QStringList{"key", payee}));
    }

    void categorizeAndLists()
    {
        makeEngine(false);
        m_tav->set("categorize_cli.py", {"saved\n", 0});
        // Payee and category reach the tool untrimmed.
        QCOMPARE(m_engine->categorize(" Blue Bottle ", "Coffee "), (Engine::Result{0, "saved\n"}));
        QCOMPARE(m_tav->calls().last().args, (QStringList{"set", " Blue Bottle ", "Coffee "}));

        m_tav->set("categorize_cli.py", {"[{\"match\": \"COSTCO\", \"category\": \"Groceries\"}]", 0});
        QCOMPARE(m_engine->rules(), (QList<Engine::Rule>{{"COSTCO", "Groceries"}}));
        QCOMPARE(m_tav->calls().last().args, (QStringList{"rules", "--json"}));
        // A non-string category rejects the whole list.
        m_tav->set("categorize_cli.py", {"[{\"match\": \"COSTCO\", \"category\": 5}]", 0});
        QVERIFY(m_engine->rules().isEmpty());

        m_tav->set("categorize_cli.py", {"[\"Groceries\", \"Dining out\"]", 0});
        QCOMPARE(m_engine->categoryChoices(), (QStringList{"Groceries", "Dining out"}));
        QCOMPARE(m_tav->calls().last().args, (QStringList{"categories", "--json"}));
        // A failing status gives an empty list even when the reply is valid JSON.
        m_tav->set("categorize_cli.py", {"[\"Groceries\"]", 1});
        QVERIFY(m_engine->categoryChoices().isEmpty());
    }

    void budgetArguments()
    {
        makeEngine(false);
        m_tav->set("budget_cli.py", {"{\"categories\": [\"Groceries\"], \"saving\": false, \"kind\": null}", 0});
        auto guess = m_engine->guessBudgetLine("Food", {}, false);
        QVERIFY(guess);
        // A null kind comes back as an empty optional.
        QVERIFY(!guess->kind);
        QCOMPARE(m_tav->calls().last().args, (QStringList{"guess", "Food", ""}));
        m_engine->guessBudgetLine("Food", {"Groceries", "Dining out"}, true);
        // Categories are joined with "|", an empty list becomes "", and --income is appended when
        // asked for.
        QCOMPARE(m_tav->calls().last().args, (QStringList{"guess", "Food", "Groceries|Dining out", "--income"}));
        m_tav->set("budget_cli.py", {"{\"categories\": [\"Groceries\"]}", 0});
        // A reply without "saving" and "kind" gives no guess.
        QVERIFY(!m_engine->guessBudgetLine("Food", {}, false));

        m_tav->set("budget_cli.py", {"added\n", 0});
        // An explicit empty third argument is passed on as "", while leaving it out drops the
        // argument entirely.
        QCOMPARE(m_engine->budgetAdd("Food", "Groceries", QString("")), (Engine::Result{0, "added\n"}));
        QCOMPARE(m_tav->calls().last().args, (QStringList{"add", "Food", "Groceries", ""}));
        m_engine->budgetAdd("Food", "Groceries");
        QCOMPARE(m_tav->calls().last().args, (QStringList{"add", "Food", "Groceries"}));
    }
};

// A core application without a GUI still gives the event loop that the QTRY checks and queued
// updates rely on.
QTEST_GUILESS_MAIN(TstEngineOps)
#include "tst_engineops.moc"
