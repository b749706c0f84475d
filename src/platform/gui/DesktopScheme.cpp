#include "platform/gui/DesktopScheme.h"

#include "platform/gui/Appearance.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPointer>

namespace {

DesktopScheme* g_override = nullptr;

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

// Long enough for a portal that the bus starts on demand, short enough that a stuck one delays the first window
// only a little; the palette answers meanwhile.
constexpr int kReadTimeoutMs = 2000;

QDBusMessage readMessage(const QString& method)
{
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    message << kNamespace << kKey;
    return message;
}

std::optional<bool> preferenceInReply(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
        return std::nullopt;
    return DesktopScheme::preferenceOf(reply.arguments().constFirst());
}

} // namespace

DesktopScheme& DesktopScheme::shared()
{
    if (g_override)
        return *g_override;
    static QPointer<PortalDesktopScheme> scheme;
    if (!scheme)
        scheme = new PortalDesktopScheme(QGuiApplication::palette(), QCoreApplication::instance());
    return *scheme;
}

void DesktopScheme::setShared(DesktopScheme* scheme)
{
    g_override = scheme;
}

std::optional<bool> DesktopScheme::preferenceOf(const QVariant& value)
{
    QVariant v = value;
    for (int depth = 0; depth < 4 && v.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth)
        v = v.value<QDBusVariant>().variant();
    if (v.typeId() != QMetaType::UInt && v.typeId() != QMetaType::Int)
        return std::nullopt;
    switch (v.toInt()) {
    case 1:
        return true;
    case 2:
        return false;
    default:
        return std::nullopt;
    }
}

PortalDesktopScheme::PortalDesktopScheme(const QPalette& platform, QObject* parent)
    : DesktopScheme(parent), m_platformDark(Appearance::isDark(platform))
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Taken as the message: a slot with typed arguments may fail to connect on a connection just made.
    bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                SLOT(settingChanged(QDBusMessage)));
    // Asked now and taken in at the first question, so the portal answers while the application starts.
    m_reading = bus.asyncCall(readMessage(QStringLiteral("ReadOne")), kReadTimeoutMs);
}

void PortalDesktopScheme::settle() const
{
    if (!m_reading)
        return;
    QDBusPendingCall reading = *m_reading;
    m_reading.reset();
    reading.waitForFinished();
    QDBusMessage reply = reading.reply();
    // A portal older than ReadOne has only Read, which wraps the value in one more variant.
    if (reply.type() == QDBusMessage::ErrorMessage
        && reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod"))
        reply = QDBusConnection::sessionBus().call(readMessage(QStringLiteral("Read")), QDBus::Block, kReadTimeoutMs);
    m_portal = preferenceInReply(reply);
}

bool PortalDesktopScheme::dark() const
{
    settle();
    return m_portal.value_or(m_platformDark);
}

void PortalDesktopScheme::settingChanged(const QDBusMessage& signal)
{
    const QVariantList arguments = signal.arguments();
    if (arguments.size() != 3 || arguments[0].toString() != kNamespace || arguments[1].toString() != kKey)
        return;
    // A reading still under way is older than this change.
    m_reading.reset();
    const std::optional<bool> now = preferenceOf(arguments[2]);
    if (now == m_portal)
        return;
    m_portal = now;
    emit changed();
}
