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
        {QStringLiteral("before"), forms->before}, {QStringLiteral("code"), forms->code},
        {QStringLiteral("decimal"), forms->decimal}, {QStringLiteral("gap"), forms->gap},
        {QStringLiteral("group"), forms->group},   {QStringLiteral("symbol"), forms->symbol},
    };
    // Most currencies have cents and most locales group digits in threes; each key is there only where they do not
    // (the yen; lakhs and crores in India).
    if (forms->places != 2)
        object.insert(QStringLiteral("places"), forms->places);
    if (forms->lowestGroup != 3 || forms->higherGroups != 3)
        object.insert(QStringLiteral("groups"), QJsonArray{forms->lowestGroup, forms->higherGroups});
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

namespace {

// How much of a page is read for its forms: they stand in its head, after the theme's colours and the styles.
constexpr qint64 kPageHead = 1024 * 1024;

// The money forms a page was drawn in, from the script "var PU_MONEY={...};" in its head; nothing when the page
// carries none or cannot be read. Only a regular file is opened: nothing is waited on.
std::optional<QJsonObject> pageForms(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray head = file.read(kPageHead);
    static const QByteArray mark("var PU_MONEY=");
    const qsizetype at = head.indexOf(mark);
    if (at < 0)
        return std::nullopt;
    const qsizetype start = at + mark.size();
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
    const QStringList pages = QDir(dataDir).entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
    for (const QString& name : pages) {
        const std::optional<QJsonObject> drawn = pageForms(QDir(dataDir).filePath(name));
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
