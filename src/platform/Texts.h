#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <optional>

// How the application writes money, days and times, what it counts as blank, how it counts characters, how a
// person's own text is shown by the widgets and how what they type is read. Every window writes these through here,
// so a rule changes in one place and two windows showing the same figure show it alike.
namespace Texts {

// ---- a person's text in the widgets ----

// A name, category or label as the text of a menu item or button: each "&" doubled, so the widget draws it as
// typed instead of reading it as the mark of a keyboard mnemonic ("Phone & Internet", not "Phone _Internet").
QString asLabel(const QString& text);

// A typed amount read whole, or nothing: the locale's own form (group marks only between whole groups, one decimal
// mark) or a plain number with a point, one sign before it, the locale's currency sign where the locale writes it
// ("$2,500.50", "2.500,50 €"); no other text around it, no more than 15 digits, none beyond 1e12, no infinity or
// NaN. Texts.cpp says how a text both forms could read is decided ("1.650" in Germany).
std::optional<double> readAmount(const QString& text, const QLocale& locale = QLocale());

// ---- money ----

// How the person writes money: their currency (its ISO 4217 code and symbol, where the symbol stands and what
// stands between it and the digits), the marks of their numbers, and how many decimals the currency has (two at
// most). Qt reads these from the environment as the person set it: the currency from LC_MONETARY, the decimal and
// grouping marks from LC_NUMERIC, the symbol's place from the locale's own currency pattern. The engine tools get
// the same forms, so a window and a page write one amount alike.
struct MoneyForms
{
    QString code;    // "EUR"
    QString symbol;  // "€"
    QString decimal; // ","
    QString group;   // "." ("" where the locale groups none)
    bool before = true;
    QString gap;    // "" or one space character ("1.234,50 €" has a no-break space)
    int places = 2; // 0 for the yen
    // How many digits the lowest group holds and how many each group above it: 3 and 3, but 3 and 2 in India
    // ("12,34,567.50").
    int lowestGroup = 3;
    int higherGroups = 3;
    bool operator==(const MoneyForms&) const = default;
};

// The locale's own money forms; nothing where the locale names no currency (the C locale) or writes it in a way
// the tools cannot take (a decimal mark of more than one character, a symbol with digits or spaces in it).
std::optional<MoneyForms> localeMoneyForms(const QLocale& locale = QLocale());

// The forms every money text is written in: the locale's own, else dollars ("$1,234.50"), as the engine tools
// write them when they are told no forms.
MoneyForms moneyForms(const QLocale& locale = QLocale());

// An amount with the currency's decimals: "$1,234.50", "−1.234,50 €" (a true minus sign, U+2212, before it all),
// "￥1,235". Rounded half away from zero on the decimal value the amount stands for (19.995 is 20.00), and digits
// grouped as the locale groups them, as the pages write it. A non-finite amount reads "—" rather than a made-up figure.
QString localeMoney(double amount, const QLocale& locale = QLocale());

// An amount rounded to `places` decimals (whole cents by default) by the one rule every figure is rounded by, in the
// windows, in what is saved and in the engine tools and their pages: half away from zero on the decimal value the
// amount stands for, its first 15 significant digits (1.005 is 1.01, 2.675 is 2.68, -1.005 is -1.01), never on the
// binary double. A non-finite amount comes back as it is; a result of zero has no sign.
double roundedAmount(double amount, int places = 2);

// An amount rounded to whole units, the same way: "$1,235", "−3.570 €"; an amount that rounds to 0 has no sign.
// The figures of the board, the plans and the menu bar.
QString wholeMoney(double amount, const QLocale& locale = QLocale());

// A number with `places` decimals in the marks money is written with, rounded as money is and grouped as the locale
// groups digits, without a currency: a price of 123.45 is "123.45" in the US, "123,45" in Germany, "1.234,50"
// above a thousand; "−" before a negative one.
QString localeNumber(double value, int places, const QLocale& locale = QLocale());

// The currency symbol alone, for a label that names the unit of a figure ("€/day").
QString currencySymbol(const QLocale& locale = QLocale());

// ---- days and times ----

// The locale's own long form of a day without the weekday: "MMMM d, yyyy" in the US, "d. MMMM yyyy" in Germany.
QString longDatePattern(const QLocale& locale = QLocale());

// A day in that form ("March 3, 2025", "3. März 2025").
QString longDate(const QDate& date, const QLocale& locale = QLocale());

// The locale's own medium form of a day: the long form with the month's name shortened ("MMM d, yyyy" in the US,
// "d. MMM yyyy" in Germany, "d MMM yyyy" in France and Britain, "yyyy年M月d日" in Japan). How the texts below write
// a day, and how the date fields show theirs, so a day reads alike in a field and in the text beside it.
QString mediumDatePattern(const QLocale& locale = QLocale());

// A day in that form.
QString mediumDate(const QDate& date, const QLocale& locale = QLocale());

// A "yyyy-MM-dd" day in the medium form ("Feb 3, 2025", "3. Feb. 2025"); a text of any other shape, or a day that
// does not exist, comes back unchanged.
QString mediumDay(const QString& day, const QLocale& locale = QLocale());

// Two "yyyy-MM-dd" days as a range, each in the medium form: "Sep 1, 2026 – Sep 30, 2026".
QString mediumDayRange(const QString& from, const QString& to, const QLocale& locale = QLocale());

// The day and the month of a "yyyy-MM-dd" day (or of the day a time stamp begins with), as the medium form writes
// them without the year: "Mar 7", "7. März", "7 mars". A text that does not begin with a day comes back unchanged.
QString monthAndDay(const QString& day, const QLocale& locale = QLocale());

// The pattern monthAndDay writes in: "MMM d", "d. MMM", "M月d日".
QString monthAndDayPattern(const QLocale& locale = QLocale());

// The medium form with the weekday's short name, from the locale's long form: "ddd, MMM d, yyyy" in the US, "ddd, d.
// MMM yyyy" in Germany ("Di., 12. Jan. 2027"), "yyyy年M月d日ddd" in Japan; "ddd d MMM yyyy" where the long form has
// no weekday of its own.
QString mediumWeekdayPattern(const QLocale& locale = QLocale());

// A month of a year, from the locale's long form without the day: "MMMM yyyy", "yyyy年M月".
QString monthYearPattern(const QLocale& locale = QLocale());

// An ISO-8601 internet time stamp with a zone ("Z" or an offset), with or without fractional seconds.
std::optional<QDateTime> readTimestamp(const QString& stamp);

// A time stamp as `readTimestamp` reads it, as a medium date in the local time zone ("Mar 7, 2025"); a text that is
// no time stamp comes back unchanged.
QString mediumDateOfTimestamp(const QString& stamp);

// "just now" for a time less than a minute ago or later than now, else a short relative phrase ("5 min. ago",
// "1 day ago", "2 wk. ago").
QString relativeTime(const QDateTime& date, const QDateTime& now);

// Why an "as of" day field refuses a day after today: a balance, or what an account holds, is known only for a day
// that has come.
inline QString balanceAfterToday()
{
    return QStringLiteral("That day is still to come. A balance is what the account held on a day up to today.");
}
inline QString positionsAfterToday()
{
    return QStringLiteral("That day is still to come. Positions are what the account held on a day up to today.");
}

// ---- blanks ----

// Blanks (U+0020) and tabs taken from both ends; every other space and line breaks stay. What a typed text a view
// checks or hands on loses.
QString trimBlanksAndTabs(const QString& text);

// Horizontal space taken from both ends: tabs and every space separator (the no-break, em and thin spaces among
// them); line breaks stay. How the engine files an account name, so names the application writes for it match.
QString trimHorizontalSpace(const QString& text);

// ---- characters ----

// The number of user-perceived characters (grapheme clusters) in a text: what a person counts, so an emoji with a
// skin tone or a letter with a combining accent counts once. Length limits on typed texts are counted this way.
qsizetype userCharacterCount(const QString& text);

// The first `count` user-perceived characters, so an accent or an emoji is never cut in half; the whole text when it
// is shorter.
QString firstUserCharacters(const QString& text, qsizetype count);

// ASCII letters and digits kept, every other UTF-8 byte written "%XX": the form account names take in page jump
// fragments, which accept no other characters. Text with a broken surrogate has no UTF-8 form: absent.
std::optional<QString> percentEncodeAlphanumeric(const QString& text);

} // namespace Texts
