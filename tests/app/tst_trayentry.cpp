// The tray entry on a desktop without a tray, on one whose tray comes up late, and its jumps into the main window.

#include "app/MenuBarExtra.h"
#include "platform/Notifications.h"
#include "platform/UserDefaults.h"
#include "platform/gui/TrayHost.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class TstTrayEntry : public QObject
{
    Q_OBJECT

private slots:
    void worksWithoutATray();
    void trayThatComesLater_data();
    void trayThatComesLater();
    void namesKeepTheirAmpersand();
    void openingTheMenuReadsStatements();
};

void TstTrayEntry::worksWithoutATray()
{
    QTemporaryDir dir;
    Engine engine(dir.filePath(QStringLiteral("home")), dir.filePath(QStringLiteral("data")),
                  QStringLiteral(PURSLET_SOURCE_DIR "/tav"));
    UserDefaults defaults(dir.filePath(QStringLiteral("settings.ini")));
    int opened = 0;
    MenuBarExtra tray(engine, defaults, {[&] { ++opened; }, {}, {}});
    QVERIFY(!tray.shown()); // the offscreen desktop has no tray

    defaults.setHideNumbers(false);
    QCOMPARE(tray.state().hideNumbers, false);

    QSignalSpy posted(&NotificationHub::instance(), &NotificationHub::posted);
    QElapsedTimer clock;
    clock.start();
    tray.show({{QStringLiteral("tab"), QStringLiteral("accounts")}});
    QCOMPARE(opened, 1);
    QCOMPARE(posted.count(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(posted.count(), 1, 3000);
    QVERIFY(clock.elapsed() >= 250);
    QCOMPARE(posted.first().at(0).toString(), Notice::Open);
    QCOMPARE(posted.first().at(1).toMap(), (QVariantMap{{QStringLiteral("tab"), QStringLiteral("accounts")}}));
}

// At login the panel may come up after Purslet: the item goes up in the tray once the tray is there, and says so
// once, so the application stops quitting with its last window from then on.
void TstTrayEntry::trayThatComesLater_data()
{
    QTest::addColumn<bool>("atStart");
    QTest::addColumn<bool>("later");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<int>("announced");

    QTest::newRow("a tray from the start") << true << false << true << 0;
    QTest::newRow("no tray at all") << false << false << false << 0;
    QTest::newRow("the panel comes up after the start") << false << true << true << 1;
}

void TstTrayEntry::trayThatComesLater()
{
    QFETCH(bool, atStart);
    QFETCH(bool, later);
    QFETCH(bool, shown);
    QFETCH(int, announced);

    QTemporaryDir dir;
    Engine engine(dir.filePath(QStringLiteral("home")), dir.filePath(QStringLiteral("data")),
                  QStringLiteral(PURSLET_SOURCE_DIR "/tav"));
    UserDefaults defaults(dir.filePath(QStringLiteral("settings.ini")));
    FakeTrayHost host;
    host.on = atStart;
    TrayHost::setShared(&host);
    MenuBarExtra tray(engine, defaults, {});
    QSignalSpy shownLater(&tray, &MenuBarExtra::shownLater);
    QCOMPARE(tray.shown(), atStart);
    if (later)
        host.appear();
    if (host.on)
        emit host.becameAvailable(); // a second word from the desktop changes nothing
    QCOMPARE(tray.shown(), shown);
    QCOMPARE(shownLater.count(), announced);
    QCOMPARE(tray.menu()->actions().first()->text(), QStringLiteral("Purslet"));
    TrayHost::setShared(nullptr);
}

void TstTrayEntry::namesKeepTheirAmpersand()
{
    QTemporaryDir dir;
    Engine engine(dir.filePath(QStringLiteral("home")), dir.filePath(QStringLiteral("data")),
                  QStringLiteral(PURSLET_SOURCE_DIR "/tav"));
    UserDefaults defaults(dir.filePath(QStringLiteral("settings.ini")));
    defaults.setHideNumbers(false);
    MenuBarExtra tray(engine, defaults, {});
    Engine::Summary s;
    s.checkingAccount = QStringLiteral("Bills & Rent");
    s.effective = 12;
    engine.setSummary(s);
    QStringList shown;
    for (QAction* action : tray.menu()->actions())
        shown << action->iconText(); // the text as drawn, mnemonic markers taken out
    QVERIFY2(shown.filter(QStringLiteral("Bills & Rent: ")).size() == 1, qPrintable(shown.join(u'|')));
}

// Statements imported by another writer while the application runs reach the engine when the menu opens, so the
// main window's Refresh follows without a restart.
void TstTrayEntry::openingTheMenuReadsStatements()
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    Engine engine(dir.filePath(QStringLiteral("home")), data, QStringLiteral(PURSLET_SOURCE_DIR "/tav"));
    UserDefaults defaults(dir.filePath(QStringLiteral("settings.ini")));
    MenuBarExtra tray(engine, defaults, {});
    QVERIFY(!engine.hasStatements());
    QVERIFY(QDir().mkpath(data + QStringLiteral("/ledger")));
    QFile file(data + QStringLiteral("/ledger/statements.csv"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("id,account\ns1,Checking\n");
    file.close();
    emit tray.menu()->aboutToShow();
    QVERIFY(engine.hasStatements());
}

QTEST_MAIN(TstTrayEntry)
#include "tst_trayentry.moc"
