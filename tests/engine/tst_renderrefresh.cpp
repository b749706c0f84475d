// The render sequences, the refresh, the filing, the debounced redraw and the
// bank-feed link against fake tools: command lines, the token on standard input
// only, the transcripts and the error recording.

#include "platform/Notifications.h"

#include "support/EngineFixture.h"
#include "support/TestPdf.h"

#include <QThread>

#include <thread>

// The fixture supplies the engine, the fake tool runner m_tav that records each call and replays
// set outputs, the temporary root m_root, and helpers such as makeEngine, setPull, kAllPages and
// countOf.
class TstRenderRefresh : public QObject, private EngineFixture
{
    Q_OBJECT

private slots:
    // QtTest runs init and cleanup around every test function and every data row, so each row gets
    // a fresh engine and fresh fakes.
    void init() { QVERIFY(setUpFixture()); }
    void cleanup() { tearDownFixture(); }

    // --- Render sequences ---------------------------------------------------------------------------------------

    void renderSequences_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QStringList>("scripts");
        QTest::addColumn<QStringList>("failing"); // fail with status 3 ("<script> broke")
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("lastError"); // "earlier" is what the engine held before

        // "earlier" is set before the run, so an expected "earlier" means the run wrote no error.
        QTest::newRow("full render runs every page in order")
            << "render" << kAllPages << QStringList{} << 0 << "earlier";
        // Both pages fail with status 3, and the error kept is the first one in page order.
        QTest::newRow("first failure wins and every page still runs")
            << "render" << kAllPages << QStringList{"gen_today.py", "gen_budget.py"} << 3 << "gen_today.py broke";
        QTest::newRow("a later failure is recorded when it is the first")
            << "render" << kAllPages << QStringList{"gen_budget.py"} << 3 << "gen_budget.py broke";
        QTest::newRow("cards: ledger then cards") << "renderCards" << QStringList{"gen_ledger.py", "gen_cards.py"}
                                                  << QStringList{"gen_cards.py"} << 3 << "gen_cards.py broke";
        // renderBudget returns the failing status but leaves lastError as it was.
        QTest::newRow("budget: budget then today, failure never recorded")
            << "renderBudget" << QStringList{"gen_budget.py", "gen_today.py"} << QStringList{"gen_budget.py"} << 3
            << "earlier";
        QTest::newRow("today alone") << "renderToday" << QStringList{"gen_today.py"} << QStringList{"gen_today.py"} << 3
                                     << "gen_today.py broke";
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

