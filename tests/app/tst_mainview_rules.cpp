/*
 * Data-driven Qt tests for the MainViewRules free functions, which turn plain inputs into what the
 * main window shows: the refresh button's state and help, the alert after an ingest preview, the
 * files demo mode imports, and whether the window starts on Setup or opens the first-run wizard.
 * Each test slot has a matching _data slot whose rows it reads with QFETCH, so every row is one
 * independent case. The ingest test chains ingestPreviewFrom into ingestAlert, so its rows cover
 * parsing and wording together. No window is built; the rules are checked as pure functions.
 */
#include "app/MainViewRules.h"

#include <QtTest>

using namespace MainViewRules;

class TstMainViewRules : public QObject
{
    Q_OBJECT
private slots:
    void toolbarState_data();
    void toolbarState();
    void ingest_data();
    void ingest();
    void demoImport_data();
    void demoImport();
    void appearance_data();
    void appearance();
};

void TstMainViewRules::toolbarState_data()
{
    QTest::addColumn<bool>("busy");
    QTest::addColumn<bool>("linked");
    QTest::addColumn<bool>("statements");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("help");
    // Help is chosen by link first, then statements, then neither; busy never changes which of the
    // three texts appears, only whether the button is enabled.
    const QString pull = QStringLiteral("Pull from SimpleFIN and redraw (Ctrl+R)");
    const QString redraw = QStringLiteral("Redraw from your statements (Ctrl+R)");
    const QString first = QStringLiteral("Link your bank or import a statement under Setup first");
    QTest::newRow("idle, linked") << false << true << false << true << pull;
    QTest::newRow("idle, statements only") << false << false << true << true << redraw;
    // Having both a link and statements gives the linked wording, so linked takes precedence over
    // statements.
    QTest::newRow("idle, link and statements reads as linked") << false << true << true << true << pull;
    QTest::newRow("idle, nothing to refresh from") << false << false << false << false << first;
    // Busy disables refresh in every case, yet the help keeps describing what a refresh would do.
    QTest::newRow("busy, linked: disabled but help follows the link") << true << true << false << false << pull;
    QTest::newRow("busy, statements only") << true << false << true << false << redraw;
    QTest::newRow("busy, nothing") << true << false << false << false << first;
}

void TstMainViewRules::toolbarState()
{
    QFETCH(bool, busy);
    QFETCH(bool, linked);
    QFETCH(bool, statements);
    QFETCH(bool, enabled);
    QFETCH(QString, help);
    // The fourth and fifth arguments stay true and false in every row, so this table checks the
    // three varied inputs only under that pairing.
    const Toolbar t = toolbar(busy, linked, statements, true, false);
    QCOMPARE(t.refreshEnabled, enabled);
    QCOMPARE(t.refreshHelp, help);
    // The busy indicator follows busy alone, whatever the link and statements are.
    QCOMPARE(t.busyShown, busy);
}

void TstMainViewRules::ingest_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("buttons");

    // The tail is appended to the message only when filing is offered; the "Nothing to file" rows
    // show the output without it.
    const QString tail =
        QStringLiteral("\n\nThey move from the feed inbox into ledger/transactions.csv for good, and stop showing as "
                       "PROVISIONAL. Pending rows stay in the inbox.");
    const QStringList ok{"OK"};
    // The trailing line feed is trimmed first, so the last line is the one with the count; the
    // title takes the count 3, and the message keeps the whole trimmed output plus the tail.
    QTest::newRow("three rows offer filing")
        << 0 << "checking inbox\n\n3 rows would be added to the ledger\n"
        << "File 3 provisional row(s)?"
        << "checking inbox\n\n3 rows would be added to the ledger" + tail << QStringList{"File Them", "Cancel"};
    // Only the last line is read: here it is "all done", so the count on the earlier line is
    // ignored and the output is shown unchanged.
    QTest::newRow("last line without the words is nothing to file") << 0 << "3 rows would be added\nall done"
                                                                    << "Nothing to file"
                                                                    << "3 rows would be added\nall done" << ok;
    // Whitespace-only output counts as empty and is replaced by a fixed message rather than shown
    // as blank.
    QTest::newRow("empty output says the inbox is empty") << 0 << "  \n"
                                                          << "Nothing to file"
                                                          << "The feed inbox is empty." << ok;
    QTest::newRow("first word not a number is nothing to file") << 0 << "some rows would be added"
                                                                << "Nothing to file"
                                                                << "some rows would be added" << ok;
    QTest::newRow("zero rows is nothing to file") << 0 << "0 rows would be added"
                                                  << "Nothing to file"
                                                  << "0 rows would be added" << ok;
    QTest::newRow("negative count is nothing to file") << 0 << "-2 rows would be added"
                                                       << "Nothing to file"
                                                       << "-2 rows would be added" << ok;
    // A count that overflows an int does not wrap to some other number; it is treated like a
    // non-number.
    QTest::newRow("a count too large for an integer is nothing to file")
        << 0 << "99999999999999999999 rows would be added"
        << "Nothing to file"
        << "99999999999999999999 rows would be added" << ok;
    // Leading blanks go from the message as well as from the count, while the blanks between the
    // number and "rows" are kept.
    QTest::newRow("leading blanks on the last line are skipped")
        << 0 << "   12   rows would be added"
        << "File 12 provisional row(s)?"
        << "12   rows would be added" + tail << QStringList{"File Them", "Cancel"};
    // Only line feeds end the tool's lines; other break characters are part of the line.
    QTest::newRow("a carriage return does not start the last line") << 0 << "checking\r4 rows would be added"
                                                                    << "Nothing to file"
                                                                    << "checking\r4 rows would be added" << ok;
    // U+2028 is not a line end here, so the whole text is one last line beginning with 2, and
    // filing is offered.
    QTest::newRow("a line separator does not start the last line")
        << 0 << QStringLiteral("2 rows would be added\u2028see the log") << "File 2 provisional row(s)?"
        << QStringLiteral("2 rows would be added\u2028see the log") + tail << QStringList{"File Them", "Cancel"};
    // A nonzero status wins over the text: even output whose last line would offer filing gets the
    // failure title and just the output.
    QTest::newRow("failure shows the output") << 2 << "Traceback: boom\n5 rows would be added"
                                              << "Could not check the provisional rows"
                                              << "Traceback: boom\n5 rows would be added" << ok;
    // A null output under failure still falls back to the empty-inbox message, but keeps the
    // failure title.
    QTest::newRow("failure without output") << 1 << QString() << "Could not check the provisional rows"
                                            << "The feed inbox is empty." << ok;
}

