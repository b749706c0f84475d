#pragma once

#include "platform/Texts.h"

#include <QLocale>
#include <QString>

// The import sheet's money and day texts (`ImportSheet::money` and `ImportSheet::day`), which the investments sheet
// and the quote ticker write their figures and days with too; a header of its own, so they take the texts without
// the sheet.
namespace ImportTexts {

// An amount in the person's currency with its decimals, as the pages write it (Texts::localeMoney).
inline QString money(double amount, const QLocale& locale = QLocale())
{
    return Texts::localeMoney(amount, locale);
}

// A "yyyy-MM-dd" text in the locale's medium form ("Jan 5, 2025", "5. Jan. 2025"); any other text unchanged.
inline QString day(const QString& text, const QLocale& locale = QLocale())
{
    return Texts::mediumDay(text, locale);
}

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

} // namespace ImportTexts