        // false makes an engine with no bank link.
        QVERIFY(makeEngine(false));
        for (const QString& script : scripts)
            m_tav->set(script, {script + " said hi\n", 0});
        for (const QString& script : failing)
            m_tav->set(script, {"working\n" + script + " broke\n", 3});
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
        for (const QString& script : scripts)
            output += failing.contains(script) ? "working\n" + script + " broke\n" : script + " said hi\n";
        QCOMPARE(r.output, output);
        QCOMPARE(m_engine->lastError(), lastError);
        // every generator is told the sequence and this run of it, so the first may draw the others' pages
        const QString run = m_tav->calls().value(0).env.value("PURSLET_RENDER_RUN");
        QVERIFY(!run.isEmpty());
        for (const FakeCall& call : m_tav->calls()) {
            QCOMPARE(call.args, QStringList{});
            QCOMPARE(call.cwd, QDir(m_root->filePath("data")).canonicalPath());
            QCOMPARE(call.env.value("PURSLET_RENDER_SEQUENCE"), scripts.join(' '));
            QCOMPARE(call.env.value("PURSLET_RENDER_RUN"), run);
        }
    }

    void eachSequenceIsARunOfItsOwn()
    {
        QVERIFY(makeEngine(false));
        m_engine->renderCards();
        m_engine->renderCards();
        const QList<FakeCall> calls = m_tav->calls();
        // renderCards runs ledger and cards, so two sequences give four calls. The two calls of
        // one sequence share a run id, and the next sequence gets a new one.
        QCOMPARE(calls.size(), 4);
        QCOMPARE(calls[1].env.value("PURSLET_RENDER_RUN"), calls[0].env.value("PURSLET_RENDER_RUN"));
        QVERIFY(calls[2].env.value("PURSLET_RENDER_RUN") != calls[0].env.value("PURSLET_RENDER_RUN"));
    }

    void themePass_data()
    {
        QTest::addColumn<QString>("theme"); // empty: unset
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("failing");
        QTest::addColumn<bool>("applies");
        // "classic" and the unset theme run no theme pass.
        QTest::newRow("unset theme applies nothing") << ""
                                                     << "renderToday"
                                                     << "" << false;
        QTest::newRow("classic applies nothing") << "classic"
                                                 << "renderToday"
                                                 << "" << false;
        QTest::newRow("another theme is applied after some pages") << "dusk"
                                                                   << "renderToday"
                                                                   << "" << true;
        // every page was just drawn in the theme
        QTest::newRow("nothing to apply after every page") << "dusk"
                                                           << "render"
                                                           << "" << false;
        // A page that failed was not drawn in the theme, so the pass runs after the full render.
        QTest::newRow("applied after every page but a failed one") << "dusk"
                                                                   << "render"
                                                                   << "gen_holdings.py" << true;
    }

    void themePass()
    {
        QFETCH(QString, theme);
        QFETCH(QString, op);
        QFETCH(QString, failing);
        QFETCH(bool, applies);
        QVERIFY(makeEngine(false));
        if (!theme.isEmpty())
            m_defaults->setTheme(theme);
        if (!failing.isEmpty())
            m_tav->set(failing, {"broke\n", 3});
        if (op == "render")
            m_engine->render();
        else
            m_engine->renderToday();
        const QList<FakeCall> calls = m_tav->calls();
        const int pages = op == "render" ? kAllPages.size() : 1;
        // The theme pass is one more call, after every page.
        QCOMPARE(calls.size(), applies ? pages + 1 : pages);
        if (applies) {
            // The pass runs theme_lib.py with the single argument "apply".
            QCOMPARE(calls.last().script, QString("theme_lib.py"));
            QCOMPARE(calls.last().args, QStringList{"apply"});
        }
    }

    void renderReloadsSummaryAndStatementsFlag()
    {
        QVERIFY(makeEngine(false));
        QVERIFY(!m_engine->summary());
        QVERIFY(!m_engine->hasStatements());
        // The fake scripts write today.json and a statements file into the data directory, so the
        // engine has something to read.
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
        QVERIFY(!m_engine->hasStatements());
        QTRY_VERIFY(m_engine->hasStatements());
    }

    void failureOnWorkerThreadReachesMainThread()
    {
        QVERIFY(makeEngine(false));
        // The "code: no-balances" line maps to the fixed message below, not to the output's last
        // line.
        m_tav->set("gen_today.py", {"code: no-balances\nno balances yet\n", 1});
        std::thread worker([this] { m_engine->renderToday(); });
        worker.join();
        // Nothing is stored until the main thread handles the queued error.
        QCOMPARE(m_engine->lastError(), QString());
        QTRY_COMPARE(m_engine->lastError(),
                     QString("Nothing to draw yet — link a bank under Setup, or import a statement (+ → Import "
                             "statements…)."));
    }

    // --- The refresh, the filing, the debounced redraw -----------------------------------------------------------

    void morningWithoutLink()
    {
        QVERIFY(makeEngine(false));
        m_tav->set("gen_today.py", {"today drawn\n", 0, 0, {{"today.json", kFakeTodayJson}}});
        m_tav->set("gen_budget.py", {"budget drawn\n", 0});
        m_engine->setLastError("old trouble");
        QSignalSpy posted(&NotificationHub::instance(), &NotificationHub::posted);
        // busyChanged fires twice, once on and once off, both from the main queue.
        QSignalSpy busy(m_engine.get(), &Engine::busyChanged);
        QThread* postedOn = nullptr;
        auto connection = connect(&NotificationHub::instance(), &NotificationHub::posted, this,
                                  [&postedOn](const QString&) { postedOn = QThread::currentThread(); });

        // morning returns at once, and the work finishes later, which is why the QTRY checks are
        // needed.
        m_engine->morning(false);
        QVERIFY(!m_engine->busy()); // set by the main queue, not at once
        QTRY_COMPARE_WITH_TIMEOUT(countOf(posted, Notice::Rendered), 1, 20000);
        disconnect(connection);

        // The notice must be posted on the main thread, whatever thread did the work.
        QCOMPARE(postedOn, QThread::currentThread());
        QCOMPARE(busy.count(), 2);
        QVERIFY(!m_engine->busy());
        QCOMPARE(m_engine->lastError(), QString());
        // The log has a section per step, headed by "▶", and each section holds the step's output.
        QCOMPARE(m_engine->log(), QString("▶ pull\n(no bank link: redrawing from your statements)\n\n▶ render\n"
                                          "today drawn\nbudget drawn\n"));
        QVERIFY(m_engine->summary());
        // No pull; the pages, then the link-status check on the main thread.
        const QList<FakeCall> calls = m_tav->calls();
        // Without a link there is no pull call. The pages run, then one status check through
        // simplefin_pull.py.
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
        // The code line "feed-unreachable" maps to a fixed message. It stays as the error because
        // no page fails after it.
        QTest::newRow("a failed pull still renders and keeps its message")
            << FakeBehaviour{"code: feed-unreachable\nfetch failed: no route\n", 1} << QStringList{}
            << "Could not reach SimpleFIN Bridge. Check the internet connection and try again." << 0;
        // A later failing page replaces the pull's error with its own.
        QTest::newRow("a failing page replaces the pull's message")
            << FakeBehaviour{"code: feed-unreachable\nfetch failed\n", 1} << QStringList{"gen_cards.py"}
            << "gen_cards.py broke" << 0;
        // The two names in the report become unnamed accounts.
        QTest::newRow("new accounts reported by the pull are published")
            << FakeBehaviour{"code: new-accounts\nNEW ACCOUNTS FOUND\n{\"A1\": \"Chase\", \"A2\": \"Amex\"}\n", 0}
            << QStringList{} << QString() << 2;
    }

    void morningLinked()
    {
        QFETCH(FakeBehaviour, pull);
        QFETCH(QStringList, failingPages);
        QFETCH(QString, lastError);
        QFETCH(int, unnamed);

        QVERIFY(makeEngine(true));
        // The pull's fake gives the row's output and status.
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
        // The pull's output goes into the log unchanged between the section headings, followed by
        // the output of the failing pages.
        QCOMPARE(m_engine->log(), "▶ pull\naccess URL: configured\n" + pull.output + "\n▶ render\n" + pages);
        const QList<FakeCall> calls = m_tav->calls();
        QCOMPARE(calls.first().script, QString("simplefin_pull.py"));
        QCOMPARE(calls.first().args, QStringList{"pull"});
        QCOMPARE(calls.last().args, QStringList{"status"});
        QVERIFY(m_engine->linked());
    }

    void fileProvisional()
    {
        QVERIFY(makeEngine(true));
        // "write-failed" keeps the last output line as the error, unlike the codes mapped to fixed
        // messages above.
        m_tav->set("ingest.py",
                   {"code: write-failed\nerror: could not write the ledger (No space left on device)\n", 1});
        m_tav->set("gen_ledger.py", {"ledger drawn\n", 0});
        QSignalSpy posted(&NotificationHub::instance(), &NotificationHub::posted);

        m_engine->fileProvisional();
        QTRY_COMPARE_WITH_TIMEOUT(countOf(posted, Notice::Rendered), 1, 20000);

        QCOMPARE(m_engine->log(),
                 QString("▶ ingest\ncode: write-failed\nerror: could not write the ledger (No space left "
                         "on device)\n\n▶ render\nledger drawn\n"));
        QCOMPARE(m_engine->lastError(), QString("error: could not write the ledger (No space left on device)"));
        QVERIFY(!m_engine->busy());
        // The ingest, the pages, and no link-status check after them.
        QCOMPARE(m_tav->scriptsCalled(), QStringList{"ingest.py"} + kAllPages);
        QCOMPARE(m_tav->calls().first().args, QStringList{});
    }

    void redrawSoonDebounces()
    {
        QVERIFY(makeEngine(false));
        QSignalSpy posted(&NotificationHub::instance(), &NotificationHub::posted);
        // Each call restarts the 0.4 s delay, so three calls 100 ms apart give one redraw. The 700
        // ms wait then shows that no second redraw follows.
        m_engine->redrawSoon(0.4);
        QTest::qWait(100);
        m_engine->redrawSoon(0.4);
        QTest::qWait(100);
        m_engine->redrawSoon(0.4);
        QTRY_COMPARE_WITH_TIMEOUT(countOf(posted, Notice::Rendered), 1, 20000);
        QTest::qWait(700);
        QCOMPARE(countOf(posted, Notice::Rendered), 1);
        QCOMPARE(m_tav->scriptsCalled(),
                 (QStringList{"gen_ledger.py", "gen_spend_calendar.py", "gen_cards.py", "gen_budget.py"}));
        QVERIFY(!m_engine->busy());
        // The debounced redraw writes nothing to the log.
        QCOMPARE(m_engine->log(), QString());
    }

    // --- The bank-feed link ---------------------------------------------------------------------------------------

    void claimPassesTokenOnStandardInputOnly()
    {
        QVERIFY(makeEngine(false));
        const QString token = "aHR0cHM6Ly9icmlkZ2Uuc2ltcGxlZmluLm9yZy9jbGFpbS9zZWNyZXQ=";
        // The claim fails, the status check after it says linked.
        m_tav->set("simplefin_pull.py", {"access URL: configured\nclaim refused\n", 2});

        const Engine::Result r = m_engine->claim(token);
        QCOMPARE(r.status, 2);
        QVERIFY(m_engine->linked());

        const QList<FakeCall> calls = m_tav->calls();
        QCOMPARE(calls.size(), 2);
        QCOMPARE(calls.at(0).args, (QStringList{"claim", "--token-stdin"}));
        // The token reaches the tool only on standard input, followed by a line feed. It never
        // appears in the arguments, and the loop below checks every environment value as well.
        QCOMPARE(calls.at(0).stdinText, token + "\n");
        QCOMPARE(calls.at(1).args, QStringList{"status"});
        QCOMPARE(calls.at(1).stdinText, QString());
        for (const FakeCall& call : calls) {
            for (const QString& value : call.env)
                QVERIFY(!value.contains(token));
        }
        // The claim and the check after it write nothing to the log.
        QCOMPARE(m_engine->log(), QString());
    }

    void statusAnswer_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("linked");
        // The phrase decides linked, whatever the exit status.
        QTest::newRow("phrase with a failing status still counts") << "access URL: configured\n" << 1 << true;
        QTest::newRow("the not-linked phrase") << "no access URL configured\n" << 0 << false;
    }

    void statusAnswer()
    {
        QFETCH(QString, output);
        QFETCH(int, status);
        QFETCH(bool, linked);
        // The engine starts in the opposite state, so the check must be what changes it.
        QVERIFY(makeEngine(!linked));
        m_tav->set("simplefin_pull.py", {output, status});
        m_engine->refreshStatus();
        QCOMPARE(m_engine->linked(), linked);
    }

    void pullArgumentsAndNewAccounts()
    {
        QVERIFY(makeEngine(true));
        m_tav->set("simplefin_pull.py", {"NEW ACCOUNTS FOUND {\"A1\": \"Chase\"}\n", 0});
        Engine::Result r = m_engine->pull(true);
        QCOMPARE(r.status, 0);
        QCOMPARE(m_engine->unnamedAccounts(), (Engine::AccountNames{{"A1", "Chase"}}));
        // pull(true) adds --fresh, and pull(false) below adds nothing.
        QCOMPARE(m_tav->calls().last().args, (QStringList{"pull", "--fresh"}));

        // A pull without a report empties the list, also when it runs on another thread (then only once the main
        // thread gets to it).
        m_tav->set("simplefin_pull.py", {"fetch failed\n", 1});
        std::thread worker([this, &r] { r = m_engine->pull(false); });
        worker.join();
        QCOMPARE(r.status, 1);
        // Right after join the old list still stands, because clearing it is queued for the main
        // thread.
        QCOMPARE(m_engine->unnamedAccounts().size(), 1);
        QTRY_VERIFY(m_engine->unnamedAccounts().isEmpty());
        QCOMPARE(m_tav->calls().last().args, QStringList{"pull"});
    }

    void linkStatusReadsFilesOnly()
    {
        QVERIFY(makeEngine(false));
        // The fixture's home lies under m_root, so the access URL file makes the engine linked.
        QDir(m_root->path()).mkpath("home/.config/purslet");
        QVERIFY(writeTestFile(m_root->filePath("home/.config/purslet/simplefin_access_url"), "x"));
        const Engine::LinkStatus status = m_engine->linkStatus();
        QVERIFY(status.linked);
        QVERIFY(!status.lastPull);
        QCOMPARE(status.accountsFound, 0);
        // linkStatus only reads files, so the fake runner records no calls.
        QCOMPARE(m_tav->calls().size(), 0);
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TstRenderRefresh)
#include "tst_renderrefresh.moc"
