// How money, days and times are written, what counts as blank, how characters are counted, a person's text as a
// menu or button label, and typed amounts as the locale writes them.

#include "platform/Texts.h"

#include "AmountCases.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <cmath>
#include <limits>
#include <optional>

Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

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

    // Each money style, as the screens that use it write it.
    void money_data()
    {
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        const QLocale german(QLocale::German, QLocale::Germany);
        const double nan = std::nan("");
        const double inf = std::numeric_limits<double>::infinity();
        QTest::addColumn<QString>("style");
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("dollars: zero") << "dollars" << us << 0.0 << "$0";
        QTest::newRow("dollars: half rounds up, grouped") << "dollars" << us << 999.5 << "$1,000";
        QTest::newRow("dollars: half away from zero") << "dollars" << us << 1234.5 << "$1,235";
        QTest::newRow("dollars: negative half away from zero") << "dollars" << us << -2.5 << "−$3";
        QTest::newRow("dollars: negative uses the minus sign") << "dollars" << us << -1234.49 << "−$1,234";
        QTest::newRow("dollars: a plan's low point") << "dollars" << us << -250.4 << "−$250";
        QTest::newRow("dollars: sign follows the unrounded amount") << "dollars" << us << -0.4 << "−$0";
        QTest::newRow("dollars: a third of a dollar below zero") << "dollars" << us << -0.3 << "−$0";
        QTest::newRow("dollars: millions") << "dollars" << us << 1234567.0 << "$1,234,567";
        QTest::newRow("dollars: the locale's grouping") << "dollars" << german << 1234567.0 << "$1.234.567";
        QTest::newRow("dollars: not a number") << "dollars" << us << nan << "—";
        QTest::newRow("dollars: infinity") << "dollars" << us << inf << "—";
        QTest::newRow("dollars: minus infinity") << "dollars" << us << -inf << "—";
        QTest::newRow("whole currency: rounded to whole dollars") << "whole currency" << us << 1234.56 << "$1,235";
        QTest::newRow("whole currency: negative in the locale's own form")
            << "whole currency" << us << -20.4 << "($20)";
        QTest::newRow("whole currency: zero") << "whole currency" << us << 0.0 << "$0";
        QTest::newRow("currency: cents below a dollar, negative") << "currency" << us << -0.5 << "($0.50)";
        QTest::newRow("currency: euro after the amount") << "currency" << german << -1234.5 << "-1.234,50\u00A0€";
    }
    void money()
    {
        QFETCH(QString, style);
        QFETCH(QLocale, locale);
        QFETCH(double, amount);
        QFETCH(QString, text);
        if (style == QLatin1String("dollars"))
            QCOMPARE(Texts::wholeDollars(amount, locale), text);
        else if (style == QLatin1String("whole currency"))
            QCOMPARE(Texts::localeWholeMoney(amount, locale), std::optional(text));
        else
            QCOMPARE(Texts::localeMoney(amount, locale), text);
    }

    // Days in the default locale (English here) and the local time zone (UTC under the tests).
    void days_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("text");
        QTest::newRow("month and day: plain day") << "month and day" << "2025-03-07" << "Mar 7";
        QTest::newRow("month and day: december") << "month and day" << "2025-12-31" << "Dec 31";
        QTest::newRow("month and day: too short comes back") << "month and day" << "2025-03" << "2025-03";
        QTest::newRow("month and day: month not a number is Jan") << "month and day" << "2025-xx-07" << "Jan 7";
        QTest::newRow("month and day: day not a number is 0") << "month and day" << "2025-03-xx" << "Mar 0";
        QTest::newRow("month and day: month 13 clamps to Dec") << "month and day" << "2025-13-01" << "Dec 1";
        QTest::newRow("month and day: month 00 clamps to Jan") << "month and day" << "2025-00-01" << "Jan 1";
        QTest::newRow("month and day: a time stamp reads its day") << "month and day" << "2025-03-07T10:00:00Z"
                                                                   << "Mar 7";
        QTest::newRow("stamp: whole seconds") << "stamp" << "2025-03-07T10:00:00Z" << "Mar 7, 2025";
        QTest::newRow("stamp: milliseconds read too") << "stamp" << "2025-03-07T10:00:00.123Z" << "Mar 7, 2025";
        QTest::newRow("stamp: offset moves to local (UTC here)") << "stamp" << "2025-03-07T23:30:00-02:00"
                                                                << "Mar 8, 2025";
        QTest::newRow("stamp: no zone is no time stamp") << "stamp" << "2025-03-07T10:00:00" << "2025-03-07T10:00:00";
        QTest::newRow("stamp: a bare day is no time stamp") << "stamp" << "2025-03-07" << "2025-03-07";
        QTest::newRow("stamp: junk comes back") << "stamp" << "yesterday" << "yesterday";
        QTest::newRow("stamp: empty") << "stamp" << "" << "";
        QTest::newRow("medium day: a leap day") << "medium day" << "2024-02-29" << "Feb 29, 2024";
        QTest::newRow("medium day: no leap day in a common year") << "medium day" << "2025-02-29" << "2025-02-29";
        QTest::newRow("medium day: a time stamp is no day") << "medium day" << "2025-03-07T10:00:00Z"
                                                            << "2025-03-07T10:00:00Z";
    }
    void days()
    {
        QFETCH(QString, style);
        QFETCH(QString, input);
        QFETCH(QString, text);
        if (style == QLatin1String("month and day"))
            QCOMPARE(Texts::monthAndDay(input), text);
        else if (style == QLatin1String("stamp"))
            QCOMPARE(Texts::mediumDateOfTimestamp(input), text);
        else
            QCOMPARE(Texts::mediumDay(input), text);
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
        QTest::newRow("blanks and tabs: a no-break space stays") << "blanks and tabs" << u"\u00A0a "_qs
                                                                 << u"\u00A0a"_qs;
        QTest::newRow("blanks and tabs: only blanks") << "blanks and tabs" << u" \t "_qs << QString();
        QTest::newRow("horizontal: em space and tab") << "horizontal" << u"\u2003 a b\t"_qs << u"a b"_qs;
        QTest::newRow("horizontal: no-break and thin spaces") << "horizontal" << u"\u00A0\u2009a\u202F"_qs
                                                              << u"a"_qs;
        QTest::newRow("horizontal: line breaks stay") << "horizontal" << u"\na\n"_qs << u"\na\n"_qs;
        QTest::newRow("horizontal: empty") << "horizontal" << QString() << QString();
    }
    void trimming()
    {
        QFETCH(QString, rule);
        QFETCH(QString, text);
        QFETCH(QString, trimmed);
        const QString got = rule == QLatin1String("horizontal") ? Texts::trimHorizontalSpace(text)
                                                                : Texts::trimBlanksAndTabs(text);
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
        QTest::newRow("family joined by zero-width joiners is one") << u"👨‍👩‍👧!"_qs << 2 << u"👨‍👩‍👧!"_qs;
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

QTEST_GUILESS_MAIN(TstTexts)
#include "tst_texts.moc"