void TstMainViewRules::ingest()
{
    QFETCH(int, status);
    QFETCH(QString, output);
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(QStringList, buttons);
    const IngestAlert a = ingestAlert(ingestPreviewFrom(status, output));
    QCOMPARE(a.title, title);
    QCOMPARE(a.message, message);
    QCOMPARE(a.buttons, buttons);
    // Every row has at least one button, so first() is defined; offersFiling must agree with the
    // buttons instead of being checked on its own.
    QCOMPARE(a.offersFiling, buttons.first() == QLatin1String("File Them"));
}

void TstMainViewRules::demoImport_data()
{
    QTest::addColumn<bool>("demo");
    QTest::addColumn<QString>("value"); // "<unset>" for no variable
    QTest::addColumn<QStringList>("paths");
    // The value is split on colons with empty pieces dropped, so "::" yields two paths and ":::"
    // yields none.
    QTest::newRow("two paths with a doubled colon")
        << true << "/a/one.csv::/b/two.ofx" << QStringList{"/a/one.csv", "/b/two.ofx"};
    QTest::newRow("empty value opens nothing") << true << "" << QStringList();
    QTest::newRow("only colons open nothing") << true << ":::" << QStringList();
    QTest::newRow("unset opens nothing") << true << "<unset>" << QStringList();
    // With demo off the result is empty even though the variable is set.
    QTest::newRow("outside demo mode the variable is not read") << false << "/a/one.csv" << QStringList();
    // No existence check is made; the path is passed on as given.
    QTest::newRow("missing files still go to the sheet")
        << true << "/no/such/file.csv" << QStringList{"/no/such/file.csv"};
}

void TstMainViewRules::demoImport()
{
    QFETCH(bool, demo);
    QFETCH(QString, value);
    QFETCH(QStringList, paths);
    // A fresh, empty environment rather than the system one, so a variable set on the test machine
    // cannot leak into a row.
    QProcessEnvironment env;
    // The "<unset>" marker leaves the variable absent, which is a different case from the empty
    // string in the row before it.
    if (value != QLatin1String("<unset>"))
        env.insert("PURSLET_DEMO_IMPORT", value);
    QStringList got;
    for (const QUrl& url : demoImportFiles(demo, env)) {
        // Each result must be a local-file URL, so toLocalFile gives back the path that was put
        // in.
        QVERIFY(url.isLocalFile());
        got << url.toLocalFile();
    }
    QCOMPARE(got, paths);
}

void TstMainViewRules::appearance_data()
{
    QTest::addColumn<bool>("linked");
    QTest::addColumn<bool>("statements");
    QTest::addColumn<bool>("firstRunDone");
    QTest::addColumn<bool>("setup");
    QTest::addColumn<bool>("wizard");
    // With nothing linked or imported the window starts on Setup, and the wizard opens only while
    // the first run is not yet done.
    QTest::newRow("first start with nothing") << false << false << false << true << true;
    QTest::newRow("later start with nothing") << false << false << true << true << false;
    // Once a link or statements exist, neither Setup nor the wizard opens, even before the first
    // run is marked done.
    QTest::newRow("linked") << true << false << false << false << false;
    QTest::newRow("statements") << false << true << false << false << false;
}

void TstMainViewRules::appearance()
{
    QFETCH(bool, linked);
    QFETCH(bool, statements);
    QFETCH(bool, firstRunDone);
    QFETCH(bool, setup);
    QFETCH(bool, wizard);
    QCOMPARE(startsOnSetup(linked, statements), setup);
    QCOMPARE(opensFirstRun(firstRunDone, linked, statements), wizard);
}

QTEST_GUILESS_MAIN(TstMainViewRules)
#include "tst_mainview_rules.moc"
