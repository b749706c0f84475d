// One running copy per data folder: a second start on the same folder brings the
// first copy forward and ends; other folders run side by side; a copy that crashed
// leaves nothing in the way; the PDF-text mode answers whatever runs.

#include "app/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Where a start without XDG_RUNTIME_DIR finds its runtime folder: the platform's fallback, below the temporary
// folder, which the test points into its own.
void noRuntimeFolder(QProcessEnvironment& env, const QString& base)
{
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    QDir().mkpath(base + QStringLiteral("/tmp"));
    env.insert(QStringLiteral("TMPDIR"), base + QStringLiteral("/tmp"));
}

// The built application, started on a demo root of its own, with every folder it
// writes to below the test's folder; `runtime` false starts it as from a terminal,
// ssh or su, where XDG_RUNTIME_DIR is not set.
class App
{
public:
    App(const QString& base, const QString& demoRoot, const QStringList& args = {}, bool runtime = true)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PURSLET_DEMO_ROOT"), demoRoot);
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            env.insert(QString::fromLatin1(name), base + QStringLiteral("/") + QString::fromLatin1(name));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), qEnvironmentVariable("XDG_RUNTIME_DIR"));
        if (!runtime)
            noRuntimeFolder(env, base);
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(PURSLET_APP_BINARY), args);
        process.waitForStarted(10000);
    }
    ~App()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }
    bool running() const { return process.state() == QProcess::Running; }
    bool endsWith(int status, int ms)
    {
        if (process.state() != QProcess::NotRunning && !process.waitForFinished(ms))
            return false;
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == status;
    }
    QProcess process;
};

// True once a copy answers on the folder's socket.
bool answering(const QString& dataDir, int ms = 30000)
{
    const QString path = SingleInstance::socketPath(dataDir);
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QLocalSocket probe;
        probe.connectToServer(path);
        if (probe.waitForConnected(200))
            return true;
        QTest::qWait(100);
    }
    return false;
}

// True when the copy holding `dataDir` has named the socket it listens at.
bool heldSocketNamed(const QString& dataDir)
{
    QFile hold(dataDir + QStringLiteral("/.purslet-app.lock"));
    return hold.open(QIODevice::ReadOnly) && hold.readAll().endsWith('\n');
}

// A connection to the socket at `path` that sends `bytes` and then keeps quiet; -1 when it cannot connect.
int quietPeer(const QString& path, const QByteArray& bytes)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    timeval limit{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    if (!bytes.isEmpty())
        ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
    return fd;
}

// How many of `fds` the other end has closed.
int closedByPeer(const std::vector<int>& fds)
{
    int closed = 0;
    for (const int fd : fds) {
        pollfd p{fd, POLLIN, 0};
        char byte;
        if (::poll(&p, 1, 0) == 1 && ::recv(fd, &byte, 1, MSG_DONTWAIT) <= 0)
            ++closed;
    }
    return closed;
}

} // namespace

class TstSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void claimPerFolder_data();
    void claimPerFolder();
    void secondStartOfTheApplication();
    void withAndWithoutRuntimeFolder_data();
    void withAndWithoutRuntimeFolder();
    void secondStartWithoutRuntimeFolder_data();
    void secondStartWithoutRuntimeFolder();
    void crashedCopyLeavesNothingInTheWay();
    void simultaneousStartsTakeTurns();
    void quietConnectionsAreClosed();

