#include "platform/Texts.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <cstdio>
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

namespace {

bool isGap(const QString& text)
{
    return text.isEmpty() || (text.size() == 1 && text.front().category() == QChar::Separator_Space);
}

// A decimal or grouping mark the tools can take: one character, no digit and no sign.
bool isMark(const QString& mark)
{
    return mark.size() == 1 && !mark.front().isDigit() && mark != QLatin1String("-") && mark != QLatin1String("+")
           && mark != QStringLiteral("\u2212");
}

const MoneyForms& dollars()
{
    static const MoneyForms forms{
        QStringLiteral("USD"), QStringLiteral("$"), QStringLiteral("."), QStringLiteral(","), true, QString(), 2};
    return forms;
}

// The magnitude of `amount` with `places` decimals, as digits and a point ("1234.50"), rounded half away from zero
// on the decimal value the amount stands for: its first 15 significant digits, which is what a double holds of a
// typed amount and drops the noise of arithmetic ((19.99 + 20.00) / 2 is 19.995 by hand, a hair below it in
// binary). The engine tools round the same way, so a window and a page never differ by a cent.
std::pair<QString, QString> roundedDigits(double magnitude, int places)
{
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.14e", magnitude); // d.dddddddddddddde±XX: 15 significant digits
    const QByteArray text(buffer);
    const qsizetype e = text.indexOf('e');
    QByteArray digits = text.left(e);
    digits.remove(1, 1);
    const int exponent = text.mid(e + 1).toInt();
    // The point stands after `point` digits; leading zeros make room for it in an amount below 1.
    qsizetype point = exponent + 1;
    if (point < 1) {
        digits.prepend(QByteArray(1 - point, '0'));
        point = 1;
    }
    const qsizetype kept = point + places;
    if (digits.size() <= kept)
        digits.append(QByteArray(kept + 1 - digits.size(), '0'));
    const bool up = digits.at(kept) >= '5';
    digits.truncate(kept);
    if (up) {
        qsizetype i = digits.size() - 1;
        for (; i >= 0 && digits.at(i) == '9'; --i)
            digits[i] = '0';
        if (i < 0) {
            digits.prepend('1');
            ++point;
        } else {
            ++digits[i];
        }
    }
    QByteArray whole = digits.left(point);
    while (whole.size() > 1 && whole.front() == '0')
        whole.remove(0, 1);
    return {QString::fromLatin1(whole), QString::fromLatin1(digits.mid(point))};
}

QString moneyText(double amount, int places, const MoneyForms& forms, bool symbol = true)
{
    if (!std::isfinite(amount))
        return QStringLiteral("—");
    const auto [whole, fraction] = roundedDigits(std::fabs(amount), places);
    // The groups from the right: the lowest, then the higher ones.
    QStringList groups;
    qsizetype end = whole.size();
    for (int size = forms.lowestGroup; end > 0; size = forms.higherGroups) {
        const qsizetype start = std::max<qsizetype>(0, end - size);
        groups.prepend(whole.mid(start, end - start));
        end = start;
    }
    QString body = groups.join(forms.group);
    if (!fraction.isEmpty())
        body += forms.decimal + fraction;
    const QString text = !symbol        ? body
                         : forms.before ? forms.symbol + forms.gap + body
                                        : body + forms.gap + forms.symbol;
    // A figure that rounds to zero has no sign.
    const bool zero = std::all_of(whole.begin(), whole.end(), [](QChar c) { return c == u'0'; })
                      && std::all_of(fraction.begin(), fraction.end(), [](QChar c) { return c == u'0'; });
    return amount < 0 && !zero ? QStringLiteral("\u2212") + text : text;
}

} // namespace

double roundedAmount(double amount, int places)
{
    if (!std::isfinite(amount))
        return amount;
    const auto [whole, fraction] = roundedDigits(std::fabs(amount), places);
    const double magnitude = QLocale::c().toDouble(fraction.isEmpty() ? whole : whole + QLatin1Char('.') + fraction);
    return amount < 0 && magnitude != 0 ? -magnitude : magnitude;
}

