#include "board/TypedNumber.h"

#include <QByteArray>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace {

// The "C" locale, whatever the application's own locale says the decimal point is.
locale_t cLocale()
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return c;
}

} // namespace

std::optional<double> typedNumber(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    // An embedded NUL would end the numeral early and hide what follows it.
    if (bytes.isEmpty() || bytes.contains('\0'))
        return std::nullopt;
    const char first = bytes.at(0);
    if (first == ' ' || first == '\t' || first == '\n' || first == '\v' || first == '\f' || first == '\r')
        return std::nullopt;
    const char* begin = bytes.constData();
    char* end = nullptr;
    errno = 0;
    const double value = strtod_l(begin, &end, cLocale());
    if (end != begin + bytes.size() || errno == ERANGE || !std::isfinite(value))
        return std::nullopt;
    return value;
}
