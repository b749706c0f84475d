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

// An amount in the locale's currency format with the currency's own decimals, never more than two ("$1,234.50",
// "($1,111.01)", "￥1,234"); the amount with two decimals and no sign of a currency ("%.2f") where the locale
// writes no text for it.
QString localeMoney(double amount, const QLocale& locale = QLocale());

// An amount in the locale's currency format without fraction digits ("$1,235", "($20)"), the menu bar's figures;
// nothing where the locale writes no text for it, so each caller says what stands in.
std::optional<QString> localeWholeMoney(double amount, const QLocale& locale = QLocale());

// Whole dollars, the board's and the plans' figures: the magnitude rounded half away from zero, with the locale's
// grouping, after "$" or, below zero, "−$" (U+2212), so −0.4 reads "−$0". A non-finite amount reads "—" rather
// than a made-up figure.
QString wholeDollars(double amount, const QLocale& locale = QLocale());

// ---- days and times ----

// The pattern of a medium date, "MMM d, yyyy" ("Feb 3, 2025"): how the texts below write a day, and how the date
// fields show theirs, so a day reads alike in a field and in the text beside it.
QString mediumDatePattern();

// A "yyyy-MM-dd" day as a medium date ("Feb 3, 2025", the pattern "MMM d, yyyy" in the locale); a text of any other
// shape, or a day that does not exist, comes back unchanged.
QString mediumDay(const QString& day, const QLocale& locale = QLocale());

// A "yyyy-MM-dd" day as an English month abbreviation and the day ("Mar 7"); the month is clamped to the year and
// an unreadable day of the month reads 0. Texts shorter than a day come back unchanged.
QString monthAndDay(const QString& day);

// An ISO-8601 internet time stamp with a zone ("Z" or an offset), with or without fractional seconds.
std::optional<QDateTime> readTimestamp(const QString& stamp);

// A time stamp as `readTimestamp` reads it, as a medium date in the local time zone ("Mar 7, 2025"); a text that is
// no time stamp comes back unchanged.
QString mediumDateOfTimestamp(const QString& stamp);

// "just now" for a time less than a minute ago or later than now, else a short relative phrase ("5 min. ago",
// "1 day ago", "2 wk. ago").
QString relativeTime(const QDateTime& date, const QDateTime& now);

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
