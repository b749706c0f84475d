#include "engine/MoneyForms.h"

#include "platform/Texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace engine {

QString moneyFormsVariableName()
{
    return QStringLiteral("PURSLET_MONEY");
}

QString moneyFormsVariable(const QLocale& locale)
{
    // The windows write money in these same forms (Texts), so a figure reads alike on a page and beside it.
    const std::optional<Texts::MoneyForms> forms = Texts::localeMoneyForms(locale);
    if (!forms)
        return {};
    QJsonObject object{
        {QStringLiteral("before"), forms->before},   {QStringLiteral("code"), forms->code},
        {QStringLiteral("decimal"), forms->decimal}, {QStringLiteral("gap"), forms->gap},
        {QStringLiteral("group"), forms->group},     {QStringLiteral("symbol"), forms->symbol},
    };
    // Most currencies have cents and most locales group digits in threes; each key is there only where they do not
    // (the yen; lakhs and crores in India).
    if (forms->places != 2)
        object.insert(QStringLiteral("places"), forms->places);
    if (forms->lowestGroup != 3 || forms->higherGroups != 3)
        object.insert(QStringLiteral("groups"), QJsonArray{forms->lowestGroup, forms->higherGroups});
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString dayFormsVariableName()
{
    return QStringLiteral("PURSLET_DAYS");
}

namespace {

QJsonObject dayForms(const QLocale& locale)
{
    QJsonArray months, monthsLong, monthsAlone, monthsLongAlone, weekdays;
    for (int m = 1; m <= 12; ++m) {
        months.append(locale.monthName(m, QLocale::ShortFormat));
        monthsLong.append(locale.monthName(m, QLocale::LongFormat));
        monthsAlone.append(locale.standaloneMonthName(m, QLocale::ShortFormat));
        monthsLongAlone.append(locale.standaloneMonthName(m, QLocale::LongFormat));
    }
    for (int d = 1; d <= 7; ++d)
        weekdays.append(locale.dayName(d, QLocale::ShortFormat));
    QJsonObject forms{
        {QStringLiteral("medium"), Texts::mediumDatePattern(locale)},
        {QStringLiteral("day"), Texts::monthAndDayPattern(locale)},
        {QStringLiteral("weekday"), Texts::mediumWeekdayPattern(locale)},
        {QStringLiteral("month"), Texts::monthYearPattern(locale)},
        {QStringLiteral("months"), months},
        {QStringLiteral("monthsLong"), monthsLong},
        {QStringLiteral("monthsAlone"), monthsAlone},
        {QStringLiteral("monthsLongAlone"), monthsLongAlone},
        {QStringLiteral("weekdays"), weekdays},
    };
    // Most locales write a day's numbers in the digits 0 to 9; the key is there only where they do not (Arabic in
    // Egypt writes its own, from ٠).
    if (const QString zero = locale.zeroDigit(); zero != QLatin1String("0"))
        forms.insert(QStringLiteral("zero"), zero);
    return forms;
}

} // namespace

QString dayFormsVariable(const QLocale& locale)
{
    // The C locale is no person's: the tools keep the forms they write without being told any.
    if (locale.language() == QLocale::C)
        return {};
    return QString::fromUtf8(QJsonDocument(dayForms(locale)).toJson(QJsonDocument::Compact));
}

namespace {

// How much of a page is read for its forms: they stand in its head, after the theme's colours and the styles.
constexpr qint64 kPageHead = 1024 * 1024;

// The head of a page, where its forms stand; nothing for a page that cannot be read. Only a regular file is opened:
// nothing is waited on.
std::optional<QByteArray> pageHead(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.read(kPageHead);
}

// The forms a page was drawn in, from its script "var <name>={...};" (or "var <name>=null;", drawn where none were
// told: an empty object); nothing when the page carries none or they do not read whole.
std::optional<QJsonObject> pageForms(const QByteArray& head, const QByteArray& name)
{
    const QByteArray mark = "var " + name + '=';
    const qsizetype at = head.indexOf(mark);
    if (at < 0)
        return std::nullopt;
    const qsizetype start = at + mark.size();
    if (head.mid(start, 5) == "null;")
        return QJsonObject();
    const qsizetype end = head.indexOf("};", start);
    if (end < 0)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument forms = QJsonDocument::fromJson(head.mid(start, end + 1 - start), &error);
    if (error.error != QJsonParseError::NoError || !forms.isObject())
        return std::nullopt;
    return forms.object();
}

} // namespace

bool pagesDrawnInOtherForms(const QString& dataDir, const QLocale& locale)
{
    // The forms the tools write in: the locale's own, else dollars, as the windows do.
    const Texts::MoneyForms now = Texts::moneyForms(locale);
    // The day forms the tools write in: the locale's own, or none told (an empty object, as a page drawn so says).
    const QString daysNow = dayFormsVariable(locale);
    const QJsonObject days = daysNow.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(daysNow.toUtf8()).object();
    const QStringList pages = QDir(dataDir).entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
    for (const QString& name : pages) {
        const std::optional<QByteArray> head = pageHead(QDir(dataDir).filePath(name));
        if (!head)
            continue;
        if (const std::optional<QJsonObject> drawnDays = pageForms(*head, "PU_DAYS"); drawnDays && *drawnDays != days)
            return true;
        const std::optional<QJsonObject> drawn = pageForms(*head, "PU_MONEY");
        if (!drawn)
            continue;
        const bool same = drawn->value(QStringLiteral("symbol")).toString() == now.symbol
                          && drawn->value(QStringLiteral("decimal")).toString() == now.decimal
                          && drawn->value(QStringLiteral("group")).toString() == now.group
                          && drawn->value(QStringLiteral("gap")).toString() == now.gap
                          && drawn->value(QStringLiteral("before")) == QJsonValue(now.before)
                          && drawn->value(QStringLiteral("places")).toInt(2) == now.places
                          && drawn->value(QStringLiteral("groups")).toArray(QJsonArray{3, 3})
                                 == QJsonArray{now.lowestGroup, now.higherGroups};
        if (!same)
            return true;
    }
    return false;
}

} // namespace engine