std::optional<MoneyForms> localeMoneyForms(const QLocale& locale)
{
    MoneyForms forms;
    forms.code = locale.currencySymbol(QLocale::CurrencyIsoCode);
    forms.symbol = locale.currencySymbol(QLocale::CurrencySymbol);
    forms.decimal = locale.decimalPoint();
    forms.group = locale.groupSeparator();
    static const QRegularExpression isoCode(QStringLiteral("^[A-Z]{3}$"));
    if (!isoCode.match(forms.code).hasMatch() || forms.symbol.isEmpty() || forms.symbol.size() > 8
        || !isMark(forms.decimal) || (!forms.group.isEmpty() && !isMark(forms.group)) || forms.group == forms.decimal)
        return std::nullopt;
    for (const QChar c : forms.symbol) {
        if (c.isDigit() || c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('&') || c.isSpace())
            return std::nullopt;
    }

    // Where the locale puts the symbol, read off the way it writes one unit: "£1", "1 €" (a no-break space).
    const QString one = locale.toCurrencyString(1.0, forms.symbol, 0);
    const qsizetype at = one.indexOf(forms.symbol);
    const qsizetype digit = one.indexOf(locale.toString(1));
    if (at < 0 || digit < 0)
        return std::nullopt;
    forms.before = at < digit;
    forms.gap = forms.before ? one.mid(at + forms.symbol.size(), digit - at - forms.symbol.size())
                             : one.mid(digit + 1, at - digit - 1);
    if (!isGap(forms.gap))
        return std::nullopt;

    // The currency's own decimals, read off the way the locale writes one and a half of it, never more than two.
    const QString half = locale.toCurrencyString(1.5, forms.symbol);
    const qsizetype mark = half.indexOf(forms.decimal);
    int places = 0;
    if (mark >= 0)
        while (mark + 1 + places < half.size() && half.at(mark + 1 + places).isDigit())
            ++places;
    forms.places = std::min(places, 2);
    if (!forms.group.isEmpty()) {
        const auto [lowest, higher] = groupSizes(locale, {forms.group});
        if (lowest >= 1 && lowest <= 9 && higher >= 1 && higher <= 9) {
            forms.lowestGroup = lowest;
            forms.higherGroups = higher;
        }
    }
    return forms;
}

MoneyForms moneyForms(const QLocale& locale)
{
    return localeMoneyForms(locale).value_or(dollars());
}

QString localeMoney(double amount, const QLocale& locale)
{
    const MoneyForms forms = moneyForms(locale);
    return moneyText(amount, forms.places, forms);
}

QString wholeMoney(double amount, const QLocale& locale)
{
    return moneyText(amount, 0, moneyForms(locale));
}

QString localeNumber(double value, int places, const QLocale& locale)
{
    return moneyText(value, places, moneyForms(locale), false);
}

QString currencySymbol(const QLocale& locale)
{
    return moneyForms(locale).symbol;
}

// ---- days and times ----

