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

    static QJsonObject table()
    {
        QFile file(QStringLiteral(PURSLET_SOURCE_DIR "/tests/tav/fixtures/money_forms.json"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

private slots:
    void variableOfEachLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        const QJsonObject forms = table();
        QVERIFY(forms.size() >= 4);
        for (auto it = forms.begin(); it != forms.end(); ++it)
            QTest::newRow(qPrintable(it.key())) << it.key() << it.value().toString();
        QTest::newRow("the C locale names no currency: no variable") << QStringLiteral("C") << QString();
    }

    void variableOfEachLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        QCOMPARE(moneyFormsVariable(QLocale(locale)), expected);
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
            const auto r = engine.run(QStringLiteral("/bin/sh"),
                                      {QStringLiteral("-c"), QStringLiteral("printf '%s|%s' \"$LANG\" \"${PURSLET_MONEY-unset}\"")},
                                      10);
            QLocale::setDefault(before);
            QCOMPARE(r.status, 0);
            const QString money = name == QLatin1String("C") ? QStringLiteral("unset") : table().value(name).toString();
            QCOMPARE(r.output, QStringLiteral("en_US.UTF-8|") + money);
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
        const QList<double> amounts{0, 1234.5, -1111.01, 19.995, 25.225, -0.005, -0.4, 1169.99, 1234567.891,
                                    (19.99 + 20.00) / 2, -3569.95, 0.5, 999.5};
        QStringList literals;
        for (const double amount : amounts)
            literals << QString::number(amount, 'g', 17);
        QProcess tools;
        QProcessEnvironment env;
        env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("PYTHONIOENCODING"), QStringLiteral("utf-8"));
        if (const QString money = moneyFormsVariable(here); !money.isEmpty())
            env.insert(moneyFormsVariableName(), money);
        tools.setProcessEnvironment(env);
        const QString script = QStringLiteral("import sys; sys.path.insert(0, %1); import tavlib\n"
                                              "for x in [%2]:\n"
                                              "    print(tavlib.money_text(x) + '|' + tavlib.money_text(x, 0))\n")
                                   .arg(QStringLiteral("'" PURSLET_SOURCE_DIR "/tav/bin'"), literals.join(u','));
        tools.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-I"), QStringLiteral("-c"), script});
        QVERIFY(tools.waitForFinished(60000));
        QCOMPARE(tools.exitCode(), 0);
        const QStringList pages = QString::fromUtf8(tools.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(pages.size(), amounts.size());
        for (qsizetype i = 0; i < amounts.size(); ++i) {
            const double amount = amounts.at(i);
            const QString windows = Texts::localeMoney(amount, here) + u'|' + Texts::wholeMoney(amount, here);
            QCOMPARE(windows, pages.at(i));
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
        const QString dollars = QStringLiteral(
            "<script>var PU_MONEY={\"symbol\":\"$\",\"decimal\":\".\",\"group\":\",\",\"before\":true,"
            "\"gap\":\"\"};</script>");
        QTest::newRow("drawn in France, read in France") << french << "fr_FR" << false;
        QTest::newRow("drawn in France, read in Germany") << french << "de_DE" << true;
        QTest::newRow("drawn in dollars by an older tool, read in the US") << dollars << "en_US" << false;
        QTest::newRow("drawn in dollars, read where no currency is named") << dollars << "C" << false;
        QTest::newRow("drawn in dollars, read in Japan: the yen has no cents") << dollars << "ja_JP" << true;
        QTest::newRow("no forms in the page") << QStringLiteral("<p>Nothing here yet</p>") << "de_DE" << false;
        QTest::newRow("forms cut off") << QStringLiteral("<script>var PU_MONEY={\"symbol\":") << "de_DE" << false;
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
