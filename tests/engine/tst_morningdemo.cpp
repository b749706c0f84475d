// A full refresh in demo mode with no window: fake tools in a temporary demo
// root, the transcript, the summary reloaded and pursletRendered posted.

#include "engine/Engine.h"
#include "platform/Notifications.h"
#include "platform/UserDefaults.h"

#include "support/FakeTav.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class TstMorningDemo : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;
    FakeTav m_tav;

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        QVERIFY(m_tav.isValid());
        // Demo mode is fixed for the process by the environment at start.
        qputenv("PURSLET_DEMO_ROOT", QFile::encodeName(m_root.path()));
        QVERIFY(Engine::demoMode());
        m_tav.addAll();
    }

    void refreshInDemoModeNeverPulls()
    {
        UserDefaults defaults(m_root.filePath("settings.ini"));
        // Linked, to show that demo mode does not pull even then.
        m_tav.set("simplefin_pull.py", {"access URL: configured\n", 0});
        m_tav.set("gen_today.py", {"today: drawn\n", 0, 0, {{"today.json", kFakeTodayJson}}});
        m_tav.set("gen_accounts.py", {"accounts: drawn\n", 0});
        Engine engine(m_root.filePath("home"), m_root.filePath("data"), m_tav.path());
        engine.setUserDefaults(&defaults);
        QVERIFY(engine.linked());
        QVERIFY(!engine.summary());
        m_tav.clearCalls();

        QSignalSpy posted(&NotificationHub::instance(), &NotificationHub::posted);
        QSignalSpy summary(&engine, &Engine::summaryChanged);
        engine.morning(false);
        QTRY_COMPARE_WITH_TIMEOUT(posted.count(), 1, 30000);

        QCOMPARE(posted.first().at(0).toString(), Notice::Rendered);
        QCOMPARE(engine.log(), QString("▶ pull\n(demo: no pull)\n\n▶ render\ntoday: drawn\naccounts: drawn\n"));
        QCOMPARE(summary.count(), 1);
        QVERIFY(engine.summary());
        QCOMPARE(engine.summary()->checkingAccount, QString("Checking"));
        QVERIFY(!engine.busy());
        QCOMPARE(engine.lastError(), QString());
        QCOMPARE(m_tav.scriptsCalled(),
                 (QStringList{"gen_today.py", "gen_spend_calendar.py", "gen_ledger.py", "gen_cards.py",
                              "gen_holdings.py", "gen_accounts.py", "gen_budget.py", "simplefin_pull.py"}));
        QCOMPARE(m_tav.calls().last().args, QStringList{"status"});
        // Every tool ran in the demo root's data folder with its home folder.
        for (const FakeCall& call : m_tav.calls()) {
            QCOMPARE(call.cwd, QDir(m_root.filePath("data")).canonicalPath());
            QCOMPARE(call.env.value("HOME"), m_root.filePath("home"));
        }
    }
};

QTEST_GUILESS_MAIN(TstMorningDemo)
#include "tst_morningdemo.moc"
