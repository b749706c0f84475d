#include "engine/Engine.h"
#include "engine/MoneyForms.h"
#include "platform/Texts.h"
#include "platform/UserDefaults.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace engine;

// The person's money forms as the tools get them. The values expected are the table the tools' own tests draw
// every page with (tests/tav/fixtures/money_forms.json), so the two sides are held to one text.
class TstMoneyForms : public QObject
{
    Q_OBJECT

    static QJsonObject table(const char* name = "money_forms.json")
    {
        QFile file(QStringLiteral(PURSLET_SOURCE_DIR "/tests/tav/fixtures/") + QLatin1String(name));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    // What the tools print for `script` (Python, tavlib and pagelib importable) with the person's forms of `here`.
    static QStringList toolsPrint(const QString& script, const QLocale& here)
    {
        QProcess tools;
        QProcessEnvironment env;
        env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("PYTHONIOENCODING"), QStringLiteral("utf-8"));
        env.insert(QStringLiteral("PURSLET_TODAY"), QStringLiteral("2026-12-16"));
        if (const QString money = moneyFormsVariable(here); !money.isEmpty())
            env.insert(moneyFormsVariableName(), money);
        if (const QString days = dayFormsVariable(here); !days.isEmpty())
            env.insert(dayFormsVariableName(), days);
        tools.setProcessEnvironment(env);
        tools.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral("-I"), QStringLiteral("-c"),
                     QStringLiteral("import sys; sys.path.insert(0, '" PURSLET_SOURCE_DIR "/tav/bin')\n") + script});
        if (!tools.waitForFinished(60000) || tools.exitCode() != 0) {
            qWarning() << tools.readAllStandardError();
            return {};
        }
        return QString::fromUtf8(tools.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    }