private:
    QString root(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

void TstSingleInstance::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // A private runtime folder of the test's own (mode 0700, as the system's is).
    QVERIFY(QDir().mkpath(root(QStringLiteral("run"))));
    QVERIFY(QFile::setPermissions(root(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("XDG_RUNTIME_DIR", root(QStringLiteral("run")).toUtf8());
}

void TstSingleInstance::claimPerFolder_data()
{
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("runs");
    QTest::newRow("the same folder: the first comes forward") << QStringLiteral("one") << false;
    QTest::newRow("the same folder through a link") << QStringLiteral("link") << false;
    QTest::newRow("the same folder spelled with ..") << QStringLiteral("two/../one") << false;
    QTest::newRow("another folder runs beside it") << QStringLiteral("two") << true;
}

void TstSingleInstance::claimPerFolder()
{
    QFETCH(QString, second);
    QFETCH(bool, runs);
    static int row = 0;
    const QString base = root(QStringLiteral("claim-%1").arg(++row));
    QVERIFY(QDir().mkpath(base + QStringLiteral("/one")));
    QVERIFY(QDir().mkpath(base + QStringLiteral("/two")));
    QFile::link(base + QStringLiteral("/one"), base + QStringLiteral("/link"));

    SingleInstance first(base + QStringLiteral("/one"));
    QSignalSpy forward(&first, &SingleInstance::activationRequested);
    QVERIFY(first.claim());
    {
        SingleInstance other(base + QLatin1Char('/') + second);
        QCOMPARE(other.claim(), runs);
    }
    if (runs) {
        QTest::qWait(300);
        QCOMPARE(forward.count(), 0);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(forward.count(), 1, 5000);
    }
}

void TstSingleInstance::secondStartOfTheApplication()
{
    const QString demo = root(QStringLiteral("demo"));
    App first(root(QStringLiteral("first")), demo);
    QVERIFY(answering(demo + QStringLiteral("/data")));

    App second(root(QStringLiteral("second")), demo);
    QVERIFY2(second.endsWith(0, 15000), "a second start on the same folder ends at once, with status 0");

    // The PDF-text mode answers itself while a copy runs on its folder.
    QFile notes(root(QStringLiteral("notes.txt")));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("Date,Payee,Amount\n");
    notes.close();
    App pdf(root(QStringLiteral("pdf")), demo, {QStringLiteral("--pdf-text"), root(QStringLiteral("notes.txt"))});
    QVERIFY(pdf.endsWith(1, 15000));
    QCOMPARE(pdf.process.readAllStandardError(), QByteArray("not a readable PDF\n"));

    // Another folder runs beside it.
    App other(root(QStringLiteral("other")), root(QStringLiteral("demo-other")));
    QVERIFY(answering(root(QStringLiteral("demo-other/data"))));
    QVERIFY(other.running());
    QVERIFY(first.running());
}

// A start without XDG_RUNTIME_DIR (a terminal, ssh, su) has another runtime folder, and so another socket, than a
// start from the desktop: whichever comes second still finds the first through the data folder and hands over.
void TstSingleInstance::withAndWithoutRuntimeFolder_data()
{
    QTest::addColumn<bool>("firstRuntime");
    QTest::addColumn<bool>("secondRuntime");
    QTest::newRow("the desktop's copy runs, a terminal starts another") << true << false;
    QTest::newRow("a terminal's copy runs, the desktop starts another") << false << true;
}

void TstSingleInstance::withAndWithoutRuntimeFolder()
{
    QFETCH(bool, firstRuntime);
    QFETCH(bool, secondRuntime);
    static int row = 0;
    const QString base = root(QStringLiteral("r%1").arg(++row));
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    QVERIFY(QDir().mkpath(base + QStringLiteral("/tmp")));
    qputenv("TMPDIR", (base + QStringLiteral("/tmp")).toUtf8());
    const auto environment = [&](bool withRuntime) {
        if (withRuntime)
            qputenv("XDG_RUNTIME_DIR", runtime);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    };

    environment(firstRuntime);
    SingleInstance first(base + QStringLiteral("/data"));
    QSignalSpy forward(&first, &SingleInstance::activationRequested);
    QVERIFY(first.claim());
    environment(secondRuntime);
    const QString secondSocket = SingleInstance::socketPath(base + QStringLiteral("/data/"));
    {
        SingleInstance second(base + QStringLiteral("/data/"));
        const bool runs = second.claim();
        environment(true);
        qunsetenv("TMPDIR");
        QVERIFY2(!runs, "a second copy on the folder hands over, whatever its environment");
    }
    QVERIFY(secondSocket != SingleInstance::socketPath(base + QStringLiteral("/data")) || !firstRuntime);
    QTRY_COMPARE_WITH_TIMEOUT(forward.count(), 1, 5000);
}

void TstSingleInstance::secondStartWithoutRuntimeFolder_data()
{
    QTest::addColumn<bool>("firstRuntime");
    QTest::newRow("started from the desktop, then from a terminal") << true;
    QTest::newRow("started from a terminal, then from the desktop") << false;
}

void TstSingleInstance::secondStartWithoutRuntimeFolder()
{
    QFETCH(bool, firstRuntime);
    // Short names: the fallback runtime folder lies below them, and a socket's path has room for few characters.
    const QString name = firstRuntime ? QStringLiteral("d") : QStringLiteral("t");
    const QString demo = root(name);
    App first(root(name + QStringLiteral("1")), demo, {}, firstRuntime);
    // Its socket is set up once the data folder names it.
    QTRY_VERIFY_WITH_TIMEOUT(heldSocketNamed(demo + QStringLiteral("/data")), 30000);
    App second(root(name + QStringLiteral("2")), demo, {}, !firstRuntime);
    QVERIFY2(second.endsWith(0, 15000), "a second start on the same folder ends at once, with status 0");
    QVERIFY(first.running());
}

void TstSingleInstance::crashedCopyLeavesNothingInTheWay()
{
    const QString demo = root(QStringLiteral("crash"));
    {
        App crashed(root(QStringLiteral("crashed")), demo);
        QVERIFY(answering(demo + QStringLiteral("/data")));
        crashed.process.kill(); // no chance to take its socket down
        QVERIFY(crashed.process.waitForFinished(10000));
    }
    QVERIFY(QFile::exists(SingleInstance::socketPath(demo + QStringLiteral("/data"))));
    App next(root(QStringLiteral("next")), demo);
    QVERIFY(answering(demo + QStringLiteral("/data")));
    QVERIFY(next.running());
}

// Two starts at the same moment take turns: while one looks for a running copy
// and sets up its socket, the other waits, and then finds it. The test plays the
// start that is midway, holding the turn until it listens.
void TstSingleInstance::simultaneousStartsTakeTurns()
{
    const QString data = root(QStringLiteral("race/data"));
    QLockFile turn(SingleInstance::socketPath(data) + QStringLiteral(".lock"));
    QVERIFY(turn.tryLock(0));
    App waiting(root(QStringLiteral("waiting")), root(QStringLiteral("race")));
    QTest::qWait(1500); // long enough to reach its check

    QLocalServer midway;
    midway.setSocketOptions(QLocalServer::UserAccessOption);
    QVERIFY(midway.listen(SingleInstance::socketPath(data)));
    QByteArray heard;
    connect(&midway, &QLocalServer::newConnection, this, [&] {
        QLocalSocket* peer = midway.nextPendingConnection();
        connect(peer, &QLocalSocket::readyRead, this, [&heard, peer] { heard += peer->readAll(); });
    });
    turn.unlock();

    QVERIFY2(waiting.endsWith(0, 15000), "the start that waited finds the running copy and ends");
    QTRY_COMPARE_WITH_TIMEOUT(heard, QByteArray("show\n"), 5000);
}

// Connections that never finish their request hold nothing for long: past a few open at once, the running copy
// closes the newcomers at once, and it closes the others a few seconds after they came. A start that does send
// its request is still heard.
void TstSingleInstance::quietConnectionsAreClosed()
{
    const QString demo = root(QStringLiteral("quiet"));
    App first(root(QStringLiteral("quiet-first")), demo);
    const QString data = demo + QStringLiteral("/data");
    QVERIFY(answering(data));

    constexpr int peers = 300;
    std::vector<int> fds;
    for (int i = 0; i < peers; ++i) {
        const int fd = quietPeer(SingleInstance::socketPath(data), i % 2 ? QByteArray("sh") : QByteArray());
        QVERIFY(fd >= 0);
        fds.push_back(fd);
    }
    QTRY_VERIFY_WITH_TIMEOUT(closedByPeer(fds) >= peers - 32, 2000);
    QTRY_COMPARE_WITH_TIMEOUT(closedByPeer(fds), peers, 8000);
    for (const int fd : fds)
        ::close(fd);

    App second(root(QStringLiteral("quiet-second")), demo);
    QVERIFY2(second.endsWith(0, 15000), "a second start on the same folder still ends at once, with status 0");
    QVERIFY(first.running());
}

QTEST_MAIN(TstSingleInstance)
#include "tst_singleinstance.moc"
