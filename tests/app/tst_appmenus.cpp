// The application on a real engine: its "Actions" menu follows the data folder when other writers change it, and a
// tray that comes up after the start keeps it running when its window is closed.

#include "app/PursletApp.h"
#include "engine/Engine.h"
#include "platform/gui/TrayHost.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QtTest>

class TstAppMenus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void statementsFromOutsideEnableRefresh();
    void trayThatComesLaterKeepsTheApplication();

private:
    QTemporaryDir m_dir;
};

void TstAppMenus::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The shared engine and settings are made from these on first use: a throwaway demo folder and home.
    qputenv("PURSLET_DEMO_ROOT", m_dir.filePath(QStringLiteral("demo")).toUtf8());
    qputenv("HOME", m_dir.filePath(QStringLiteral("home")).toUtf8());
    qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("home/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("home/.local/share")).toUtf8());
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

QTEST_MAIN(TstAppMenus)
#include "tst_appmenus.moc"
