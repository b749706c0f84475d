#include "engine/MoneyForms.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace engine {

QString moneyFormsVariableName()
{
    return QStringLiteral("PURSLET_MONEY");
}

namespace {

bool isGap(const QString& text)
{
    return text.isEmpty() || (text.size() == 1 && text.front().category() == QChar::Separator_Space);
}

bool isMark(const QString& mark)
{
    return mark.size() == 1 && !mark.front().isDigit() && mark != QLatin1String("-") && mark != QLatin1String("+")
        && mark != QStringLiteral("\u2212");
}

} // namespace

QString moneyFormsVariable(const QLocale& locale)
{
    const QString code = locale.currencySymbol(QLocale::CurrencyIsoCode);
    const QString symbol = locale.currencySymbol(QLocale::CurrencySymbol);
    const QString decimal = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    static const QRegularExpression isoCode(QStringLiteral("^[A-Z]{3}$"));
    if (!isoCode.match(code).hasMatch() || symbol.isEmpty() || symbol.size() > 8 || !isMark(decimal)
        || (!group.isEmpty() && !isMark(group)) || group == decimal)
        return {};
    for (const QChar c : symbol) {
        if (c.isDigit() || c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('&') || c.isSpace())
            return {};
    }

    // Where the locale puts the symbol, read off the way it writes one unit: "£1", "1 €" (a no-break space).
    const QString one = locale.toCurrencyString(1.0, symbol, 0);
    const qsizetype at = one.indexOf(symbol);
    const qsizetype digit = one.indexOf(locale.toString(1));
    if (at < 0 || digit < 0)
        return {};
    const bool before = at < digit;
    const QString gap = before ? one.mid(at + symbol.size(), digit - at - symbol.size()) : one.mid(digit + 1, at - digit - 1);
    if (!isGap(gap))
        return {};

    const QJsonObject forms{
        {QStringLiteral("before"), before},   {QStringLiteral("code"), code},   {QStringLiteral("decimal"), decimal},
        {QStringLiteral("gap"), gap},         {QStringLiteral("group"), group}, {QStringLiteral("symbol"), symbol},
    };
    return QString::fromUtf8(QJsonDocument(forms).toJson(QJsonDocument::Compact));
}

} // namespace engine
