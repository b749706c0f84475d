// The built application told to end from outside ends as "Quit Purslet" ends it: normally, with the settings it
// stores on the way out written to disk.

#include "app/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

class TstQuitOnSignals : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // A private runtime folder of the test's own (mode 0700, as the system's is).
        QVERIFY(QDir().mkpath(m_dir.filePath("run")));
        QVERIFY(QFile::setPermissions(m_dir.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    void endsCleanlyAndKeepsTheSettings_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM: the session ends") << int(SIGTERM);
        QTest::newRow("SIGINT: Ctrl+C in its terminal") << int(SIGINT);
        QTest::newRow("SIGHUP: its terminal goes") << int(SIGHUP);
    }
    void endsCleanlyAndKeepsTheSettings()
    {
        QFETCH(int, signal);
        const QString base = m_dir.filePath(QString::number(signal));
        const QString demo = base + "/demo";
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PURSLET_DEMO_ROOT", demo);
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            env.insert(QString::fromLatin1(name), base + "/" + QString::fromLatin1(name));
        env.insert("XDG_RUNTIME_DIR", m_dir.filePath("run"));
        QProcess app;
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::ForwardedChannels);
        app.start(QStringLiteral(PURSLET_APP_BINARY));
        QVERIFY(app.waitForStarted(10000));

        // Up once it answers on its folder's socket; the window is made before its event loop runs.
        qputenv("XDG_RUNTIME_DIR", m_dir.filePath("run").toUtf8());
        bool answering = false;
        for (QDeadlineTimer deadline(60000); !answering && !deadline.hasExpired(); QTest::qWait(100)) {
            QLocalSocket probe;
            probe.connectToServer(SingleInstance::socketPath(demo + "/data"));
            answering = probe.waitForConnected(200);
        }
        QVERIFY(answering);
        QTest::qWait(500);

        ::kill(pid_t(app.processId()), signal);
        QVERIFY(app.waitForFinished(60000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
        QSettings stored(base + "/XDG_CONFIG_HOME/Purslet/Purslet.conf", QSettings::IniFormat);
        QVERIFY2(stored.value("mainWindowFrame").toRect().isValid(), "the window's frame, stored as it quit");
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TstQuitOnSignals)
#include "tst_quitonsignals.moc"
