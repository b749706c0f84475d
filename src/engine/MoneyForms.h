#pragma once

// How the person writes money and days, told to the engine tools. The tools run with LANG fixed to en_US.UTF-8, so
// the variable PURSLET_MONEY carries the currency and the number marks of the person's locale, and PURSLET_DAYS the
// forms of its days, and every page, summary and note the tools write shows the figures and the days as the
// application's own windows do.

#include <QLocale>
#include <QString>

namespace engine {

// The name of the variable.
QString moneyFormsVariableName();

// The variable's value for `locale`: one compact JSON object, {"before": the symbol stands before the digits,
// "code": the ISO 4217 code, "decimal": the decimal mark, "gap": what stands between the symbol and the digits ("",
// or a space of some kind), "group": the grouping mark ("" when the locale groups none), "symbol": the currency
// symbol, "places": the currency's decimals, only where they are not two (0 for the yen), and "groups": the
// digits of the lowest group and of each above it, only where they are not three and three ([3, 2] in India)}: the
// forms of Texts::localeMoneyForms. Empty when the locale has none (the C locale names no currency): the tools then
// write dollars as they do without the variable, as the windows do.
QString moneyFormsVariable(const QLocale& locale);

// The name of the variable with the day forms.
QString dayFormsVariableName();

// Its value for `locale`: one compact JSON object with the patterns (in QLocale's letters: d, dd, ddd for the
// weekday, M to MMMM, yy, yyyy, quoted text) of the forms the windows write days in, {"medium": Texts'
// mediumDatePattern ("d. MMM yyyy"), "day": monthAndDayPattern ("d. MMM"), "weekday": mediumWeekdayPattern ("ddd, d.
// MMM yyyy"), "month": monthYearPattern ("MMMM yyyy"), whose month names are those standing alone}, and the names
// they take: "months" and "monthsLong", the twelve short and whole month names as they stand in a day (QLocale's
// monthName), "monthsAlone" and "monthsLongAlone" the same standing alone (standaloneMonthName), and "weekdays", the
// seven short weekday names, Monday first (dayName), and "zero", only where the locale's digits are not 0 to 9, the
// digit it writes for 0 (the others follow it). Empty for the C locale: the tools then write days as they do
// without the variable ("14 Dec", "Mon 14 Dec 2026").
QString dayFormsVariable(const QLocale& locale);

// Whether a page in the data folder was drawn in other money or day forms than `locale`'s (another currency, other
// marks, other month names or order): read off the forms each page carries for its own scripts. A page that carries
// none says nothing. The pages then want drawing again, as after a change to the files they are drawn from.
bool pagesDrawnInOtherForms(const QString& dataDir, const QLocale& locale);

} // namespace engine
