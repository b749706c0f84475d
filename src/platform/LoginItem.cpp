/*
 * Keeps the start-at-login switch as an XDG autostart desktop entry: an entry that is present and
 * not switched off means enabled, and a missing one means disabled. shared() hands out the
 * override set through setShared, or else one process-wide AutostartLoginItem that resolves the
 * config folder and the executable at each call. setEnabled(true) builds the text with entryText
 * and writes it through writeFileAtomically; setEnabled(false) deletes the entry.
 */
#include "platform/LoginItem.h"

#include "platform/Files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// Set only by setShared; while it is non-null, it wins over the built-in entry in shared().
LoginItem* g_override = nullptr;

QString configHomeFromEnvironment()
{
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, and the home folder's .config is used instead.
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return xdg;
    return QDir::homePath() + QStringLiteral("/.config");
}

// Characters a desktop-entry command may hold unquoted.
bool plainCommandChar(QChar c)
{
    return c.isLetterOrNumber() || QStringLiteral("/._+-,:@").contains(c);
}

} // namespace

LoginItem& LoginItem::shared()
{
    if (g_override)
        return *g_override;
    // Built by the first call that finds no override, with empty arguments, so the path and the
    // executable are looked up each time.
    static AutostartLoginItem item;
    return item;
}

void LoginItem::setShared(LoginItem* item)
{
    g_override = item;
}

AutostartLoginItem::AutostartLoginItem(QString configHome, QString executable)
    : m_configHome(std::move(configHome)), m_executable(std::move(executable))
{
}

QString AutostartLoginItem::entryPath() const
{
    const QString home = m_configHome.isEmpty() ? configHomeFromEnvironment() : m_configHome;
    return home + QStringLiteral("/autostart/purslet.desktop");
}

std::optional<QString> AutostartLoginItem::entryText(const QString& executable)
{
    if (executable.isEmpty() || !QDir::isAbsolutePath(executable))
        return std::nullopt;
    // The session parses Exec: line breaks cannot be written at all; anything beyond plain path characters is
    // quoted by the desktop-entry rules so that the path stays one argument and nothing in it is expanded.
    QString command;
    for (const QChar c : executable) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c.unicode() < 0x20)
            return std::nullopt;
    }
    // Example: /usr/bin/purslet is written as is, while /opt/my app/purslet holds a space and is
    // written inside double quotes.
    if (std::all_of(executable.begin(), executable.end(), plainCommandChar)) {
        command = executable;
    } else {
        QString quoted;
        // Each escape is appended before the character itself, so % becomes %%, $ becomes \$, and
        // a backslash ends up as four backslashes.
        for (const QChar c : executable) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$'))
                quoted += QLatin1Char('\\');
            else if (c == QLatin1Char('\\'))
                quoted += QStringLiteral("\\\\\\"); // quoting escape, then the string-value escape of both
            else if (c == QLatin1Char('%'))
                quoted += QLatin1Char('%');
            quoted += c;
        }
        command = QLatin1Char('"') + quoted + QLatin1Char('"');
    }
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Purslet\n"
                          "Comment=Refreshes your money pages once a day\n"
                          "Exec=%1\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(command);
}

bool AutostartLoginItem::enabled() const
{
    const FileBytes file = readRegularFile(entryPath(), kSmallFileCap);
    if (!file.ok())
        return false;
    const QString text = QString::fromUtf8(file.bytes);
    // Any trimmed line reading Hidden=true or X-GNOME-Autostart-enabled=false switches the entry
    // off; a missing, unreadable or oversized file also counts as off.
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line == QLatin1String("Hidden=true") || line == QLatin1String("X-GNOME-Autostart-enabled=false"))
            return false;
    }
    return true;
}

std::optional<QString> AutostartLoginItem::setEnabled(bool on)
{
    const QString path = entryPath();
    if (!on) {
        // A dangling link is not reported by exists() but is still removed; when nothing is there
        // at all, the call already counts as success.
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
            return std::nullopt;
        if (QFile::remove(path))
            return std::nullopt;
        return QStringLiteral("Could not remove %1.").arg(QDir::toNativeSeparators(path));
    }
    const QString executable = m_executable.isEmpty() ? QCoreApplication::applicationFilePath() : m_executable;
    const std::optional<QString> text = entryText(executable);
    if (!text)
        return QStringLiteral("Purslet's path cannot be written into a start-up entry: %1").arg(executable);
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return QStringLiteral("Could not make the folder %1.").arg(QDir::toNativeSeparators(folder));
    QString error;
    // Mode 0644 replaces writeFileAtomically's 0600 default, leaving the entry readable by other
    // users.
    if (!writeFileAtomically(path, text->toUtf8(), &error, 0644))
        return QStringLiteral("Could not write %1: %2").arg(QDir::toNativeSeparators(path), error);
    return std::nullopt;
}
