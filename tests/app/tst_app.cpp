// The "Actions" menu: titles, shortcuts, enabling and requests for each state of
// the engine.

#include "app/PursletApp.h"
#include "platform/Notifications.h"

#include <QtTest>

// Lets ActionsState be a QTest data column, so each row of actionsMenu_data can carry one state of
// the engine.
Q_DECLARE_METATYPE(ActionsState)

namespace {

// One line per entry: "-" a divider, "[x]" a disabled entry, the shortcut after a tab.
QStringList lines(const QList<ActionEntry>& entries)
{
    QStringList out;
    for (const ActionEntry& e : entries) {
        if (e.kind == ActionEntry::Kind::Divider) {
            out << QStringLiteral("-");
            continue;
        }
        QString line = (e.enabled ? QString() : QStringLiteral("[x]")) + e.title;
        if (!e.shortcut.isEmpty())
            line += QLatin1Char('\t') + e.shortcut.toString(QKeySequence::PortableText);
        out << line;
    }
    return out;
}

// Builds the expected lines of the menu: only the refresh title, the budget title and the enabling
// of "Manage Statements…" and "File Provisional Rows…" change between rows; every other entry and
// the dividers stay fixed.
QStringList menu(const QString& refresh, const QString& budget, bool statementsEnabled, bool ingestEnabled)
{
    return {QStringLiteral("New Card…\tCtrl+Shift+N"),
            QStringLiteral("-"),
            refresh + QStringLiteral("\tCtrl+R"),
            QStringLiteral("Import Statements…\tCtrl+Shift+I"),
            budget + QStringLiteral("\tCtrl+Shift+B"),
            QStringLiteral("Import a Budget from a Spreadsheet…"),
            (statementsEnabled ? QString() : QStringLiteral("[x]")) + QStringLiteral("Manage Statements…"),
            QStringLiteral("Investments…"),
            QStringLiteral("-"),
            QStringLiteral("Send to iPhone, iPad or Vision Pro…"),
            (ingestEnabled ? QString() : QStringLiteral("[x]")) + QStringLiteral("File Provisional Rows…"),
            QStringLiteral("Open Data Folder"),
            QStringLiteral("-"),
            QStringLiteral("Setup Assistant…")};
}

} // namespace

class TstApp : public QObject
{
    Q_OBJECT

private slots:
    void actionsMenu_data();
    void actionsMenu();
    void requestsPosted();
};

void TstApp::actionsMenu_data()
{
    QTest::addColumn<ActionsState>("state");
    QTest::addColumn<QStringList>("expected");
    // linked, hasStatements, busy, budgetExists
    QTest::newRow("nothing yet: refresh disabled, statements disabled")
        << ActionsState{false, false, false, false}
        << menu(QStringLiteral("[x]Refresh Now"), QStringLiteral("Type a Budget…"), false, true);
    QTest::newRow("statements only: redraw")
        << ActionsState{false, true, false, false}
        << menu(QStringLiteral("Redraw Now"), QStringLiteral("Type a Budget…"), true, true);
    // For example, {false, true, true, false}: there are statements but no link, so "Redraw Now"
    // is shown, greyed by busy; statements stay enabled and filing is greyed.
    QTest::newRow("statements only while busy")
        << ActionsState{false, true, true, false}
        << menu(QStringLiteral("[x]Redraw Now"), QStringLiteral("Type a Budget…"), true, false);
    QTest::newRow("bank link: refresh") << ActionsState{true, false, false, false}
                                        << menu(QStringLiteral("Refresh Now"), QStringLiteral("Type a Budget…"), false,
                                                true);
    QTest::newRow("bank link and statements: still refresh")
        << ActionsState{true, true, false, true}
        << menu(QStringLiteral("Refresh Now"), QStringLiteral("Edit the Budget…"), true, true);
    QTest::newRow("refresh running") << ActionsState{true, true, true, true}
                                     << menu(QStringLiteral("[x]Refresh Now"), QStringLiteral("Edit the Budget…"), true,
                                             false);
}

void TstApp::actionsMenu()
{
    QFETCH(ActionsState, state);
    QFETCH(QStringList, expected);
    QCOMPARE(lines(PursletApp::actionsMenu(state)), expected);
}

void TstApp::requestsPosted()
{
    // Which kind of request each entry makes is expected to be the same in every state, so the
    // default state is enough here.
    const QList<ActionEntry> entries = PursletApp::actionsMenu({});
    QStringList posted;
    QList<ActionEntry::Act> acts;
    for (const ActionEntry& e : entries) {
        // Dividers are skipped, so the indexes below count only real entries: 0 is New Card, 1
        // Refresh, 9 Open Data Folder and 10 Setup Assistant.
        if (e.kind == ActionEntry::Kind::Divider)
            continue;
        acts << e.act;
        if (e.act == ActionEntry::Act::Post)
            posted << e.notice;
    }
    // Every entry except Refresh and Open Data Folder posts a notice, in menu order; the budget
    // entry posts EditBudget.
    QCOMPARE(posted,
             (QStringList{Notice::NewCard, Notice::Import, Notice::EditBudget, Notice::ImportBudget, Notice::Statements,
                          Notice::Investments, Notice::SendToDevice, Notice::Ingest, Notice::FirstRun}));
    QCOMPARE(acts.at(1), ActionEntry::Act::Refresh);
    QCOMPARE(acts.at(9), ActionEntry::Act::OpenDataFolder);
}

// The menu is checked as plain data, so a core application is enough and no widget is made.
QTEST_GUILESS_MAIN(TstApp)
#include "tst_app.moc"
