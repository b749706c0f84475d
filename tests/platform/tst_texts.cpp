// How money, days and times are written, what counts as blank, how characters are counted, a person's text as a
// menu or button label, and typed amounts as the locale writes them.

#include "platform/Texts.h"

#include "AmountCases.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QtTest>

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Set in the environment of the test's own child (mixedSettingsAsQtReadsThem).
constexpr const char* kChildVariable = "PURSLET_TEXTS_CHILD";

// What a menu item or button draws for its text: "&&" is one "&", a lone "&" marks the mnemonic and is not drawn.
QString drawn(const QString& label)
{
    QString shown;
    for (qsizetype i = 0; i < label.size(); ++i) {
        if (label[i] == QLatin1Char('&') && i + 1 < label.size())
            ++i;
        shown += label[i];
    }
    return shown;
}

} // namespace

class TstTexts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void labels_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("label");
        QTest::newRow("category with an ampersand") << u"Phone & Internet"_qs << u"Phone && Internet"_qs;
        QTest::newRow("ampersand before a letter") << u"Friends &family"_qs << u"Friends &&family"_qs;
        QTest::newRow("two in a row") << u"R&&D"_qs << u"R&&&&D"_qs;
        QTest::newRow("at the end") << u"Salt &"_qs << u"Salt &&"_qs;
        QTest::newRow("none") << u"Groceries"_qs << u"Groceries"_qs;
        QTest::newRow("empty") << QString() << QString();
    }
    void labels()
    {
        QFETCH(QString, text);
        QFETCH(QString, label);
        QCOMPARE(Texts::asLabel(text), label);
        QCOMPARE(drawn(Texts::asLabel(text)), text);
    }

    // Every row of the shared table, in its locale.
    void amounts_data() { addTypedAmountRows(); }
    void amounts()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(std::optional<double>, stored);
        const QLocale here(locale);
        QCOMPARE(here.name(), locale);
        const std::optional<double> read = Texts::readAmount(text, here);
        QCOMPARE(read, stored);
        if (!read)
            return;
        // What is kept prints back as the same number: in the locale's own form, as a plain number (the form a
        // tool is handed), and in the file.
        QCOMPARE(Texts::readAmount(here.toString(*read, 'f', QLocale::FloatingPointShortest), here), read);
        QCOMPARE(Texts::readAmount(QString::number(*read, 'f', QLocale::FloatingPointShortest), here), read);
        const QByteArray json = QJsonDocument(QJsonArray{*read}).toJson(QJsonDocument::Compact);
        QCOMPARE(QJsonDocument::fromJson(json).array().at(0).toDouble(), *read);
        QVERIFY2(!json.contains("e+") || *read == 1e12, json.constData());
    }

    // Money as every window writes it, in the person's currency and marks: amounts with the currency's decimals
    // and whole amounts, rounded half away from zero on the decimal value, never cut.
    void money_data()
    {
        const double nan = std::nan("");
        const double inf = std::numeric_limits<double>::infinity();
        QTest::addColumn<QString>("style");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        const auto row = [](const char* name, const char* style, const char* locale, double amount,
                            const QString& text) {
            QTest::newRow(name) << QString::fromLatin1(style) << QString::fromLatin1(locale) << amount << text;
        };
        // Cents.
        row("us: grouped, two decimals", "cents", "en_US", 1234.5, u"$1,234.50"_qs);
        row("us: a true minus before it all", "cents", "en_US", -1111.01, u"\u2212$1,111.01"_qs);
        row("us: zero", "cents", "en_US", 0.0, u"$0.00"_qs);
        row("us: a half cent rounds away from zero", "cents", "en_US", -0.005, u"\u2212$0.01"_qs);
        row("us: below a half cent is no minus", "cents", "en_US", -0.004, u"$0.00"_qs);
        row("us: 19.995 is 20.00 as a person rounds it", "cents", "en_US", 19.995, u"$20.00"_qs);
        row("us: 25.225 is 25.23, not the binary 25.22", "cents", "en_US", 25.225, u"$25.23"_qs);
        row("us: arithmetic noise is no cent", "cents", "en_US", (19.99 + 20.00) / 2, u"$20.00"_qs);
        row("de: euro after the amount, German marks", "cents", "de_DE", 3569.95, u"3.569,95\u00A0€"_qs);
        row("de: negative", "cents", "de_DE", -1234.5, u"\u22121.234,50\u00A0€"_qs);
        row("gb: pounds", "cents", "en_GB", 1234.5, u"£1,234.50"_qs);
        row("fr: narrow no-break space between groups", "cents", "fr_FR", 1234567.891,
            u"1\u202F234\u202F567,89\u00A0€"_qs);
        row("ja: the yen has no decimals", "cents", "ja_JP", 1234.5, u"￥1,235"_qs);
        row("in: lakhs and crores", "cents", "en_IN", 123456789.5, u"₹12,34,56,789.50"_qs);
        row("ja: negative yen", "cents", "ja_JP", -1234.4, u"\u2212￥1,234"_qs);
        row("C: no currency is dollars, as the tools write", "cents", "C", 1234.5, u"$1,234.50"_qs);
        row("us: not a number", "cents", "en_US", nan, u"—"_qs);
        // Whole units.
        row("whole us: zero", "whole", "en_US", 0.0, u"$0"_qs);
        row("whole us: half rounds up, grouped", "whole", "en_US", 999.5, u"$1,000"_qs);
        row("whole us: negative half away from zero", "whole", "en_US", -2.5, u"\u2212$3"_qs);
        row("whole us: millions", "whole", "en_US", 1234567.0, u"$1,234,567"_qs);
        row("whole us: rounds to zero without a sign", "whole", "en_US", -0.4, u"$0"_qs);
        row("whole de: 1169.99 is 1.170, never cut to 1.169", "whole", "de_DE", 1169.99, u"1.170\u00A0€"_qs);
        row("whole de: a plan's low point", "whole", "de_DE", -3570.4, u"\u22123.570\u00A0€"_qs);
        row("whole gb", "whole", "en_GB", -20.4, u"\u2212£20"_qs);
        row("whole fr", "whole", "fr_FR", 13731.0, u"13\u202F731\u00A0€"_qs);
        row("whole ja", "whole", "ja_JP", 1234567.5, u"￥1,234,568"_qs);
        row("whole C", "whole", "C", -1234.5, u"\u2212$1,235"_qs);
        row("whole: infinity", "whole", "en_US", inf, u"—"_qs);
        row("whole: minus infinity", "whole", "de_DE", -inf, u"—"_qs);
        // The unit of a rate.
        row("symbol de", "symbol", "de_DE", 0.0, u"€"_qs);
        row("symbol ja", "symbol", "ja_JP", 0.0, u"￥"_qs);
        row("symbol C is the dollar", "symbol", "C", 0.0, u"$"_qs);
    }
    void money()
    {
        QFETCH(QString, style);
        QFETCH(QString, locale);
        QFETCH(double, amount);
        QFETCH(QString, text);
        const QLocale here(locale);
        if (style == QLatin1String("whole"))
            QCOMPARE(Texts::wholeMoney(amount, here), text);
        else if (style == QLatin1String("symbol"))
            QCOMPARE(Texts::currencySymbol(here), text);
        else
            QCOMPARE(Texts::localeMoney(amount, here), text);
    }

    // The shared table of ties: whole cents half away from zero on the decimal value, as saved and as shown.
    void ties_data() { addMoneyTieRows(); }
    void ties()
    {
        QFETCH(QString, amount);
        QFETCH(QString, cents);
        const double typed = amount.toDouble(), rounded = Texts::roundedAmount(typed);
        QCOMPARE(rounded, cents.toDouble());
        QVERIFY(!std::signbit(rounded) || rounded != 0);
        QCOMPARE(QString::number(rounded, 'f', 2), cents.startsWith(u"-0.00"_qs) ? cents.mid(1) : cents);
        // Shown as saved: the text of the amount is the text of its cents.
        const QLocale us(u"en_US"_qs);
        QCOMPARE(Texts::localeMoney(typed, us), Texts::localeMoney(cents.toDouble(), us));
    }

    // What the forms hold of a locale, and the dollars of one that names no currency.
    void formsOfALocale()
    {
        const Texts::MoneyForms german = Texts::moneyForms(QLocale(u"de_DE"_qs));
        QCOMPARE(german.code, u"EUR"_qs);
        QCOMPARE(german.decimal, u","_qs);
        QCOMPARE(german.group, u"."_qs);
        QVERIFY(!german.before);
        QCOMPARE(german.places, 2);
        QCOMPARE(Texts::moneyForms(QLocale(u"ja_JP"_qs)).places, 0);
        QVERIFY(!Texts::localeMoneyForms(QLocale::c()));
        QCOMPARE(Texts::moneyForms(QLocale::c()).symbol, u"$"_qs);
    }

    // A person's settings as Qt reads them from the environment at start: the currency of LC_MONETARY (with the
    // symbol placed as the main locale places it), the marks of LC_NUMERIC, the days of LC_TIME. A child process
    // starts with them, as the application would.
    void mixedSettingsAsQtReadsThem()
    {
        QProcess child;
        QProcessEnvironment env;
        env.insert(u"PATH"_qs, u"/usr/bin:/bin"_qs);
        env.insert(u"LANG"_qs, u"en_US.UTF-8"_qs);
        env.insert(u"LC_MONETARY"_qs, u"de_DE.UTF-8"_qs);
        env.insert(u"LC_NUMERIC"_qs, u"fr_FR.UTF-8"_qs);
        env.insert(u"LC_TIME"_qs, u"de_DE.UTF-8"_qs);
        env.insert(QString::fromLatin1(kChildVariable), u"1"_qs);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()), u"−€1 234,50|−€1 235|31. Dez. 2026"_qs);
    }

    // Days in each locale's own medium form, as every window writes them, and ranges of them.
    void days_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("text");
        const auto row = [](const char* name, const char* style, const char* locale, const QString& input,
                            const QString& text) {
            QTest::newRow(name) << QString::fromLatin1(style) << QString::fromLatin1(locale) << input << text;
        };
        row("medium us", "medium", "en_US", u"2026-12-31"_qs, u"Dec 31, 2026"_qs);
        row("medium de: day first, never Dez. 31, 2026", "medium", "de_DE", u"2026-12-31"_qs, u"31. Dez. 2026"_qs);
        row("medium gb", "medium", "en_GB", u"2026-09-01"_qs, u"1 Sept 2026"_qs);
        row("medium fr", "medium", "fr_FR", u"2027-03-01"_qs, u"1 mars 2027"_qs);
        row("medium ja", "medium", "ja_JP", u"2026-09-01"_qs, u"2026年9月1日"_qs);
        row("medium: a leap day", "medium", "en_US", u"2024-02-29"_qs, u"Feb 29, 2024"_qs);
        row("medium: no leap day in a common year", "medium", "de_DE", u"2025-02-29"_qs, u"2025-02-29"_qs);
        row("medium: a time stamp is no day", "medium", "en_US", u"2025-03-07T10:00:00Z"_qs,
            u"2025-03-07T10:00:00Z"_qs);
        row("medium: empty", "medium", "de_DE", QString(), QString());
        row("range de", "range", "de_DE", u"2026-09-01"_qs, u"1. Sept. 2026 – 30. Sept. 2026"_qs);
        row("range us", "range", "en_US", u"2026-09-01"_qs, u"Sep 1, 2026 – Sep 30, 2026"_qs);
        row("month and day us", "month and day", "en_US", u"2025-03-07"_qs, u"Mar 7"_qs);
        row("month and day de", "month and day", "de_DE", u"2025-03-07"_qs, u"7. März"_qs);
        row("month and day fr", "month and day", "fr_FR", u"2025-12-31"_qs, u"31 déc."_qs);
        row("month and day ja: the year's word goes with it", "month and day", "ja_JP", u"2025-03-07"_qs, u"3月7日"_qs);
        row("month and day pt_BR: no connector of the year left", "month and day", "pt_BR", u"2026-11-30"_qs,
            u"30 de nov."_qs);
        row("month and day de: the month's point stays", "month and day", "de_DE", u"2026-11-30"_qs, u"30. Nov."_qs);
        row("month and day ja: November", "month and day", "ja_JP", u"2026-11-30"_qs, u"11月30日"_qs);
        row("month and day us: no comma", "month and day", "en_US", u"2026-11-30"_qs, u"Nov 30"_qs);
        row("month and day ru: the year's word goes", "month and day", "ru_RU", u"2026-11-30"_qs, u"30 нояб."_qs);
        row("month and day hu: the year's point goes, the day's stays", "month and day", "hu_HU", u"2026-11-30"_qs,
            u"nov. 30."_qs);
        row("month and year pt_BR: the day's connector goes", "month", "pt_BR", u"2026-11-30"_qs,
            u"novembro de 2026"_qs);
        row("month and year ja", "month", "ja_JP", u"2026-11-30"_qs, u"2026年11月"_qs);
        row("month and year us: no comma", "month", "en_US", u"2026-11-30"_qs, u"November 2026"_qs);
        row("month and day: a time stamp reads its day", "month and day", "en_US", u"2025-03-07T10:00:00Z"_qs,
            u"Mar 7"_qs);
        row("month and day: too short comes back", "month and day", "en_US", u"2025-03"_qs, u"2025-03"_qs);
        row("month and day: no such day comes back", "month and day", "de_DE", u"2025-13-01"_qs, u"2025-13-01"_qs);
        row("long us", "long", "en_US", u"2025-03-03"_qs, u"March 3, 2025"_qs);
        row("long de", "long", "de_DE", u"2025-03-03"_qs, u"3. März 2025"_qs);
        row("long ja", "long", "ja_JP", u"2025-03-03"_qs, u"2025年3月3日"_qs);
    }
    void days()
    {
        QFETCH(QString, style);
        QFETCH(QString, locale);
        QFETCH(QString, input);
        QFETCH(QString, text);
        const QLocale here(locale);
        if (style == QLatin1String("month and day"))
            QCOMPARE(Texts::monthAndDay(input, here), text);
        else if (style == QLatin1String("range"))
            QCOMPARE(Texts::mediumDayRange(input, input.left(8) + u"30"_qs, here), text);
        else if (style == QLatin1String("month"))
            QCOMPARE(here.toString(QDate::fromString(input, Qt::ISODate), Texts::monthYearPattern(here)), text);
        else if (style == QLatin1String("long"))
            QCOMPARE(Texts::longDate(QDate::fromString(input, Qt::ISODate), here), text);
        else
            QCOMPARE(Texts::mediumDay(input, here), text);
    }

    // In every locale the platform knows, the day without its year and the month of a year hold nothing of the part
    // left out: no digit of it, and none of the words, commas or points that stood beside it in the medium form. The
    // medium form is the whole; the day without the year is what it holds before the year (or after it, where the
    // year comes first).
    void partsOfADayInEveryLocale()
    {
        const QDate date(1987, 11, 30);
        static const QString separators = u",،⹁፣、;:-/"_qs;
        QStringList faults;
        for (const QLocale& here :
             QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
            QLocale plain = here;
            plain.setNumberOptions(QLocale::OmitGroupSeparator);
            const QString year = plain.toString(1987), day = plain.toString(30);
            const QString medium = here.toString(date, Texts::mediumDatePattern(here));
            const QString shown = Texts::monthAndDay(u"1987-11-30"_qs, here);
            const QString month = here.toString(date, Texts::monthYearPattern(here));
            const QStringList monthNames{here.monthName(11, QLocale::ShortFormat), here.monthName(11),
                                         here.standaloneMonthName(11, QLocale::ShortFormat),
                                         here.standaloneMonthName(11), plain.toString(11)};
            // A word that names the day or the month, or is part of a month's name.
            const auto namesPart = [&](const QString& word) {
                return word.contains(day) || std::any_of(monthNames.begin(), monthNames.end(), [&](const QString& m) {
                           return word.contains(m) || m.contains(word);
                       });
            };
            const auto fault = [&](const QString& what) {
                faults << here.name() + u": "_qs + what + u" — "_qs + medium + u" | "_qs + shown + u" | "_qs + month;
            };
            if (shown.contains(year) || shown.contains(year.right(2)))
                fault(u"the year's digits"_qs);
            if (month.contains(day))
                fault(u"the day's digits"_qs);
            if (shown != shown.trimmed() || month != month.trimmed())
                fault(u"a space at an end"_qs);
            const qsizetype at = medium.indexOf(year);
            const bool yearLast = at > medium.indexOf(day);
            if (at < 0 || !(yearLast ? medium.startsWith(shown) : medium.endsWith(shown))) {
                fault(u"not the medium form without its year"_qs);
                continue;
            }
            // The end the year was cut from: no comma or point of its own, no word that went with the year.
            const QString cut = yearLast ? shown.section(u' ', -1) : shown.section(u' ', 0, 0);
            const QChar edge = yearLast ? shown.back() : shown.front();
            if (separators.contains(edge) && !namesPart(cut))
                fault(u"a separator where the year was"_qs);
            const QString beside = yearLast ? medium.left(at).trimmed().section(u' ', -1)
                                            : medium.mid(at + year.size()).trimmed().section(u' ', 0, 0);
            if (!beside.isEmpty() && !namesPart(beside)
                && (yearLast ? shown.endsWith(beside) : shown.startsWith(beside)))
                fault(u"the year's word "_qs + beside);
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // Locales whose long form is built otherwise still give a medium form with the day, the month and the whole
    // year, and without the weekday.
    void mediumPatterns_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("pattern");
        QTest::newRow("us") << u"en_US"_qs << u"MMM d, yyyy"_qs;
        QTest::newRow("de") << u"de_DE"_qs << u"d. MMM yyyy"_qs;
        QTest::newRow("ja: the weekday at the end goes") << u"ja_JP"_qs << u"yyyy年M月d日"_qs;
        QTest::newRow("hu: the weekday after a comma goes with it") << u"hu_HU"_qs << u"yyyy. MMM d."_qs;
        QTest::newRow("es: quoted words stay") << u"es_ES"_qs << u"d 'de' MMM 'de' yyyy"_qs;
        QTest::newRow("ru: the year's word stays") << u"ru_RU"_qs << u"d MMM yyyy 'г'."_qs;
        QTest::newRow("tr: the weekday last") << u"tr_TR"_qs << u"d MMM yyyy"_qs;
        QTest::newRow("C") << u"C"_qs << u"d MMM yyyy"_qs;
    }
    void mediumPatterns()
    {
        QFETCH(QString, locale);
        QFETCH(QString, pattern);
        QCOMPARE(Texts::mediumDatePattern(QLocale(locale)), pattern);
    }

    // A time stamp in the default locale (English here) and the local time zone (UTC under the tests).
    void stamps_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole seconds") << "2025-03-07T10:00:00Z"
                                       << "Mar 7, 2025";
        QTest::newRow("milliseconds read too") << "2025-03-07T10:00:00.123Z"
                                               << "Mar 7, 2025";
        QTest::newRow("offset moves to local (UTC here)") << "2025-03-07T23:30:00-02:00"
                                                          << "Mar 8, 2025";
        QTest::newRow("no zone is no time stamp") << "2025-03-07T10:00:00"
                                                  << "2025-03-07T10:00:00";
        QTest::newRow("a bare day is no time stamp") << "2025-03-07"
                                                     << "2025-03-07";
        QTest::newRow("junk comes back") << "yesterday"
                                         << "yesterday";
        QTest::newRow("empty") << ""
                               << "";
    }
    void stamps()
    {
        QFETCH(QString, input);
        QFETCH(QString, text);
        QCOMPARE(Texts::mediumDateOfTimestamp(input), text);
    }

    // Where one unit of the relative time gives way to the next.
    void relative_data()
    {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("text");
        QTest::newRow("59 minutes") << qint64(59 * 60 + 59) << "59 min. ago";
        QTest::newRow("23 hours") << qint64(23 * 3600 + 3599) << "23 hr. ago";
        QTest::newRow("6 days") << qint64(6 * 86400 + 86399) << "6 days ago";
        QTest::newRow("29 days are 4 weeks") << qint64(29 * 86400) << "4 wk. ago";
        QTest::newRow("30 days are a month") << qint64(30 * 86400) << "1 mo. ago";
        QTest::newRow("364 days") << qint64(364 * 86400) << "12 mo. ago";
        QTest::newRow("365 days are a year") << qint64(365 * 86400) << "1 yr. ago";
    }
    void relative()
    {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, text);
        const QDateTime now(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC);
        QCOMPARE(Texts::relativeTime(now.addSecs(-secondsAgo), now), text);
    }

    // The two definitions of blank: blanks and tabs, or all horizontal space; line breaks stay in both.
    void trimming_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("trimmed");
        QTest::newRow("blanks and tabs: both ends") << "blanks and tabs" << u" \t a b \t"_qs << u"a b"_qs;
        QTest::newRow("blanks and tabs: line breaks stay") << "blanks and tabs" << u"\n a\n "_qs << u"\n a\n"_qs;
        QTest::newRow("blanks and tabs: a no-break space stays")
            << "blanks and tabs" << u"\u00A0a "_qs << u"\u00A0a"_qs;
        QTest::newRow("blanks and tabs: only blanks") << "blanks and tabs" << u" \t "_qs << QString();
        QTest::newRow("horizontal: em space and tab") << "horizontal" << u"\u2003 a b\t"_qs << u"a b"_qs;
        QTest::newRow("horizontal: no-break and thin spaces") << "horizontal" << u"\u00A0\u2009a\u202F"_qs << u"a"_qs;
        QTest::newRow("horizontal: line breaks stay") << "horizontal" << u"\na\n"_qs << u"\na\n"_qs;
        QTest::newRow("horizontal: empty") << "horizontal" << QString() << QString();
    }
    void trimming()
    {
        QFETCH(QString, rule);
        QFETCH(QString, text);
        QFETCH(QString, trimmed);
        const QString got =
            rule == QLatin1String("horizontal") ? Texts::trimHorizontalSpace(text) : Texts::trimBlanksAndTabs(text);
        QCOMPARE(got, trimmed);
    }

    // Characters as a person counts them.
    void characters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("firstTwo");
        QTest::newRow("empty") << QString() << 0 << QString();
        QTest::newRow("ascii") << u"abc"_qs << 3 << u"ab"_qs;
        QTest::newRow("combining accent is one character") << u"e\u0301x"_qs << 2 << u"e\u0301x"_qs;
        QTest::newRow("emoji outside the basic plane is one") << u"😀😀😀"_qs << 3 << u"😀😀"_qs;
        QTest::newRow("flag of two regional indicators is one") << u"🇨🇦🇨🇦🇨🇦"_qs << 3 << u"🇨🇦🇨🇦"_qs;
        QTest::newRow("family joined by zero-width joiners is one")
            << u"👨‍👩‍👧!"_qs << 2 << u"👨‍👩‍👧!"_qs;
    }
    void characters()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(QString, firstTwo);
        QCOMPARE(Texts::userCharacterCount(text), count);
        QCOMPARE(Texts::firstUserCharacters(text, 2), firstTwo);
    }

    void percentEncoding_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<QString>>("encoded");
        QTest::newRow("letters and digits stay") << u"Checking1234"_qs << std::optional(u"Checking1234"_qs);
        QTest::newRow("a blank and punctuation") << u"Joint acct."_qs << std::optional(u"Joint%20acct%2E"_qs);
        QTest::newRow("each UTF-8 byte of an accent") << u"Café"_qs << std::optional(u"Caf%C3%A9"_qs);
        QTest::newRow("empty") << QString() << std::optional(QString());
        QTest::newRow("a lone surrogate has no UTF-8 form") << QString(QChar(0xD800)) << std::optional<QString>();
    }
    void percentEncoding()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<QString>, encoded);
        QCOMPARE(Texts::percentEncodeAlphanumeric(text), encoded);
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kChildVariable)) {
        // The child of mixedSettingsAsQtReadsThem: money and a day in the settings it was started with.
        const QString text = Texts::localeMoney(-1234.5) + u"|"_qs + Texts::wholeMoney(-1234.5) + u"|"_qs
                             + Texts::mediumDay(u"2026-12-31"_qs);
        std::fputs(text.toUtf8().constData(), stdout);
        return 0;
    }
    TstTexts test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_texts.moc"
