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
// symbol}. Empty when the locale names no currency (the C locale) or writes it in a way the tools cannot take
// (a decimal mark of more than one character, say): the tools then write dollars as they do without the variable.
QString moneyFormsVariable(const QLocale& locale);

} // namespace engine
