#include "engine/Engine.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

// The shared engine in demo mode: its folders come from PURSLET_DEMO_ROOT, read once per process.
class TstSharedEngine : public QObject
{
    Q_OBJECT
    QTemporaryDir m_root;

private slots:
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
