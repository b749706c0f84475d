#include "platform/Texts.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <utility>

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

namespace {

// The marks `locale` groups digits with, as a person types them: a space of any kind where it groups with a space
// (the no-break and the narrow no-break space look alike on screen), either apostrophe where it groups with one.
QStringList groupMarks(const QLocale& locale)
{
    const QString group = locale.groupSeparator();
    if (group.size() == 1 && group.front().isSpace())
        return {QStringLiteral(" "), QStringLiteral("\u00A0"), QStringLiteral("\u202F")};
    if (group == QLatin1String("'") || group == QStringLiteral("\u2019"))
        return {QStringLiteral("'"), QStringLiteral("\u2019")};
    if (group.isEmpty())
        return {};
    return {group};
}

// How long the locale's lowest group of digits is, and the groups above it, as it writes a large number itself:
// 3 and 3 mostly, 3 and 2 where lakhs and crores are written (1,23,45,678).
std::pair<int, int> groupSizes(const QLocale& locale, const QStringList& marks)
{
    QString written = locale.toString(qlonglong(1234567890));
    for (const QString& mark : marks)
        written.replace(mark, QStringLiteral("|"));
    const QStringList groups = written.split(QLatin1Char('|'));
    if (groups.size() < 3)
        return {3, 3};
    return {int(groups.at(groups.size() - 1).size()), int(groups.at(groups.size() - 2).size())};
}

// "12" and "5" as "12.5", "" and "5" as "0.5", "12" and "" as "12".
QString canonical(const QString& whole, const QString& fraction)
{
    const QString digits = whole.isEmpty() ? QStringLiteral("0") : whole;
    return fraction.isEmpty() ? digits : digits + QLatin1Char('.') + fraction;
}

bool allDigits(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Whether `groups` are digits grouped as the lowest group `least` and the ones above it `higher` long write them:
// a first group of one to `higher` digits that does not begin with 0, then whole groups.
bool wholeGroups(const QStringList& groups, int least, int higher)
{
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const QString& g = groups.at(i);
        if (!allDigits(g))
            return false;
        const bool first = i == 0, last = i == groups.size() - 1;
        if (first && (g.isEmpty() || g.size() > (last ? least : higher) || g.front() == u'0'))
            return false;
        if (!first && g.size() != (last ? least : higher))
            return false;
    }
    return true;
}

// The digits of `body` (a number without its sign) as "123.45", where it is written in the locale's own form: its
// group marks only between whole groups, its decimal mark once, after them.
std::optional<QString> localeForm(const QString& body, const QLocale& locale)
{
    const QString decimal = locale.decimalPoint();
    const QStringList marks = groupMarks(locale);
    if (decimal.isEmpty() || marks.contains(decimal))
        return std::nullopt;
    const QStringList halves = body.split(decimal);
    if (halves.size() > 2)
        return std::nullopt;
    const QString whole = halves.at(0);
    const QString fraction = halves.size() == 2 ? halves.at(1) : QString();
    if (!allDigits(fraction) || (whole.isEmpty() && fraction.isEmpty()))
        return std::nullopt;
    QString grouped = whole;
    for (const QString& mark : marks)
        grouped.replace(mark, QStringLiteral("|"));
    const QStringList groups = grouped.split(QLatin1Char('|'));
    if (groups.size() > 1) {
        const auto [least, higher] = groupSizes(locale, marks);
        if (!wholeGroups(groups, 3, 3) && !wholeGroups(groups, least, higher))
            return std::nullopt;
    } else if (!allDigits(whole)) {
        return std::nullopt;
    }
    return canonical(groups.join(QString()), fraction);
}

// The digits of `body` written as a plain number, the way every locale's people also type one: digits, and a point
// before the fraction, no group marks.
std::optional<QString> plainForm(const QString& body)
{
    const QStringList halves = body.split(QLatin1Char('.'));
    if (halves.size() > 2 || !allDigits(halves.at(0)) || (halves.size() == 2 && !allDigits(halves.at(1))))
        return std::nullopt;
    if (halves.at(0).isEmpty() && (halves.size() == 1 || halves.at(1).isEmpty()))
        return std::nullopt;
    return canonical(halves.at(0), halves.size() == 2 ? halves.at(1) : QString());
}

constexpr int kAmountDigits = 15;
constexpr double kAmountLimit = 1e12;

// Where the locale groups digits with a point, a point with three digits or more after it and a leading digit
// other than 0 before it ("1.6500": "1.650" with one more 0) may as well be a group mistyped as a decimal point: the
// text is no plain number there.
bool groupMistyped(const QString& body, const QLocale& locale)
{
    if (!groupMarks(locale).contains(QStringLiteral(".")))
        return false;
    const qsizetype point = body.indexOf(QLatin1Char('.'));
    return point > 0 && body.front() != u'0' && body.size() - point - 1 >= 3;
}

// The locale's currency sign, and whether it stands before the digits as the locale writes an amount of money;
// nothing where the locale writes none, or writes it inside the number.
std::pair<QString, bool> currencyPlace(const QLocale& locale)
{
    const QString symbol = locale.currencySymbol().trimmed();
    if (symbol.isEmpty())
        return {};
    const QString written = locale.toCurrencyString(1.0, symbol);
    if (written.startsWith(symbol))
        return {symbol, true};
    if (written.endsWith(symbol))
        return {symbol, false};
    return {};
}

} // namespace