namespace {

// One piece of a date pattern: a run of one pattern letter ("MMMM"), a quoted text ("'de'"), or other characters.
struct PatternPiece
{
    QString text;
    QChar letter; // the pattern letter of a run; null for literal text
};

QList<PatternPiece> patternPieces(const QString& pattern)
{
    QList<PatternPiece> pieces;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern.at(i);
        qsizetype j = i + 1;
        if (c == QLatin1Char('\'')) {
            // A quoted text, '' standing for a quote inside it.
            while (j < pattern.size()) {
                if (pattern.at(j) == QLatin1Char('\'')) {
                    if (j + 1 < pattern.size() && pattern.at(j + 1) == QLatin1Char('\'')) {
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                ++j;
            }
            pieces.append({pattern.mid(i, j - i), QChar()});
        } else if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) {
            while (j < pattern.size() && pattern.at(j) == c)
                ++j;
            pieces.append({pattern.mid(i, j - i), c});
        } else {
            while (j < pattern.size()) {
                const QChar n = pattern.at(j);
                if (n == QLatin1Char('\'') || (n >= u'a' && n <= u'z') || (n >= u'A' && n <= u'Z'))
                    break;
                ++j;
            }
            pieces.append({pattern.mid(i, j - i), QChar()});
        }
        i = j;
    }
    return pieces;
}

// Text that only separates the parts of a day (", ", " "), as opposed to words that belong to one ("日", "'de'").
bool onlySeparates(const PatternPiece& piece)
{
    return piece.letter.isNull() && !piece.text.startsWith(QLatin1Char('\''))
           && std::all_of(piece.text.begin(), piece.text.end(), [](QChar c) { return c.isSpace() || c.isPunct(); });
}

bool isWeekday(const PatternPiece& piece)
{
    return piece.letter == u'd' && piece.text.size() >= 3;
}

// The spaces and commas that set a weekday apart taken from `piece`, removed where nothing else is left; a point
// that ends a day ("d., dddd") stays. Text with words in it loses them only on the side that touched the weekday
// ("dddd, སྤྱི་ལོ་yyyy": the comma).
void dropWeekdaySeparators(QList<PatternPiece>& pieces, qsizetype at, bool weekdayBefore)
{
    if (at < 0 || at >= pieces.size() || !pieces.at(at).letter.isNull() || pieces.at(at).text.startsWith(u'\''))
        return;
    const auto separates = [](QChar c) {
        return c.isSpace() || c == u',' || c == u'\u060C' || c == u';' || c == u'\u1363' || c == u'\u2E41'
               || c == u'\u3001';
    };
    QString& text = pieces[at].text;
    if (onlySeparates(pieces.at(at)) || std::all_of(text.begin(), text.end(), separates)) {
        text.removeIf(separates);
    } else if (weekdayBefore) {
        while (!text.isEmpty() && separates(text.front()))
            text.remove(0, 1);
    } else {
        while (!text.isEmpty() && separates(text.back()))
            text.chop(1);
    }
    if (text.isEmpty())
        pieces.removeAt(at);
}

// The pieces of `pattern` with the weekday and the separators that went with it left out.
QList<PatternPiece> withoutWeekday(const QString& pattern)
{
    QList<PatternPiece> pieces = patternPieces(pattern);
    for (qsizetype i = 0; i < pieces.size();) {
        if (!isWeekday(pieces.at(i))) {
            ++i;
            continue;
        }
        pieces.removeAt(i);
        if (i < pieces.size())
            dropWeekdaySeparators(pieces, i, true); // "dddd, d MMMM": the comma after it
        else
            dropWeekdaySeparators(pieces, i - 1, false); // "yyyy. MMMM d., dddd": the comma before it
    }
    return pieces;
}

bool holdsDayMonthYear(const QList<PatternPiece>& pieces)
{
    bool d = false, m = false, y = false;
    for (const PatternPiece& p : pieces) {
        d = d || p.letter == u'd';
        m = m || p.letter == u'M';
        y = y || p.letter == u'y';
    }
    return d && m && y;
}

QString joined(const QList<PatternPiece>& pieces)
{
    QString out;
    for (const PatternPiece& p : pieces)
        out += p.text;
    return out;
}

} // namespace

namespace {

// The locale's long form without the weekday and with the year written whole, as pieces; a locale whose long form
// does not come apart that way gets "d MMMM yyyy".
QList<PatternPiece> longPieces(const QLocale& locale)
{
    QList<PatternPiece> pieces = withoutWeekday(locale.dateFormat(QLocale::LongFormat));
    if (!holdsDayMonthYear(pieces))
        pieces = patternPieces(QStringLiteral("d MMMM yyyy"));
    for (PatternPiece& p : pieces) {
        if (p.letter == u'y')
            p.text = QStringLiteral("yyyy");
    }
    return pieces;
}

} // namespace

// Qt knows a short form (digits only, often a two-digit year) and a long one (the weekday and the month's whole
// name), but not the long form without the weekday, nor the medium form people read in lists: that one is the
// long form with the month's name shortened.
QString longDatePattern(const QLocale& locale)
{
    return joined(longPieces(locale));
}

QString mediumDatePattern(const QLocale& locale)
{
    QList<PatternPiece> pieces = longPieces(locale);
    for (PatternPiece& p : pieces) {
        if (p.letter == u'M' && p.text.size() == 4)
            p.text = QStringLiteral("MMM");
    }
    return joined(pieces);
}

QString longDate(const QDate& date, const QLocale& locale)
{
    return locale.toString(date, longDatePattern(locale));
}

QString mediumDate(const QDate& date, const QLocale& locale)
{
    return locale.toString(date, mediumDatePattern(locale));
}

namespace {

// A "yyyy-MM-dd" text as the day it names; nothing for any other shape or a day that does not exist.
std::optional<QDate> plainDay(const QString& day)
{
    static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (!shape.match(day).hasMatch())
        return std::nullopt;
    const QDate date = QDate::fromString(day, QStringLiteral("yyyy-MM-dd"));
    return date.isValid() ? std::optional(date) : std::nullopt;
}

} // namespace

QString mediumDay(const QString& day, const QLocale& locale)
{
    const auto date = plainDay(day);
    return date ? mediumDate(*date, locale) : day;
}

QString mediumDayRange(const QString& from, const QString& to, const QLocale& locale)
{
    return mediumDay(from, locale) + QStringLiteral(" – ") + mediumDay(to, locale);
}

