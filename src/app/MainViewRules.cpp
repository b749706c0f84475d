/*
 * Decides, from plain values, what the main window shows: the toolbar's state and help text, the
 * budget menu title, the dry-run result of filing provisional rows and its alert, demo import
 * files, the starting tab, the first-run sheet, and whether an error text names a file. The
 * functions hold no state, so each can be tested alone. The preview built by ingestPreviewFrom is
 * what ingestAlert turns into a title, message and buttons.
 */
#include "app/MainViewRules.h"

#include "engine/ToolReplies.h"

#include <QRegularExpression>

namespace MainViewRules {

Toolbar toolbar(bool busy, bool linked, bool hasStatements, bool hideNumbersDefault, bool revealed)
{
    Toolbar t;
    t.busyShown = busy;
    // The reveal button appears only when numbers are hidden by default, and pageHide is true only
    // then while not revealed: default on and revealed false gives pageHide true.
    t.revealShown = hideNumbersDefault;
    if (revealed) {
        t.revealTitle = QStringLiteral("Hide numbers");
        t.revealSymbol = QStringLiteral("eye.slash");
        t.revealHelp = QStringLiteral("Hide the numbers again");
    } else {
        t.revealTitle = QStringLiteral("Show numbers");
        t.revealSymbol = QStringLiteral("eye");
        t.revealHelp = QStringLiteral("Show the numbers (hidden by default — change in Settings)");
    }
    // Refresh needs something to redraw from, a linked bank or imported statements, and is off
    // while busy.
    t.refreshEnabled = !busy && (linked || hasStatements);
    if (linked)
        t.refreshHelp = QStringLiteral("Pull from SimpleFIN and redraw (Ctrl+R)");
    else if (hasStatements)
        t.refreshHelp = QStringLiteral("Redraw from your statements (Ctrl+R)");
    else
        t.refreshHelp = QStringLiteral("Link your bank or import a statement under Setup first");
    t.pageHide = hideNumbersDefault && !revealed;
    return t;
}

QString budgetMenuTitle(bool budgetExists)
{
    return budgetExists ? QStringLiteral("Edit the budget…") : QStringLiteral("Type a budget…");
}

IngestPreview ingestPreviewFrom(int status, const QString& output)
{
    IngestPreview p;
    p.id = QUuid::createUuid();
    const QString text = output.trimmed();
    // The row count is read from the untrimmed output, while the shown text is trimmed, with empty
    // output replaced by an empty-inbox message.
    const int rows = ToolReplies::ingestRowCount(output);
    p.text = text.isEmpty() ? QStringLiteral("The feed inbox is empty.") : text;
    p.rows = rows;
    // Any non-zero exit status counts as failure, which ingestAlert checks before the row count.
    p.failed = status != 0;
    return p;
}

IngestAlert ingestAlert(const IngestPreview& preview)
{
    IngestAlert a;
    if (preview.failed) {
        a.title = QStringLiteral("Could not check the provisional rows");
        a.message = preview.text;
        a.buttons = {QStringLiteral("OK")};
    } else if (preview.rows >= 1) {
        // With 3 rows the title reads "File 3 provisional row(s)?"; offersFiling is set only in
        // this branch.
        a.title = QStringLiteral("File ") + QString::number(preview.rows) + QStringLiteral(" provisional row(s)?");
        a.message = preview.text
                    + QStringLiteral("\n\nThey move from the feed inbox into ledger/transactions.csv for good, "
                                     "and stop showing as PROVISIONAL. Pending rows stay in the inbox.");
        a.buttons = {QStringLiteral("File Them"), QStringLiteral("Cancel")};
        a.offersFiling = true;
    } else {
        a.title = QStringLiteral("Nothing to file");
        a.message = preview.text;
        a.buttons = {QStringLiteral("OK")};
    }
    return a;
}

QList<QUrl> demoImportFiles(bool demoMode, const QProcessEnvironment& env)
{
    QList<QUrl> files;
    // Empty unless in demo mode with the variable set; paths split on colons with empty pieces
    // dropped, so "a.csv::b.csv" gives two file URLs.
    if (!demoMode || !env.contains(QStringLiteral("PURSLET_DEMO_IMPORT")))
        return files;
    const QStringList paths =
        env.value(QStringLiteral("PURSLET_DEMO_IMPORT")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& path : paths)
        files.append(QUrl::fromLocalFile(path));
    return files;
}

bool startsOnSetup(bool linked, bool hasStatements)
{
    return !linked && !hasStatements;
}

bool opensFirstRun(bool firstRunDone, bool linked, bool hasStatements)
{
    // Same test as startsOnSetup, plus the first-run flag not yet set.
    return !firstRunDone && !linked && !hasStatements;
}

bool errorNamesFile(const QString& error, const QString& fileName)
{
    // The name may not follow a word character or dot, nor be followed by dots or word characters
    // that end in a word character: "x.csv" matches in "open x.csv failed" and at "x.csv." but not
    // in "ax.csv" or "x.csv.bak"; escaping keeps regex characters in the name literal.
    const QRegularExpression named(QStringLiteral("(?<![\\w.])") + QRegularExpression::escape(fileName)
                                   + QStringLiteral("(?![\\w.]*\\w)"));
    return named.match(error).hasMatch();
}

} // namespace MainViewRules
