#include "platform/Texts.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace Texts {

namespace {

template <typename IsBlank>
QString trimEnds(const QString& text, IsBlank blank)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

} // namespace

// ---- a person's text in the widgets ----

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

// ---- money ----

QString localeMoney(double amount, const QLocale& locale)
{
    // The currency's own number of decimals, but never more than two.
    QString text = locale.toCurrencyString(amount, locale.currencySymbol());
    const QString two = locale.toCurrencyString(amount, locale.currencySymbol(), 2);
    if (text.size() > two.size())
        text = two;
    if (text.trimmed().isEmpty())
        return QString::asprintf("%.2f", amount);
    return text;
}

std::optional<QString> localeWholeMoney(double amount, const QLocale& locale)
{
    const QString text = locale.toCurrencyString(amount, locale.currencySymbol(), 0);
    if (text.trimmed().isEmpty())
        return std::nullopt;
    return text;
}

QString wholeDollars(double amount, const QLocale& locale)
{
    if (!std::isfinite(amount))
        return QStringLiteral("—");
    // The double form keeps huge magnitudes from overflowing an integer; whole numbers print exactly up to 2^53.
    const QString digits = locale.toString(std::round(std::fabs(amount)), 'f', 0);
    return (amount < 0 ? QStringLiteral("−$") : QStringLiteral("$")) + digits;
}

// ---- days and times ----

QString mediumDatePattern()
{
    return QStringLiteral("MMM d, yyyy");
}

QString mediumDay(const QString& day, const QLocale& locale)
{
    static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (!shape.match(day).hasMatch())
        return day;
    const QDate date = QDate::fromString(day, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return day;
    return locale.toString(date, mediumDatePattern());
}

QString monthAndDay(const QString& day)
{
    if (day.size() < 10)
        return day;
    static const char* const names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    bool ok = false;
    int month = day.mid(5, 2).toInt(&ok);
    if (!ok)
        month = 1;
    const int index = std::clamp(month - 1, 0, 11);
    int date = day.mid(8, 2).toInt(&ok);
    if (!ok)
        date = 0;
    return QStringLiteral("%1 %2").arg(QLatin1String(names[index])).arg(date);
}

std::optional<QDateTime> readTimestamp(const QString& stamp)
{
    static const QRegularExpression form(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(\\.\\d+)?(Z|[+-]\\d{2}:?\\d{2})$"));
    if (!form.match(stamp).hasMatch())
        return std::nullopt;
    const QDateTime parsed = QDateTime::fromString(stamp, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

QString mediumDateOfTimestamp(const QString& stamp)
{
    const auto parsed = readTimestamp(stamp);
    if (!parsed)
        return stamp;
    return QLocale().toString(parsed->toLocalTime().date(), mediumDatePattern());
}

QString relativeTime(const QDateTime& date, const QDateTime& now)
{
    const qint64 seconds = date.secsTo(now);
    if (seconds < 60)
        return QStringLiteral("just now");
    const qint64 minutes = seconds / 60;
    if (minutes < 60)
        return QStringLiteral("%1 min. ago").arg(minutes);
    const qint64 hours = minutes / 60;
    if (hours < 24)
        return QStringLiteral("%1 hr. ago").arg(hours);
    const qint64 days = hours / 24;
    if (days < 7)
        return days == 1 ? QStringLiteral("1 day ago") : QStringLiteral("%1 days ago").arg(days);
    const qint64 weeks = days / 7;
    if (days < 30)
        return QStringLiteral("%1 wk. ago").arg(weeks);
    const qint64 months = days / 30;
    if (days < 365)
        return QStringLiteral("%1 mo. ago").arg(months);
    return QStringLiteral("%1 yr. ago").arg(days / 365);
}

// ---- blanks ----

QString trimBlanksAndTabs(const QString& text)
{
    return trimEnds(text, [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); });
}

QString trimHorizontalSpace(const QString& text)
{
    return trimEnds(text, [](QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; });
}

// ---- characters ----

qsizetype userCharacterCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString firstUserCharacters(const QString& text, qsizetype count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (qsizetype n = 0; n < count; ++n) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            return text;
        end = next;
    }
    return text.left(end);
}

std::optional<QString> percentEncodeAlphanumeric(const QString& text)
{
    if (!QStringView(text).isValidUtf16())
        return std::nullopt;
    const QByteArray utf8 = text.toUtf8();
    static const char hex[] = "0123456789ABCDEF";
    QString out;
    out.reserve(utf8.size() * 3);
    for (const char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9')) {
            out += QLatin1Char(c);
        } else {
            out += QLatin1Char('%');
            out += QLatin1Char(hex[b >> 4]);
            out += QLatin1Char(hex[b & 0xF]);
        }
    }
    return out;
}

} // namespace Texts
