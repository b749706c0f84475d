// The built application quit while one of its tools runs in the background ends at once and cleanly (status 0): it
// neither waits for the tool nor reads its own objects after they are gone, whether the tool ends as the application
// goes or runs on after it.

#include "app/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <unistd.h>

namespace {

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The holdings tool's positions command, as the live ticker asks it at start: it says it has begun (with its process
// id), then waits for the test's word (a file) before it answers, for 60 s at most.
const QByteArray kSlowHoldings = R"(import os, sys, time
here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, "..", "..", "started"), "w") as f:
    f.write(str(os.getpid()))
end = time.monotonic() + 60
while time.monotonic() < end and not os.path.exists(os.path.join(here, "..", "..", "release")):
    time.sleep(0.005)
print('{"as_of": null, "positions": []}')
)";

} // namespace

class TstQuitWhileToolRuns : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir().mkpath(m_dir.filePath("run")));
        QVERIFY(QFile::setPermissions(m_dir.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    void quitsAtOnceAndCleanly_data()
    {
        QTest::addColumn<bool>("toolEndsAsItQuits");
        QTest::newRow("the tool ends while the application goes") << true;
        QTest::newRow("the tool runs on after it") << false;
    }
    void quitsAtOnceAndCleanly()
    {
        QFETCH(bool, toolEndsAsItQuits);
        const QString base = m_dir.filePath(QString::number(++m_n));
        // An installed layout of the built application beside engine tools of the test's own: the application takes
        // the tools beside its executable.
        const QString binary = base + "/app/bin/purslet";
        QVERIFY(QDir().mkpath(base + "/app/bin"));
        // A hard link where the file system allows one (a symbolic link would lead the application back to its
        // build tree), else a copy.
        if (::link(PURSLET_APP_BINARY, binary.toLocal8Bit().constData()) != 0)
            QVERIFY2(QFile::copy(QStringLiteral(PURSLET_APP_BINARY), binary), "the application copied");
        const QString tav = base + "/app/share/purslet/tav/bin/";
        QVERIFY(writeFile(tav + "gen_today.py", "print('today')\n"));
        QVERIFY(writeFile(tav + "simplefin_pull.py", "print('no access URL configured')\n"));
        QVERIFY(writeFile(tav + "theme_lib.py", "print('[]')\n"));
        QVERIFY(writeFile(tav + "holdings_cli.py", kSlowHoldings));
        const QString started = base + "/app/share/purslet/started";
        const QString release = base + "/app/share/purslet/release";

        const QString demo = base + "/demo";
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PURSLET_DEMO_ROOT", demo);
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            env.insert(QString::fromLatin1(name), base + "/" + QString::fromLatin1(name));
        env.insert("XDG_RUNTIME_DIR", m_dir.filePath("run"));
        // The live ticker on, set up already: it asks the holdings tool for the positions as the window appears.
        QVERIFY(
            writeFile(base + "/XDG_CONFIG_HOME/Purslet/Purslet.conf", "[General]\ntickerOn=true\nfirstRunDone=true\n"));

        QProcess app;
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::ForwardedChannels);
        app.start(binary);
        QVERIFY(app.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(started) && QFile(started).size() > 0, 60000);
        QFile pidFile(started);
        QVERIFY(pidFile.open(QIODevice::ReadOnly));
        const pid_t tool = pid_t(pidFile.readAll().toLongLong());
        QVERIFY(tool > 0);
        QVERIFY(app.state() == QProcess::Running);

        QElapsedTimer quitting;
        quitting.start();
        ::kill(pid_t(app.processId()), SIGTERM);
        if (toolEndsAsItQuits)
            QVERIFY(writeFile(release, ""));
        QVERIFY(app.waitForFinished(30000));
        const qint64 took = quitting.elapsed();
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
        if (!toolEndsAsItQuits) {
            QVERIFY2(took < 20000, "quit did not wait for the tool");
            QCOMPARE(::kill(tool, 0), 0); // left to finish on its own
            writeFile(release, "");
        }
    }

private:
    QTemporaryDir m_dir;
    int m_n = 0;
};

QTEST_GUILESS_MAIN(TstQuitWhileToolRuns)
#include "tst_quitwhiletoolruns.moc"
