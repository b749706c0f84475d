#include "engine/Engine.h"
#include "engine/ToolCommands.h"

#include <QMetaProperty>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

// The shared engine in demo mode: its folders come from PURSLET_DEMO_ROOT, read once per process.
class TstSharedEngine : public QObject
{
    Q_OBJECT
    QTemporaryDir m_root;

private slots:
    // Every value the engine publishes is a property whose change is announced,
    // so a window can follow it the one way it follows the others.
    void publishedValuesAreNotifyingProperties_data()
    {
        QTest::addColumn<QByteArray>("name");
        for (const char* name :
             {"busy", "log", "linked", "pythonOK", "lastError", "unnamedAccounts", "hasStatements", "summary"})
            QTest::newRow(name) << QByteArray(name);
    }

    void publishedValuesAreNotifyingProperties()
    {
        QFETCH(QByteArray, name);
        const QMetaObject& meta = Engine::staticMetaObject;
        const int index = meta.indexOfProperty(name.constData());
        QVERIFY(index >= 0);
        const QMetaProperty property = meta.property(index);
        QVERIFY(property.hasNotifySignal());
        QCOMPARE(property.notifySignal().name(), name + "Changed");
    }

    void summaryPropertyCarriesTheSummary()
    {
        QTemporaryDir dir;
        Engine engine(dir.filePath("home"), dir.filePath("data"), QStringLiteral(PURSLET_SOURCE_DIR "/tav"));
        QSignalSpy changed(&engine, &Engine::summaryChanged);
        Engine::Summary s;
        s.checkingAccount = QStringLiteral("Everyday");
        QVERIFY(engine.setProperty("summary", QVariant::fromValue(Engine::OptionalSummary(s))));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(engine.property("summary").value<Engine::OptionalSummary>(), Engine::OptionalSummary(s));
    }

    // What the application begins before its application object exists is taken by the shared engine, which runs
    // in the same folders, once; an engine of other folders runs its own.
    void runsBegunAheadAreTakenOnce()
    {
        qputenv("PURSLET_DEMO_ROOT", QFile::encodeName(m_root.path()));
        const ToolCommand themes = ToolCommands::themeList();
        Engine::startAhead({ToolCommands::linkStatus(), themes});

        QTemporaryDir other;
        Engine elsewhere(other.filePath("home"), other.filePath("data"), QStringLiteral(PURSLET_SOURCE_DIR "/tav"));
        QVERIFY(!elsewhere.takeAhead(themes));

        Engine& engine = Engine::shared();
        QVERIFY(!engine.takeAhead(ToolCommands::linkStatus())); // its start-up took the link check
        const std::optional<Engine::Result> listed = engine.takeAhead(themes);
        QVERIFY(listed);
        QCOMPARE(listed->status, 0);
        QCOMPARE(*listed, engine.runTool(themes));
        QVERIFY(!engine.takeAhead(themes));
    }

    void demoRootGivesHomeAndData()
    {
        qputenv("PURSLET_DEMO_ROOT", QFile::encodeName(m_root.path()));
        QCOMPARE(Engine::demoRoot(), std::optional<QString>(m_root.path()));
        Engine& engine = Engine::shared();
        QCOMPARE(&engine, &Engine::shared());
        QCOMPARE(engine.homeDir(), m_root.filePath("home"));
        QCOMPARE(engine.dataDir(), m_root.filePath("data"));
        QVERIFY(!QFileInfo::exists(m_root.filePath("home"))); // never created by the application
        // The build tree has no installed tools next to the executable: the source checkout's folder is used.
        QCOMPARE(engine.tavDir(), QStringLiteral(PURSLET_SOURCE_DIR "/tav"));

        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(engine.dataDir()).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 07777), 0700);
        QVERIFY(QFileInfo::exists(engine.dataDir() + "/tav.json"));
        QVERIFY(QFileInfo::exists(engine.dataDir() + "/accounts.json"));
        QVERIFY(QFileInfo::exists(engine.dataDir() + "/ai/purslet"));
        QVERIFY(QFileInfo::exists(engine.dataDir() + "/ai/prompt.txt"));
        QFile script(engine.dataDir() + "/ai/purslet");
        QVERIFY(script.open(QIODevice::ReadOnly));
        QVERIFY(script.readAll().contains("export PURSLET_ROOT='" + QFile::encodeName(engine.dataDir()) + "'\n"));
        QVERIFY(!engine.linked());
    }

    void sharedFromAnotherThreadIsTheSameEngine()
    {
        Engine* seen = nullptr;
        QThread* t = QThread::create([&] { seen = &Engine::shared(); });
        t->start();
        QVERIFY(t->wait(10000));
        delete t;
        QCOMPARE(seen, &Engine::shared());
        QCOMPARE(Engine::shared().thread(), QCoreApplication::instance()->thread());
    }
};

QTEST_GUILESS_MAIN(TstSharedEngine)
#include "tst_sharedengine.moc"
