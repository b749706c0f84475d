#pragma once

#include <QLocale>
#include <QString>

#include <optional>

// How a person's own text is shown by the widgets, and how what they type is read.
namespace Texts {

// A name, category or label as the text of a menu item or button: each "&" doubled, so the widget draws it as
// typed instead of reading it as the mark of a keyboard mnemonic ("Phone & Internet", not "Phone _Internet").
QString asLabel(const QString& text);

// A typed amount as `locale` writes numbers, blanks around it ignored and its group separators wherever they were
// typed ("1,6500" is 16500 where "," groups digits, as a field showing "1,650" reads after one more 0). Text that
// the locale does not read is tried as a plain "C" number. Anything else, and infinity or NaN, is no amount.
std::optional<double> readAmount(const QString& text, const QLocale& locale = QLocale());

} // namespace Texts
