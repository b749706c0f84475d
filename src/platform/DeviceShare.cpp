#include "platform/DeviceShare.h"

#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

namespace {

// Stands in when no sharing service is installed: nothing can be sent.
class NoDeviceShare : public DeviceShare
{
public:
    bool available() const override { return false; }
    bool canSend(const QString&) const override { return false; }
    void send(const QString&, Done done) override
    {
        if (done)
            done({false, false, QStringLiteral("KDE Connect isn't available on this computer.")});
    }
};

} // namespace

std::unique_ptr<DeviceShare> DeviceShare::system()
{
    // An empty path means the program is not on the search path.
    const QString program = KdeConnectShare::findProgram();
    if (program.isEmpty())
        return std::make_unique<NoDeviceShare>();
    return std::make_unique<KdeConnectShare>(program);
}

KdeConnectShare::KdeConnectShare(QString program) : m_program(std::move(program)), m_context(new QObject)
{
}

KdeConnectShare::~KdeConnectShare() = default;

QString KdeConnectShare::findProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("kdeconnect-cli"));
}

bool KdeConnectShare::available() const
{
    // Checked on every call, so a program removed after start reads as not available.
    return QFileInfo(m_program).isExecutable();
}

QString KdeConnectShare::firstDevice() const
{
    // Blocks the caller for up to five seconds, plus one more to reap a killed process; a timeout
    // or failed listing counts as no device.
    QProcess p;
    p.start(m_program, {QStringLiteral("--list-available"), QStringLiteral("--id-only")});
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(1000);
        return {};
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    // The first non-empty output line is taken as the device id.
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        const QString id = QString::fromUtf8(line).trimmed();
        if (!id.isEmpty())
            return id;
    }
    return {};
}

bool KdeConnectShare::canSend(const QString& path) const
{
    // Runs the device listing on every call, so it may block like firstDevice.
    return QFileInfo(path).isFile() && !firstDevice().isEmpty();
}

void KdeConnectShare::send(const QString& path, Done done)
{
    // Looked up again rather than trusted from an earlier canSend, since the device may have gone.
    const QString device = firstDevice();
    if (device.isEmpty()) {
        done({false, false, QStringLiteral("No paired device is reachable.")});
        return;
    }
    // Parented to m_context, so destroying this object also destroys a transfer still running; a
    // finished one deletes itself later.
    auto* p = new QProcess(m_context.get());
    p->setProcessChannelMode(QProcess::MergedChannels);
    // With merged channels, readAll holds both outputs, and the last line is taken as the reason
    // for a failure.
    QObject::connect(p, &QProcess::finished, p, [p, done](int code, QProcess::ExitStatus status) {
        const QString output = QString::fromUtf8(p->readAll()).trimmed();
        p->deleteLater();
        if (status == QProcess::NormalExit && code == 0) {
            done({true, false, QString()});
            return;
        }
        // For output "Sending\nerror: unreachable" the reason is "error: unreachable".
        QString why = output.section(QLatin1Char('\n'), -1).trimmed();
        if (why.isEmpty())
            why = QStringLiteral("KDE Connect could not send the file.");
        done({false, false, why});
    });
    // Only a failed start is handled here, because then no finished signal follows; other errors
    // still end in finished, which reports them.
    QObject::connect(p, &QProcess::errorOccurred, p, [p, done](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        p->deleteLater();
        done({false, false, QStringLiteral("KDE Connect could not be started: ") + p->errorString()});
    });
    p->start(m_program, {QStringLiteral("--device"), device, QStringLiteral("--share"), path});
}
