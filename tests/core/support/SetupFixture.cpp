/*
 * Runs the fake bank-feed bridge as a Python child process and a temporary root for setup tests.
 * FakeBridgeServer starts the script with a mode, takes the port from its first output line, and
 * base64-encodes a claim URL on that port as the token. SetupFolders creates a home folder under
 * the root, writes fixture files, and then start() builds defaults, engine and store in that
 * order. The destructor waits for background work before the temporary root is deleted.
 */
#include "SetupFixture.h"

#include "platform/Queues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

FakeBridgeServer::FakeBridgeServer(const QString& mode)
{
    const QString script = QStringLiteral(PURSLET_SOURCE_DIR "/tests/setup/support/fake_bridge.py");
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("/usr/bin/python3"), {script, mode});
    if (!m_process.waitForStarted(10000))
        return;
    if (!m_process.waitForReadyRead(20000))
        return;
    // If the process fails to start or prints nothing within the timeouts, the port stays 0 and
    // isRunning() reports false.
    m_port = QString::fromUtf8(m_process.readLine()).trimmed().toInt();
}

FakeBridgeServer::~FakeBridgeServer()
{
    stop();
}

QString FakeBridgeServer::token() const
{
    const QString claim = QStringLiteral("http://127.0.0.1:%1/claim/one-time-123").arg(m_port);
    return QString::fromLatin1(claim.toUtf8().toBase64());
}

void FakeBridgeServer::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Closes the script's input first; if it has not exited after 5 seconds, it is killed.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

SetupFolders::SetupFolders()
{
    QDir(m_root.path()).mkpath(QStringLiteral("home"));
}

void SetupFolders::write(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
}

SetupFolders::~SetupFolders()
{
    waitForBackgroundWork(120000);
}

void SetupFolders::start()
{
    // The engine keeps a raw pointer to the defaults, so m_defaults is declared first and is
    // destroyed after the engine.
    m_defaults = std::make_unique<UserDefaults>(m_root.filePath(QStringLiteral("settings.ini")));
    m_engine = std::make_unique<Engine>(home(), data(), QStringLiteral(PURSLET_SOURCE_DIR "/tav"));
    m_engine->setUserDefaults(m_defaults.get());
    m_store = std::make_unique<ConfigStore>(*m_engine);
}
