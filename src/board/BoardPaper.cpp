#include "board/BoardPaper.h"

#include <QDesktopServices>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace BoardPaper {

namespace {

QColor rgb255(int red, int green, int blue)
{
    return QColor::fromRgbF(float(red / 255.0), float(green / 255.0), float(blue / 255.0));
}

// What a hexadecimal scanner reads from the start of the text: an optional "0x", then digits up to the first other
// character; 0 when nothing reads.
quint64 leadingHex(const QString& text)
{
    qsizetype at = 0;
    if (text.size() > 2 && text[0] == QLatin1Char('0') && (text[1] == QLatin1Char('x') || text[1] == QLatin1Char('X')))
        at = 2;
    quint64 value = 0;
    for (; at < text.size(); ++at) {
        const char16_t c = text[at].unicode();
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        if (digit < 0)
            break;
        value = value * 16 + quint64(digit);
    }
    return value;
}

QString trimBlanks(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

} // namespace

Paper tinted(const QString& color, bool dark)
{
    Paper paper;
    paper.ink = dark ? rgb255(246, 240, 228) : rgb255(43, 36, 23);
    paper.tape = dark ? QColor::fromRgbF(1, 1, 1, 0.16f) : QColor::fromRgbF(1, 1, 1, 0.5f);
    paper.chip = dark ? QColor::fromRgbF(1, 1, 1, 0.16f) : QColor::fromRgbF(0, 0, 0, 0.1f);

    QString text = trimBlanks(color);
    if (text.startsWith(QLatin1Char('#')))
        text.remove(0, 1);
    if (text.toUcs4().size() != 6) {
        paper.top = dark ? rgb255(125, 98, 23) : rgb255(255, 233, 163);
        paper.bottom = dark ? rgb255(90, 70, 13) : rgb255(255, 212, 94);
        return paper;
    }
    const quint64 value = leadingHex(text);
    const double channels[3] = {double((value >> 16) & 0xff) / 255.0, double((value >> 8) & 0xff) / 255.0,
                                double(value & 0xff) / 255.0};
    const double target = dark ? 0.12 : 1.0;
    const double k = dark ? 0.72 : 0.48;
    auto mix = [&](double amount) {
        double c[3];
        for (int i = 0; i < 3; ++i)
            c[i] = channels[i] + (target - channels[i]) * amount;
        return QColor::fromRgbF(float(c[0]), float(c[1]), float(c[2]));
    };
    paper.top = mix(0.62);
    paper.bottom = mix(k);
    return paper;
}

QString money(double amount)
{
    if (!std::isfinite(amount))
        return QStringLiteral("—");
    // The double form keeps huge magnitudes from overflowing an integer; whole numbers print exactly up to 2^53.
    const QString digits = QLocale().toString(std::round(std::fabs(amount)), 'f', 0);
    return (amount < 0 ? QStringLiteral("−$") : QStringLiteral("$")) + digits;
}

QString shortDay(const QString& day)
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

std::optional<QDateTime> parseIso(const QString& iso)
{
    static const QRegularExpression form(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(\\.\\d+)?(Z|[+-]\\d{2}:?\\d{2})$"));
    if (!form.match(iso).hasMatch())
        return std::nullopt;
    const QDateTime parsed = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

QString shortIso(const QString& iso)
{
    const auto parsed = parseIso(iso);
    if (!parsed)
        return iso;
    return QLocale().toString(parsed->toLocalTime().date(), QStringLiteral("MMM d, yyyy"));
}

QString relative(const QDateTime& date, const QDateTime& now)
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

double tilt(const QString& id)
{
    quint64 sum = 0;
    for (const char32_t scalar : id.toUcs4())
        sum += scalar;
    return (double(sum % 7) - 3.0) * 0.35;
}

void systemOpen(const QUrl& url)
{
    QDesktopServices::openUrl(url);
}

QUrl normalizedLink(const QString& link)
{
    QString text = link.trimmed();
    if (text.isEmpty())
        return {};
    if (!text.contains(QLatin1String("://")) && !text.startsWith(QLatin1String("mailto:")))
        text.prepend(QLatin1String("https://"));
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return {};
    // Only web and mail links leave the application; a typed file: link could start a program through the
    // desktop's file handler.
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("mailto"))
        return {};
    return url;
}

void open(const QString& link, const Opener& opener)
{
    const QUrl url = normalizedLink(link);
    if (url.isEmpty() || !opener)
        return;
    opener(url);
}

} // namespace BoardPaper