private slots:
    // Each variable as the tools' tests have it, for each locale of their tables; none where the locale names no
    // currency and writes no days of a person's (the C locale).
    void variableOfEachLocale_data()
    {
        QTest::addColumn<bool>("days");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        for (const bool days : {false, true}) {
            const QJsonObject forms = table(days ? "day_forms.json" : "money_forms.json");
            QVERIFY(forms.size() >= 4);
            const QString kind = days ? QStringLiteral("days ") : QStringLiteral("money ");
            for (auto it = forms.begin(); it != forms.end(); ++it)
                QTest::newRow(qPrintable(kind + it.key())) << days << it.key() << it.value().toString();
            QTest::newRow(qPrintable(kind + QStringLiteral("C: no variable")))
                << days << QStringLiteral("C") << QString();
        }
    }

    void variableOfEachLocale()
    {
        QFETCH(bool, days);
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        QCOMPARE(days ? dayFormsVariable(QLocale(locale)) : moneyFormsVariable(QLocale(locale)), expected);
    }

    void runnerPassesThePersonsFormsAndKeepsLang()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        QDir(root.path()).mkpath(QStringLiteral("home"));
        UserDefaults defaults(root.filePath(QStringLiteral("settings.ini")));
        Engine engine(root.filePath(QStringLiteral("home")), root.filePath(QStringLiteral("data")),
                      root.filePath(QStringLiteral("tav")));
        engine.setUserDefaults(&defaults);
        const QLocale before;
        for (const QString& name : {QStringLiteral("de_DE"), QStringLiteral("C")}) {
            QLocale::setDefault(QLocale(name));
            const auto r = engine.run(
                QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"),
                 QStringLiteral("printf '%s|%s|%s' \"$LANG\" \"${PURSLET_MONEY-unset}\" \"${PURSLET_DAYS-unset}\"")},
                10);
            QLocale::setDefault(before);
            QCOMPARE(r.status, 0);
            const bool c = name == QLatin1String("C");
            const QString money = c ? QStringLiteral("unset") : table().value(name).toString();
            const QString days = c ? QStringLiteral("unset") : table("day_forms.json").value(name).toString();
            QCOMPARE(r.output, QStringLiteral("en_US.UTF-8|") + money + u'|' + days);
        }
    }

    // A window and a page write one amount alike: the windows' texts against the tools' own (tavlib.money_text), for
    // amounts that round, carry noise or sit on a half, in each locale of the table and where no currency is named.
    void windowsWriteMoneyAsThePages_data()
    {
        QTest::addColumn<QString>("locale");
        for (const QString& name : table().keys())
            QTest::newRow(qPrintable(name)) << name;
        QTest::newRow("C") << QStringLiteral("C");
    }
    void windowsWriteMoneyAsThePages()
    {
        QFETCH(QString, locale);
        const QLocale here(locale);
        const QList<double> amounts{0,        1234.5, -1111.01, 19.995,      25.225,
                                    -0.005,   -0.4,   1169.99,  1234567.891, (19.99 + 20.00) / 2,
                                    -3569.95, 0.5,    999.5};
        QStringList literals;
        for (const double amount : amounts)
            literals << QString::number(amount, 'g', 17);
        const QString script = QStringLiteral("import tavlib\n"
                                              "for x in [%1]:\n"
                                              "    print(tavlib.money_text(x) + '|' + tavlib.money_text(x, 0))\n")
                                   .arg(literals.join(u','));
        const QStringList pages = toolsPrint(script, here);
        QCOMPARE(pages.size(), amounts.size());
        for (qsizetype i = 0; i < amounts.size(); ++i) {
            const double amount = amounts.at(i);
            const QString windows = Texts::localeMoney(amount, here) + u'|' + Texts::wholeMoney(amount, here);
            QCOMPARE(windows, pages.at(i));
        }
    }

    // A window and a page write one day alike: the windows' medium form, the same without the year, a range, and
    // the page's day with its weekday against the medium form with the weekday, for days at the ends of months and
    // years, a leap day and each weekday, in each locale of the table.
    void windowsWriteDaysAsThePages_data()
    {
        QTest::addColumn<QString>("locale");
        for (const QString& name : table("day_forms.json").keys())
            QTest::newRow(qPrintable(name)) << name;
    }
    void windowsWriteDaysAsThePages()
    {
        QFETCH(QString, locale);
        const QLocale here(locale);
        const QStringList days{u"2026-01-01"_qs, u"2026-03-01"_qs, u"2026-05-31"_qs, u"2026-09-15"_qs,
                               u"2026-12-31"_qs, u"2028-02-29"_qs, u"2027-01-12"_qs, u"2027-01-13"_qs,
                               u"2027-01-14"_qs, u"2027-01-15"_qs, u"2027-01-16"_qs, u"2027-01-17"_qs};
        const QString script =
            QStringLiteral("import pagelib as P\n"
                           "for d in '%1'.split():\n"
                           "    print('|'.join([P.fmt_day(d, year=True), P.fmt_day(d), P.fmt_date(d),"
                           " P.fmt_range(d, '2029-06-30').replace(' \\u2192 ', ' \\u2013 ')]))\n")
                .arg(days.join(u' '));
        const QStringList pages = toolsPrint(script, here);
        QCOMPARE(pages.size(), days.size());
        for (qsizetype i = 0; i < days.size(); ++i) {
            const QDate day = QDate::fromString(days.at(i), Qt::ISODate);
            const QString windows =
                QStringList{Texts::mediumDay(days.at(i), here), Texts::monthAndDay(days.at(i), here),
                            here.toString(day, Texts::mediumWeekdayPattern(here)),
                            Texts::mediumDayRange(days.at(i), u"2029-06-30"_qs, here)}
                    .join(u'|');
            QCOMPARE(pages.at(i), windows);
        }
    }

    // The pages carry the forms they were drawn in; drawn in other forms than the person's now, they want drawing
    // again. A page without them, or one that cannot be read, says nothing.
    void pagesDrawnInOtherForms_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("other");
        const QString french = QStringLiteral(
            "<script>var PU_MONEY={\"symbol\":\"€\",\"decimal\":\",\",\"group\":\"\u202f\",\"before\":false,"
            "\"gap\":\"\u00a0\",\"places\":2};function puMoney(){}</script>");
        const QString dollars =
            QStringLiteral("<script>var PU_MONEY={\"symbol\":\"$\",\"decimal\":\".\",\"group\":\",\",\"before\":true,"
                           "\"gap\":\"\"};</script>");
        QTest::newRow("drawn in France, read in France") << french << "fr_FR" << false;
        QTest::newRow("drawn in France, read in Germany") << french << "de_DE" << true;
        QTest::newRow("drawn in dollars by an older tool, read in the US") << dollars << "en_US" << false;
        QTest::newRow("drawn in dollars, read where no currency is named") << dollars << "C" << false;
        QTest::newRow("drawn in dollars, read in Japan: the yen has no cents") << dollars << "ja_JP" << true;
        QTest::newRow("no forms in the page") << QStringLiteral("<p>Nothing here yet</p>") << "de_DE" << false;
        QTest::newRow("forms cut off") << QStringLiteral("<script>var PU_MONEY={\"symbol\":") << "de_DE" << false;
        // The day forms are compared as well: the same money, other months or another order is another page.
        const QJsonObject days = table("day_forms.json");
        const QString german =
            QStringLiteral("<script>var PU_MONEY={\"symbol\":\"€\",\"decimal\":\",\",\"group\":\".\","
                           "\"before\":false,\"gap\":\"\u00a0\",\"places\":2};var PU_DAYS=");
        QTest::newRow("days drawn in Germany, read in Germany")
            << german + days.value(QStringLiteral("de_DE")).toString() + QStringLiteral(";</script>") << "de_DE"
            << false;
        QTest::newRow("money drawn in Germany, days in France, read in Germany")
            << german + days.value(QStringLiteral("fr_FR")).toString() + QStringLiteral(";</script>") << "de_DE"
            << true;
        QTest::newRow("days drawn where none were told, read in Germany")
            << german + QStringLiteral("null;</script>") << "de_DE" << true;
        QTest::newRow("dollars and no day forms, read in the US: the months are written otherwise")
            << dollars.chopped(9) + QStringLiteral("var PU_DAYS=null;</script>") << "en_US" << true;
        QTest::newRow("dollars and no day forms, read where none are told")
            << dollars.chopped(9) + QStringLiteral("var PU_DAYS=null;</script>") << "C" << false;
        QTest::newRow("day forms cut off") << german + QStringLiteral("{\"medium\":") << "de_DE" << false;
    }
    void pagesDrawnInOtherForms()
    {
        QFETCH(QString, page);
        QFETCH(QString, locale);
        QFETCH(bool, other);
        QTemporaryDir data;
        QVERIFY(data.isValid());
        QFile file(data.filePath(QStringLiteral("today.html")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(page.toUtf8());
        file.close();
        QCOMPARE(engine::pagesDrawnInOtherForms(data.path(), QLocale(locale)), other);
    }

    void aPageThatIsNoFileIsNotWaitedOn()
    {
        QTemporaryDir data;
        QVERIFY(data.isValid());
        QVERIFY(::mkfifo(QFile::encodeName(data.filePath(QStringLiteral("today.html"))).constData(), 0600) == 0);
        QVERIFY(!engine::pagesDrawnInOtherForms(data.path(), QLocale(QStringLiteral("de_DE"))));
    }
};

QTEST_GUILESS_MAIN(TstMoneyForms)
#include "tst_moneyforms.moc"
