// The application's "Actions" menu on a real engine: it follows the data folder when other writers change it.

#include "app/PursletApp.h"
#include "engine/Engine.h"

#include <QAction>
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

QTEST_MAIN(TstAppMenus)
#include "tst_appmenus.moc"
