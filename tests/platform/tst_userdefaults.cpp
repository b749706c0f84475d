#include "platform/UserDefaults.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class TstUserDefaults : public QObject
{
    Q_OBJECT
private slots:
    void defaultsWhenUnset()
    {
        QTemporaryDir dir;
        UserDefaults d(dir.filePath("settings.ini"));
        QCOMPARE(d.refreshHour(), 9);
        QCOMPARE(d.refreshMinute(), 15);
        QCOMPARE(d.hideNumbers(), true);
        QCOMPARE(d.lastAutoRefreshDay(), QString());
        QCOMPARE(d.firstRunDone(), false);
        QCOMPARE(d.theme(), QStringLiteral("classic"));
        QCOMPARE(d.tickerOn(), false);
        QCOMPARE(d.tickerMinutes(), 5);
        QVERIFY(!d.contains(UserDefaults::Theme));
    }

    void valuesSurviveAReopen()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath("settings.ini");
        {
            UserDefaults d(ini);
            d.setRefreshHour(7);
            d.setRefreshMinute(45);
            d.setHideNumbers(false);
            d.setLastAutoRefreshDay("2026-03-01");
            d.setFirstRunDone(true);
            d.setTheme("forest");
            d.setTickerOn(true);
            d.setTickerMinutes(12);
            d.sync();
        }
        UserDefaults d(ini);
        QCOMPARE(d.refreshHour(), 7);
        QCOMPARE(d.refreshMinute(), 45);
        QCOMPARE(d.hideNumbers(), false);
        QCOMPARE(d.lastAutoRefreshDay(), QStringLiteral("2026-03-01"));
        QCOMPARE(d.firstRunDone(), true);
        QCOMPARE(d.theme(), QStringLiteral("forest"));
        QCOMPARE(d.tickerOn(), true);
        QCOMPARE(d.tickerMinutes(), 12);
    }

    void emptyThemeIsKeptNotDefaulted()
    {
        QTemporaryDir dir;
        UserDefaults d(dir.filePath("settings.ini"));
        d.setTheme(QString(""));
        QVERIFY(d.contains(UserDefaults::Theme));
        QCOMPARE(d.theme(), QString(""));
    }

    void changeSignalNamesTheKeyOnlyOnChange()
    {
        QTemporaryDir dir;
        UserDefaults d(dir.filePath("settings.ini"));
        QSignalSpy spy(&d, &UserDefaults::changed);
        d.setHideNumbers(false);
        d.setHideNumbers(false);
        d.setTickerMinutes(3);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("hideNumbers"));
        QCOMPARE(spy.at(1).at(0).toString(), QStringLiteral("tickerMinutes"));
    }

    void garbageInTheFileFallsBackToDefaults()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath("settings.ini");
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[General]\nrefreshHour=soon\nhideNumbers=maybe\n");
        f.close();
        UserDefaults d(ini);
        QCOMPARE(d.refreshHour(), 9);
        QCOMPARE(d.hideNumbers(), true);
    }
};

QTEST_GUILESS_MAIN(TstUserDefaults)
#include "tst_userdefaults.moc"
