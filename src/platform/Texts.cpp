#include "platform/Texts.h"

#include <cmath>

namespace Texts {

QString asLabel(const QString& text)
{
    return QString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

std::optional<double> readAmount(const QString& text, const QLocale& locale)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Where digits are grouped by a space of some kind, a plain space typed between them groups them too.
    const QString group = locale.groupSeparator();
    const bool spaceGroups = group.size() == 1 && group.front().isSpace();
    QString digits;
    digits.reserve(trimmed.size());
    for (const QChar c : trimmed) {
        if (QString(c) == group || (spaceGroups && c.isSpace()))
            continue;
        digits += c;
    }
    bool ok = false;
    double value = locale.toDouble(digits, &ok);
    if (!ok)
        value = QLocale::c().toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace Texts
