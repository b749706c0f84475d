// The application on a real engine: its "Actions" menu follows the data folder when other writers change it;
// a tray that comes up after the start keeps it running when its window is closed; "Check for Updates…" waits
// while an update runs, wherever it is offered; the windows close with Ctrl+W.

#include "app/MenuBarExtra.h"
#include "app/PursletApp.h"
#include "engine/Engine.h"
#include "platform/gui/TrayHost.h"
#include "platform/UserDefaults.h"
#include "settings/GeneralTab.h"
#include "update/Updater.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

class TstAppMenus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void statementsFromOutsideEnableRefresh();
    void trayThatComesLaterKeepsTheApplication();
    void whileAnUpdateRuns();

private:
    QTemporaryDir m_dir;
    // The release feed: it takes the request and answers nothing until told to hang up.
    QTcpServer m_feed;
};

namespace {

QAction* titled(const QList<QAction*>& actions, const QString& title)
{
    for (QAction* a : actions)
        if (a->text() == title)
            return a;
    return nullptr;
}

QWidget* window(const QString& name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name)
            return w;
    return nullptr;
}

} // namespace

void TstAppMenus::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The shared engine and settings are made from these on first use: a throwaway demo folder and home.
    qputenv("PURSLET_DEMO_ROOT", m_dir.filePath(QStringLiteral("demo")).toUtf8());
    qputenv("HOME", m_dir.filePath(QStringLiteral("home")).toUtf8());
    qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("home/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("home/.local/share")).toUtf8());
    QVERIFY(m_feed.listen(QHostAddress::LocalHost));
    qputenv("PURSLET_UPDATE_FEED",
            QStringLiteral("http://127.0.0.1:%1/release.json").arg(m_feed.serverPort()).toUtf8());
}

// Another writer (an engine tool run by hand, the assistant) imports the first statement while the application
// runs: opening the menu must offer the redraw and the statements.
void TstAppMenus::statementsFromOutsideEnableRefresh()
{
    PursletApp app;
    QMenuBar bar;
    app.installMenus(&bar);
    QMenu* actions = nullptr;
    for (QAction* a : bar.actions()) {
        if (a->text() == QStringLiteral("Actions"))
            actions = a->menu();
    }
    QVERIFY(actions);
    const auto entry = [actions](const QString& title) -> QAction* {
        emit actions->aboutToShow();
        for (QAction* a : actions->actions()) {
            if (a->text() == title)
                return a;
        }
        return nullptr;
    };
    QVERIFY(!app.engine().linked());
    QVERIFY(entry(QStringLiteral("Refresh Now")));
    QVERIFY(!entry(QStringLiteral("Refresh Now"))->isEnabled());
    QVERIFY(!entry(QStringLiteral("Manage Statements…"))->isEnabled());

    const QString ledger = QDir(app.engine().dataDir()).filePath(QStringLiteral("ledger"));
    QVERIFY(QDir().mkpath(ledger));
    QFile file(ledger + QStringLiteral("/statements.csv"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("id,account\ns1,Checking\n");
    file.close();

    QAction* redraw = entry(QStringLiteral("Redraw Now"));
    QVERIFY(redraw);
    QVERIFY(redraw->isEnabled());
    QVERIFY(entry(QStringLiteral("Manage Statements…"))->isEnabled());
}

// Started before the desktop's panel (the usual case at login): closing the window quits, until the tray comes up
// and holds the entry; from then on the entry's "Open Purslet" brings the window back.
void TstAppMenus::trayThatComesLaterKeepsTheApplication()
{
    FakeTrayHost host;
    TrayHost::setShared(&host);
    {
        PursletApp app;
        app.start();
        QVERIFY(app.mainWindow()->isVisible());
        QVERIFY(qApp->quitOnLastWindowClosed());
        host.appear();
        QVERIFY(!qApp->quitOnLastWindowClosed());
        app.mainWindow()->close();
        app.openMain();
        QVERIFY(app.mainWindow()->isVisible());
    }
    TrayHost::setShared(nullptr);
}

// While a check runs, the application menu, the tray menu and the General settings tab offer no second one; the
// update window, the settings window and the About box close with Ctrl+W.
void TstAppMenus::whileAnUpdateRuns()
{
    PursletApp app;
    QMenuBar bar;
    app.installMenus(&bar);
    MenuBarExtra tray(app.engine(), UserDefaults::shared(), {});
    app.openSettings();
    QWidget* settings = window(QStringLiteral("settings"));
    QVERIFY(settings);
    auto* general = settings->findChild<GeneralTab*>();
    QVERIFY(general);
    const auto offered = [&] {
        QStringList where;
        if (titled(bar.actions().first()->menu()->actions(), QStringLiteral("Check for Updates…"))->isEnabled())
            where << QStringLiteral("application menu");
        if (titled(tray.menu()->actions(), QStringLiteral("Check for Updates…"))->isEnabled())
            where << QStringLiteral("tray");
        if (general->checkForUpdatesButton()->isEnabled())
            where << QStringLiteral("General tab");
        return where;
    };
    QCOMPARE(offered(), (QStringList{"application menu", "tray", "General tab"}));

    app.checkForUpdates();
    QTRY_VERIFY(m_feed.hasPendingConnections());
    QCOMPARE(Updater::shared().state().kind, Updater::Kind::Checking);
    QCOMPARE(offered(), QStringList());

    QWidget* update = window(QStringLiteral("update"));
    QVERIFY(update && update->isVisible());
    QVERIFY(QTest::qWaitForWindowActive(update));
    QTest::keyClick(update, Qt::Key_W, Qt::ControlModifier);
    QVERIFY(!update->isVisible());
    settings->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(settings));
    QTest::keyClick(settings, Qt::Key_W, Qt::ControlModifier);
    QVERIFY(!settings->isVisible());
    bool aboutClosed = false;
    QTimer::singleShot(0, [&] {
        auto* about = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(about && QTest::qWaitForWindowActive(about));
        QTest::keyClick(about, Qt::Key_W, Qt::ControlModifier);
        aboutClosed = !about->isVisible();
        if (!aboutClosed)
            about->done(0);
    });
    titled(bar.actions().first()->menu()->actions(), QStringLiteral("About Purslet"))->trigger();
    QVERIFY(aboutClosed);

    // The feed hangs up: the check has failed and may be tried again from anywhere.
    QTcpSocket* asked = m_feed.nextPendingConnection();
    QVERIFY(asked);
    m_feed.close(); // no second try is answered either
    asked->abort();
    QTRY_COMPARE_WITH_TIMEOUT(Updater::shared().state().kind, Updater::Kind::Failed, 30000);
    QCOMPARE(offered(), (QStringList{"application menu", "tray", "General tab"}));
}

QTEST_MAIN(TstAppMenus)
#include "tst_appmenus.moc"
