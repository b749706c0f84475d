// Demo mode on a first start: the first-run wizard and the import of the files named in PURSLET_DEMO_IMPORT are
// asked for together; the wizard comes first and the import sheet follows it. A process of its own, because demo
// mode is read from the environment once.

#include "app/MainView.h"
#include "engine/Engine.h"
#include "model/CardsStore.h"
#include "model/ConfigStore.h"
#include "platform/Queues.h"
#include "platform/UserDefaults.h"
#include "setup/FirstRunWizard.h"
#include "statements/ImportView.h"

#include "WriteFile.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class TstDemoImport : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("PURSLET_DEMO_ROOT", QFile::encodeName(m_dir.filePath("demo")));
        QVERIFY(Engine::demoMode());
    }

    void importFollowsTheSkippedWizard()
    {
        // Tools that answer nothing: the window and the wizard only need them to run.
        const QString tav = m_dir.filePath("tav");
        for (const char* tool :
             {"categorize_cli.py", "budget_cli.py", "ingest.py", "gen_ledger.py", "gen_spend_calendar.py",
              "gen_cards.py", "gen_budget.py", "gen_today.py", "gen_accounts.py", "gen_holdings.py", "theme_lib.py",
              "theme.py", "simplefin_pull.py", "import_statements.py"})
            writeFile(tav + "/bin/" + tool, "import sys\n");
        writeFile(tav + "/help/index.html", "<html><body>Help</body></html>");

        UserDefaults defaults(m_dir.filePath("settings.ini")); // no settings: the first start
        auto engine = std::make_unique<Engine>(m_dir.filePath("demo/home"), m_dir.filePath("demo/data"), tav);
        engine->setUserDefaults(&defaults);
        engine->setLinked(false);
        engine->setHasStatements(false);
        engine->setPythonOK(true);
        ConfigStore store(*engine);
        CardsStore cards(*engine);
        MainView::Hooks hooks;
        hooks.defaults = &defaults;
        hooks.pickStatements = [](QWidget*) { return QList<QUrl>(); };
        hooks.environment = [] {
            QProcessEnvironment env;
            env.insert("PURSLET_DEMO_IMPORT", "/tmp/a.csv::/tmp/b.ofx");
            return env;
        };
        {
            MainView view(*engine, store, cards, hooks);
            view.show();
            QTRY_VERIFY(view.currentSheet());
            QPointer<QDialog> wizard = view.currentSheet();
            QCOMPARE(wizard->metaObject()->className(), "FirstRunWizard");
            qobject_cast<FirstRunWizard*>(wizard.data())->leadingButton()->click();
            QTRY_VERIFY(!wizard);
            QTRY_VERIFY(view.currentSheet());
            auto* import = qobject_cast<ImportSheet*>(view.currentSheet());
            QVERIFY(import);
            QCOMPARE(import->files(),
                     (QList<QUrl>{QUrl::fromLocalFile("/tmp/a.csv"), QUrl::fromLocalFile("/tmp/b.ofx")}));
            view.currentSheet()->reject();
            QTRY_VERIFY(!view.currentSheet());
        }
        // The sheets' tool runs end before the engine they use does.
        waitForBackgroundWork(60000);
    }
};

QTEST_MAIN(TstDemoImport)
#include "tst_demoimport.moc"
