// The tray entry on a desktop without a tray, and its jumps into the main window.

#include "app/MenuBarExtra.h"
#include "platform/Notifications.h"
#include "platform/UserDefaults.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class TstTrayEntry : public QObject
{
    Q_OBJECT

private slots:
    void worksWithoutATray();
};

void TstTrayEntry::worksWithoutATray()
{
    QTemporaryDir dir;
    Engine engine(dir.filePath(QStringLiteral("home")), dir.filePath(QStringLiteral("data")),
                  QStringLiteral(PURSLET_SOURCE_DIR "/tav"));
    UserDefaults defaults(dir.filePath(QStringLiteral("settings.ini")));
    int opened = 0;
    MenuBarExtra tray(engine, defaults, {[&] { ++opened; }, {}, {}});
    QVERIFY(!tray.shown());  // the offscreen desktop has no tray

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

QTEST_MAIN(TstTrayEntry)
#include "tst_trayentry.moc"