namespace {

// What of the text right after a field belongs to that field rather than to the next one: the characters up to the
// first space or comma, a quoted word among them. So "日" after the day in "M月d日 yyyy", the ordinal point of "d. yyyy"
// and the suffix of "MMM'ын'" stay with their field, while ", " and " 'de' " go with what follows them.
QList<PatternPiece> ownSuffix(const QList<PatternPiece>& pieces, qsizetype from)
{
    const auto separates = [](QChar c) { return c.isSpace() || (c.isPunct() && c != u'.' && c != u'\''); };
    QList<PatternPiece> own;
    for (qsizetype i = from; i < pieces.size() && pieces.at(i).letter.isNull(); ++i) {
        const QString& text = pieces.at(i).text;
        if (text.startsWith(u'\'')) {
            own.append(pieces.at(i));
            continue;
        }
        const auto stop = std::find_if(text.begin(), text.end(), separates);
        if (stop != text.begin())
            own.append({QString(text.begin(), stop - text.begin()), QChar()});
        if (stop != text.end())
            break;
    }
    return own;
}

// `pieces` without the field of `letter` and every word, connector and separator that goes with it, so that nothing
// of the removed part is left dangling. The first field goes with all the text up to the next one ("yyyy年M月d日"
// without the year is "M月d日", "'den' d. MMMM yyyy" without the day "MMMM yyyy"); the last with all the text from the
// field before it, but for what belongs to that one ("d 'de' MMM 'de' yyyy" without the year is "d 'de' MMM", "d MMM
// yyyy 'г'." is "d MMM", "yyyy年M月d日" without the day "yyyy年M月"); one in the middle with the text after it ("MMMM
// d, yyyy" without the day is "MMMM yyyy").
QList<PatternPiece> withoutField(QList<PatternPiece> pieces, QChar letter)
{
    const auto isField = [letter](const PatternPiece& p) { return !p.letter.isNull() && p.letter != letter; };
    const auto field =
        std::find_if(pieces.begin(), pieces.end(), [letter](const PatternPiece& p) { return p.letter == letter; });
    if (field == pieces.end())
        return pieces;
    const qsizetype at = field - pieces.begin();
    const bool fieldBefore = std::any_of(pieces.begin(), field, isField);
    const bool fieldAfter = std::any_of(field + 1, pieces.end(), isField);
    if (!fieldBefore || fieldAfter) {
        // First, or in the middle: the field and the text up to the next part of the day.
        qsizetype end = at + 1;
        while (end < pieces.size() && !isField(pieces.at(end)))
            ++end;
        pieces.remove(fieldBefore ? at : 0, end - (fieldBefore ? at : 0));
        return pieces;
    }
    // Last: from the field before it to the end, keeping what belongs to that field.
    qsizetype previous = at - 1;
    while (!isField(pieces.at(previous)))
        --previous;
    const QList<PatternPiece> own = ownSuffix(pieces, previous + 1);
    pieces.remove(previous + 1, pieces.size() - previous - 1);
    pieces.append(own);
    return pieces;
}

} // namespace

QString monthAndDayPattern(const QLocale& locale)
{
    // The medium form without the year and the words that go with it: "MMM d, yyyy" gives "MMM d", "d. MMM yyyy"
    // gives "d. MMM", "yyyy年M月d日" gives "M月d日", "d MMM yyyy 'г'." gives "d MMM".
    return joined(withoutField(patternPieces(mediumDatePattern(locale)), u'y')).trimmed();
}

QString monthAndDay(const QString& day, const QLocale& locale)
{
    const auto date = plainDay(day.left(10));
    if (!date)
        return day;
    return locale.toString(*date, monthAndDayPattern(locale)).trimmed();
}

QString mediumWeekdayPattern(const QLocale& locale)
{
    QList<PatternPiece> pieces = patternPieces(locale.dateFormat(QLocale::LongFormat));
    const bool hasWeekday = std::any_of(pieces.begin(), pieces.end(), isWeekday);
    if (!hasWeekday || !holdsDayMonthYear(pieces))
        return QStringLiteral("ddd ") + mediumDatePattern(locale);
    for (PatternPiece& p : pieces) {
        if (isWeekday(p))
            p.text = QStringLiteral("ddd");
        else if (p.letter == u'M' && p.text.size() == 4)
            p.text = QStringLiteral("MMM");
        else if (p.letter == u'y')
            p.text = QStringLiteral("yyyy");
    }
    return joined(pieces);
}

QString monthYearPattern(const QLocale& locale)
{
    return joined(withoutField(longPieces(locale), u'd')).trimmed();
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
    return mediumDate(parsed->toLocalTime().date());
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
