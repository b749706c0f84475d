// The pages' own script writes money as the windows do: a page drawn with the person's money forms, shown in the
// page view, and its puFmt against Texts::localeMoney, in locales with other marks, symbols after the digits, no
// cents and groups of two.

#include "app/WebView.h"
#include "engine/MoneyForms.h"
#include "platform/Texts.h"
#include "support/PageScript.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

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
        for (const double amount : {0.0, 1234567.5, -1111.01, 19.995, -0.004, 1169.99, 999.5, -0.5}) {
            const QString written = js(view, QStringLiteral("puFmt(%1)").arg(amount, 0, 'g', 17)).toString();
            QCOMPARE(written, Texts::localeMoney(amount, here));
        }
    }
};

QTEST_MAIN(TstPageMoney)
#include "tst_pagemoney.moc"
