#include "engine/Engine.h"
#include "engine/MoneyForms.h"
#include "platform/UserDefaults.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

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
};

QTEST_GUILESS_MAIN(TstMoneyForms)
#include "tst_moneyforms.moc"