// Blanks around the text are ignored; one sign may lead it (a minus, U+2212 or the locale's own sign), and the
// locale's currency sign may stand where the locale writes it ("$2,500.50", "2.500,50 €"). Two forms are read:
// - the locale's own: its decimal mark at most once, its group mark only between whole groups of three (or of the
//   locale's own sizes, 1,23,456 in India), with no group after the decimal mark: "1,650.50" in the US, "1.650,50"
//   in Germany, "1 650,50" in France (any kind of space), "1'650.50" in Switzerland (either apostrophe);
// - a plain number with a point and no group marks, in every locale: "1650.50".
// The locale's form is tried first. So in Germany "1.650" is 1650 (a whole group after the point), while "1.5" and
// "296.85" hold no whole group, are no German number, and read as the plain 1.5 and 296.85; "1650.50" is 1650.5,
// never 165050. Where the point groups digits, a point with three digits or more after it is not read as a plain
// point either ("1.6500", "1.650" with one more 0, is neither 16500 nor 1.65 but refused), unless the digits before
// it begin with 0 ("0.650" is 0.65). Refused: a group mark where no whole group can stand ("0,99", "12,34" and
// "1650,50" in the US), two decimal marks, marks in the wrong order ("1.650,50" in the US, "1,650.50" in Germany),
// any other text around or inside the number ("12 dollars", "€5" and "5 $" in the US, "(5)", "1e5"), more than 15
// significant digits (a double keeps 15 exactly, so what is stored prints back as what was typed), a magnitude
// beyond 1e12 (no account holds more), infinity and NaN.
std::optional<double> readAmount(const QString& text, const QLocale& locale)
{
    QString body = text.trimmed();
    // Digits as the locale writes them (Arabic-Indic ones, say) read as the digits they are.
    const QString zero = locale.zeroDigit();
    if (zero.size() == 1 && zero.front() != u'0') {
        const char16_t first = zero.front().unicode();
        for (QChar& c : body)
            if (c.unicode() >= first && c.unicode() <= first + 9)
                c = QChar(u'0' + (c.unicode() - first));
    }
    // One sign, before the digits: a minus, the typographic minus, or the locale's own signs.
    bool negative = false;
    bool hasSign = false;
    const QString minus = locale.negativeSign(), plus = locale.positiveSign();
    const auto takeSign = [&] {
        if (body.startsWith(u'-') || body.startsWith(u'\u2212')) {
            negative = true;
            body.remove(0, 1);
        } else if (!minus.isEmpty() && body.startsWith(minus)) {
            negative = true;
            body.remove(0, minus.size());
        } else if (body.startsWith(u'+')) {
            body.remove(0, 1);
        } else if (!plus.isEmpty() && body.startsWith(plus)) {
            body.remove(0, plus.size());
        } else {
            return;
        }
        hasSign = true;
    };
    takeSign();
    // The locale's currency sign where the locale writes it: "$2,500.50" in the US, "2.500,50 €" in Germany, a blank
    // or none between it and the digits; the sign of the amount before it or after it ("-$5", "$-5"), never both.
    // Another currency's sign, or this one on the other side, is text around the number like any other.
    const auto [symbol, before] = currencyPlace(locale);
    if (!symbol.isEmpty()) {
        if (before && body.startsWith(symbol)) {
            body = body.mid(symbol.size()).trimmed();
            if (!hasSign)
                takeSign();
        } else if (!before && body.endsWith(symbol)) {
            body.chop(symbol.size());
            while (!body.isEmpty() && body.back().isSpace())
                body.chop(1);
        }
    }
    if (body.isEmpty())
        return std::nullopt;
    std::optional<QString> digits = localeForm(body, locale);
    if (!digits && !groupMistyped(body, locale))
        digits = plainForm(body);
    if (!digits)
        return std::nullopt;
    // No more digits than a double keeps, so what is stored prints back as what was typed.
    QString significant = *digits;
    significant.remove(QLatin1Char('.'));
    while (significant.startsWith(u'0'))
        significant.remove(0, 1);
    while (significant.endsWith(u'0'))
        significant.chop(1);
    if (significant.size() > kAmountDigits)
        return std::nullopt;
    bool ok = false;
    const double magnitude = QLocale::c().toDouble(*digits, &ok);
    if (!ok || !std::isfinite(magnitude) || magnitude > kAmountLimit)
        return std::nullopt;
    return negative ? -magnitude : magnitude;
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
