// The pages' own script writes money as the windows do: a page drawn with the person's money forms, shown in the
// page view, and its puFmt against Texts::localeMoney, in locales with other marks, symbols after the digits, no
// cents and groups of two; its rounding of the shared table of ties is the windows' one.

#include "app/WebView.h"
#include "engine/MoneyForms.h"
#include "platform/Texts.h"
#include "support/PageScript.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The amounts of the shared table of ties.
QStringList ties()
{
    QFile table(QStringLiteral(PURSLET_SOURCE_DIR "/tests/tav/fixtures/money_ties.json"));
    if (!table.open(QIODevice::ReadOnly))
        return {};
    QStringList amounts;
    for (const QJsonValue c : QJsonDocument::fromJson(table.readAll()).object().value("cases").toArray())
        amounts << c["amount"].toString();
    return amounts;
}

} // namespace

class TstPageMoney : public QObject
{
    Q_OBJECT

private slots:
    void pageScriptWritesAsTheWindows_data()
    {
        QTest::addColumn<QString>("locale");
        for (const char* name : {"en_US", "de_DE", "fr_FR", "ja_JP", "en_IN", "C"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void pageScriptWritesAsTheWindows()
    {
        QFETCH(QString, locale);
        const QLocale here(locale);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());

        // A page in the person's forms, as the tools draw every page.
        QProcess tools;
        QProcessEnvironment env;
        env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("PYTHONIOENCODING"), QStringLiteral("utf-8"));
        env.insert(QStringLiteral("PURSLET_ROOT"), dir.path());
        env.insert(QStringLiteral("HOME"), dir.path());
        if (const QString money = engine::moneyFormsVariable(here); !money.isEmpty())
            env.insert(engine::moneyFormsVariableName(), money);
        tools.setProcessEnvironment(env);
        tools.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral("-I"), QStringLiteral("-c"),
                     QStringLiteral("import sys; sys.path.insert(0, '" PURSLET_SOURCE_DIR "/tav/bin'); import pagelib; "
                                    "sys.stdout.write(pagelib.page('Money', '<p>money</p>', tab='today'))")});
        QVERIFY(tools.waitForFinished(60000));
        QCOMPARE(tools.exitCode(), 0);
        QFile page(dir.filePath(QStringLiteral("money.html")));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write(tools.readAllStandardOutput());
        page.close();

        LocalPage view(QUrl::fromLocalFile(page.fileName()), dir.path(), false, {});
        view.resize(400, 300);
        view.show();
        QTRY_VERIFY_WITH_TIMEOUT(js(view, QStringLiteral("typeof puFmt === 'function'")).toBool(), 60000);
        QList<double> amounts{0.0, 1234567.5, -1111.01, 19.995, -0.004, 1169.99, 999.5, -0.5, -9999999999.99};
        QVERIFY(!ties().isEmpty());
        for (const QString& tie : ties())
            amounts.append(tie.toDouble());
        for (const double amount : amounts) {
            const QString written = js(view, QStringLiteral("puFmt(%1)").arg(amount, 0, 'g', 17)).toString();
            QCOMPARE(written, Texts::localeMoney(amount, here));
            // The script's rounding is the windows' and the saved figures'.
            const QString cents =
                js(view, QStringLiteral("puRound(%1,2).join('.')").arg(amount, 0, 'g', 17)).toString();
            QCOMPARE(cents.toDouble(), std::abs(Texts::roundedAmount(amount)));
        }
        // Counts grouped as the locale groups digits: 10,00,147 in India.
        QCOMPARE(js(view, QStringLiteral("puCount(1000147)")).toString(),
                 Texts::wholeMoney(1000147, here).remove(Texts::currencySymbol(here)).trimmed());
    }
};

QTEST_MAIN(TstPageMoney)
#include "tst_pagemoney.moc"
