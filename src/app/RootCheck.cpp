/*
 * Decides, before the web engine starts, whether running as root would make it refuse, and
 * supplies the text to print then. refused() checks the effective user first, then the variable
 * that turns the sandbox off, then looks for --no-sandbox in whichever single flag source the
 * engine reads.
 */
#include "app/RootCheck.h"

#include <QRegularExpression>

namespace RootCheck {

bool refused(uint effectiveUser, const QProcessEnvironment& environment, const QStringList& arguments)
{
    if (effectiveUser != 0)
        return false;
    if (environment.contains(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX")))
        return false;
    const QString noSandbox = QStringLiteral("--no-sandbox");
    // The engine reads its flags from one place: the variable when it is set, else the arguments after the marker.
    if (environment.contains(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"))) {
        // Built once and split at runs of whitespace, skipping empty parts, so extra blanks never
        // hide the flag.
        static const QRegularExpression blanks(QStringLiteral("\\s+"));
        return !environment.value(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"))
                    .split(blanks, Qt::SkipEmptyParts)
                    .contains(noSandbox);
    }
    const qsizetype marker = arguments.indexOf(QStringLiteral("--webEngineArgs"));
    // A missing marker gives -1 and refuses; {"app", "--webEngineArgs", "--no-sandbox"} gives
    // marker 1, mid(2) holds the flag, so not refused.
    return marker < 0 || !arguments.mid(marker + 1).contains(noSandbox);
}

QString message()
{
    return QStringLiteral(
        "Purslet cannot start as root: the web engine that draws its pages will not run as root while its sandbox, "
        "which keeps what a page does away from the rest of the system, is on.\n"
        "Start Purslet as your own user. If you know what turning the sandbox off means (in a container or on a "
        "live system, say), start it with QTWEBENGINE_DISABLE_SANDBOX=1 set.\n");
}

} // namespace RootCheck
