#include "platform/gui/TrayHost.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPointer>
#include <QSystemTrayIcon>

namespace {

TrayHost* g_override = nullptr;

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

} // namespace

TrayHost& TrayHost::shared()
{
    if (g_override)
        return *g_override;
    // Made on first use and parented to the application, so its bus watch ends with the event loop's objects.
    static QPointer<DesktopTrayHost> host;
    if (!host)
        host = new DesktopTrayHost(QCoreApplication::instance());
    return *host;
}

void TrayHost::setShared(TrayHost* host)
{
    g_override = host;
}

DesktopTrayHost::DesktopTrayHost(QObject* parent) : TrayHost(parent)
{
    m_available = QSystemTrayIcon::isSystemTrayAvailable();
    if (m_available)
        return;

    // A StatusNotifier tray: the watcher service coming onto the session bus, and the panel's host registering
    // with it a moment later.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        auto* watcher = new QDBusServiceWatcher(kWatcherService, bus, QDBusServiceWatcher::WatchForRegistration, this);
        connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, &DesktopTrayHost::askAgain);
        bus.connect(kWatcherService, QStringLiteral("/StatusNotifierWatcher"), kWatcherService,
                    QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(askAgain()));
    }

    // An X11 tray manager: Qt's xcb platform announces its window through a signal of the platform's native
    // interface, which has no public header; it is a QObject, reached here by name.
    if (auto* native = reinterpret_cast<QObject*>(QGuiApplication::platformNativeInterface())) {
        if (native->metaObject()->indexOfSignal("systemTrayWindowChanged(QScreen*)") >= 0)
            connect(native, SIGNAL(systemTrayWindowChanged(QScreen*)), this, SLOT(askAgain()));
    }
}

// Qt decides whether a D-Bus tray can be used once per process (Qt 6.4), so a StatusNotifier tray that comes up late
// is used where Qt can reach one at all, which on X11 is the tray manager that such desktops also run.
void DesktopTrayHost::askAgain()
{
    if (m_available || !QSystemTrayIcon::isSystemTrayAvailable())
        return;
    m_available = true;
    emit becameAvailable();
}
