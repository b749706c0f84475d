#pragma once

// How the person writes money, told to the engine tools. The tools run with LANG fixed to en_US.UTF-8, so the one
// variable PURSLET_MONEY carries the currency and the number marks of the person's locale, and every page, summary
// and note the tools write shows the figures as the application's own windows do.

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

// Whether a page in the data folder was drawn in other money forms than `locale`'s (another currency, other marks):
// read off the forms each page carries for its own scripts. A page that carries none says nothing. The pages then
// want drawing again, as after a change to the files they are drawn from.
bool pagesDrawnInOtherForms(const QString& dataDir, const QLocale& locale);

} // namespace engine
