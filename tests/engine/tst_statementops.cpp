// Statement import (with its temporary PDF text), removal and listing, and the
// categorization and budget operations, against fake tools.

#include "platform/Notifications.h"

#include "support/EngineFixture.h"
#include "support/TestPdf.h"

#include "platform/Files.h"

#include <QThread>

#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// QtTest runs init before each test function and cleanup after it, so every test starts with a
// fresh fixture: root folder, fake tools and engine.
class TstStatementOps : public QObject, private EngineFixture
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(setUpFixture()); }
    void cleanup() { tearDownFixture(); }

    // --- Statements -----------------------------------------------------------------------------------------------

    void importArguments_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("flags");        // 1 flip, 2 force, 4 dry run
        QTest::addColumn<QStringList>("tail"); // the arguments after the path
        QTest::addColumn<bool>("pdf");

        // Together the rows fix the order after the path: --json, --account with the trimmed name,
        // --card or --bank, then --flip, --force and --dry-run, and for a PDF --pdf-text with the
        // text file's path last.
        QTest::newRow("plain CSV") << "s.csv"
                                   << ""
                                   << "" << 0 << QStringList{"--json"} << false;
        QTest::newRow("account trimmed of blanks and tabs")
            << "s.csv"
            << " \tChecking  "
            << "" << 0 << QStringList{"--json", "--account", "Checking"} << false;
        // A name that trims to nothing gives no --account at all.
        QTest::newRow("account of blanks only is left out") << "s.csv"
                                                            << "   "
                                                            << "" << 0 << QStringList{"--json"} << false;
        // Only lower-case card and bank give a flag; any other kind is left out.
        QTest::newRow("kind Card with a capital is no kind") << "s.csv"
                                                             << ""
                                                             << "Card" << 0 << QStringList{"--json"} << false;
        QTest::newRow("bank kind") << "s.csv"
                                   << ""
                                   << "bank" << 0 << QStringList{"--json", "--bank"} << false;
        QTest::newRow("every flag for a CSV")
            << "s.csv"
            << "Visa"
            << "card" << 7 << QStringList{"--json", "--account", "Visa", "--card", "--flip", "--force", "--dry-run"}
            << false;
        QTest::newRow("every flag for a PDF, the text file last")
            << "s.pdf"
            << "Visa"
            << "card" << 7
            << QStringList{"--json", "--account", "Visa", "--card", "--flip", "--force", "--dry-run", "--pdf-text"}
            << true;
        // The extension is matched whatever its case.
        QTest::newRow("upper-case extension goes the PDF way")
            << "S.PDF"
            << ""
            << "" << 4 << QStringList{"--json", "--dry-run", "--pdf-text"} << true;
        // Every row writes the same PDF bytes, so the name alone decides which way a file goes.
        QTest::newRow("a PDF named .txt does not") << "pdf-inside.txt"
                                                   << ""
                                                   << "" << 0 << QStringList{"--json"} << false;
    }

    void importArguments()
    {
        QFETCH(QString, file);
        QFETCH(QString, account);
        QFETCH(QString, kind);
        QFETCH(int, flags);
        QFETCH(QStringList, tail);
        QFETCH(bool, pdf);

        QVERIFY(makeEngine(false));
        // One page with two pieces of text, written under the row's name whatever its extension.
        const QByteArray statement = makeTestPdf({{{72, 650, 10, "01/02"}, {200, 650, 10, "COFFEE"}}});
        QVERIFY(writeTestFile(m_root->filePath(file), statement));
        // The fake's reply names the row's file, which the result is checked against.
        m_tav->set("import_statements.py",
                   {"{\"results\": [{\"file\": \"" + file + "\", \"ok\": true, \"rows\": 1}]}\n", 0});

        // A relative path reaches the tool as an absolute one.
        const QString before = QDir::currentPath();
        // The working folder becomes the root so the bare name resolves there; it is set back
        // before any check, since a failing check returns at once and would leave it changed for
        // the tests after.
        QDir::setCurrent(m_root->path());
        // The bits of flags are handed out in order as flip, force and dry run.
        const auto [result, output] = m_engine->importStatement(file, account, kind, flags & 1, flags & 2, flags & 4);
        QDir::setCurrent(before);

        QVERIFY(result);
        QCOMPARE(result->file, file);
        QVERIFY(output.startsWith("{\"results\""));
        const FakeCall call = m_tav->calls().first();
        // The path reaches the tool made absolute against the working folder at the time of the
        // call.
        QCOMPARE(call.args.first(), QDir(m_root->path()).absoluteFilePath(file));
        if (!pdf) {
            QCOMPARE(call.args.mid(1), tail);
            QCOMPARE(call.pdfTextMode, -1);
            return;
        }
        QCOMPARE(call.args.mid(1, tail.size()), tail);
        // Two more than the tail: the path before it and the text file after it.
        QCOMPARE(call.args.size(), tail.size() + 2);
        const QString textPath = call.args.last();
        // Named as every temporary file is, so that clearing up knows it; locked while the tool reads it.
        QString target;
        QVERIFY2(isPrivateTempName(QFileInfo(textPath).fileName(), &target), qPrintable(textPath));
        QCOMPARE(target, QStringLiteral("pdftext"));
        // The text file sits in the ledger folder of the data folder.
        QCOMPARE(QFileInfo(textPath).absolutePath(), dataPath("ledger"));
        QCOMPARE(call.pdfTextMode, 0600);
        QVERIFY(call.pdfTextHeld);
        // It holds what Engine::pdfText reads from the same PDF.
        QCOMPARE(call.pdfText, *Engine::pdfText(m_root->filePath(file)));
        // Gone again once the import has returned.
        QVERIFY(!QFileInfo::exists(textPath));
    }

    void pdfTextFileRemovedWhateverHappens_data()
    {
        QTest::addColumn<FakeBehaviour>("tool");
        QTest::newRow("the tool succeeds") << FakeBehaviour{"{\"results\": []}", 0};
        QTest::newRow("the tool fails") << FakeBehaviour{"Traceback: boom\n", 1};
        QTest::newRow("the tool is killed") << FakeBehaviour{"half", -15};
    }

    void pdfTextFileRemovedWhateverHappens()
    {
        QFETCH(FakeBehaviour, tool);
        QVERIFY(makeEngine(false));
        QVERIFY(writeTestFile(m_root->filePath("s.pdf"), makeTestPdf({{{72, 650, 10, "HELLO"}}})));
        m_tav->set("import_statements.py", tool);
        const auto [result, output] = m_engine->importStatement(m_root->filePath("s.pdf"), {}, {}, false, false, false);
        // No row gives a result: two fail, and an empty results list has no entry to give.
        QVERIFY(!result);
        // The tool's own output leads what comes back.
        QVERIFY(output.startsWith(tool.output));
        QCOMPARE(m_tav->calls().first().pdfText.contains("HELLO"), true);
        // The ledger folder is left empty, hidden files included: the text file went in every
        // case.
        QCOMPARE(QDir(dataPath("ledger")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{});
    }

    // The application killed in the middle of an import leaves the statement's text; the next start clears it, and
    // nothing of the person's beside it.
    void pdfTextOfAKilledImportGoesAtTheNextStart()
    {
        QVERIFY(makeEngine(false));
        QVERIFY(writeTestFile(m_root->filePath("s.pdf"), makeTestPdf({{{72, 650, 10, "SECRET"}}})));
        QVERIFY(QDir().mkpath(dataPath("ledger")));
        // The person's file, dotted and ending in .tmp, in the same folder as the statement's
        // text.
        QVERIFY(writeTestFile(dataPath("ledger/.notes.2025-drafts.tmp"), "the person's"));
        m_tav->set("import_statements.py", {"{\"results\": []}", 0, 3});
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // The child starts the import and is killed during it; the parent never enters this
            // branch.
            m_engine->importStatement(m_root->filePath("s.pdf"), {}, {}, false, false, false);
            ::_exit(0);
        }
        const auto statementText = [this] {
            // Hidden files in the ledger whose names hold pdftext: the statement's text file.
            return QDir(dataPath("ledger")).entryList({".*"}, QDir::Files | QDir::Hidden).filter("pdftext");
        };
        // Waits up to 20 seconds for the text file to appear, so the kill lands while the import
        // is under way.
        QTRY_VERIFY_WITH_TIMEOUT(!statementText().isEmpty(), 20000);
        ::kill(child, SIGKILL);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        // SIGKILL gives the child no chance to clean up, so its text file stays.
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(statementText().size(), 1);
        // The old engine goes before the next start over the same folders.
        m_engine.reset();
        QVERIFY(makeEngine(false));
        // The new start removed the statement's text, and only that.
        QCOMPARE(statementText(), QStringList());
        QVERIFY(QFileInfo::exists(dataPath("ledger/.notes.2025-drafts.tmp")));
    }

    void unreadablePdfRunsNothing()
    {
        QVERIFY(makeEngine(false));
        // CSV text under a .pdf name.
        QVERIFY(writeTestFile(m_root->filePath("bad.pdf"), "Date,Amount\n"));
        const auto [result, output] =
            m_engine->importStatement(m_root->filePath("bad.pdf"), "Visa", "card", false, false, false);
        QVERIFY(!result);
        // The message names the file without its folder, and no tool runs.
        QCOMPARE(output, QString("Could not open bad.pdf as a PDF."));
        QCOMPARE(m_tav->calls().size(), 0);
    }

    void importRefreshesStatementsFlagUnlessDryRun()
    {
        QVERIFY(makeEngine(false));
        QVERIFY(writeTestFile(m_root->filePath("s.csv"), "Date,Amount\n"));
        // The tool files the statement, then fails; its reply still counts.
        m_tav->set("import_statements.py",
                   {"{\"results\": [{\"file\": \"s.csv\", \"ok\": false, \"error\": \"balance mismatch\"}]}\n",
                    1,
                    0,
                    {{"ledger/statements.csv", "id,account\n1,Visa\n"}}});

        // A dry run against the same fake, which writes the ledger here as well.
        auto [preview, previewOutput] =
            m_engine->importStatement(m_root->filePath("s.csv"), {}, {}, false, false, true);
        QVERIFY(preview);
        // The ledger is there already, yet the flag stays off: a dry run does not look at it
        // again.
        QVERIFY(!m_engine->hasStatements());

        auto [imported, importOutput] =
            m_engine->importStatement(m_root->filePath("s.csv"), {}, {}, false, false, false);
        QVERIFY(imported);
        // The tool exited with 1, yet its result comes back carrying the error it reported.
        QCOMPARE(imported->error, std::optional<QString>("balance mismatch"));
        // The real import looked at the ledger again and found it.
        QVERIFY(m_engine->hasStatements());
    }

    void removeStatement()
    {
        QVERIFY(makeEngine(false));
        QDir(m_root->path()).mkpath("data/ledger");
        QVERIFY(writeTestFile(dataPath("ledger/statements.csv"), "id,account\n"));
        m_engine->refreshStatements();
        QVERIFY(m_engine->hasStatements());
        m_tav->set("import_statements.py", {"removed\n", 0});
        // The ledger goes before the removal, so the flag can only turn off if the removal looks
        // at it again.
        QFile::remove(dataPath("ledger/statements.csv"));
        const Engine::Result r = m_engine->removeStatement("st-7");
        // The result is the exit status with the tool's output exactly as printed.
        QCOMPARE(r, (Engine::Result{0, "removed\n"}));
        QCOMPARE(m_tav->calls().first().args, (QStringList{"--remove", "st-7"}));
        QVERIFY(!m_engine->hasStatements());
    }

    void statementRecords()
    {
        QVERIFY(makeEngine(false));
        m_tav->set("import_statements.py", {"[{\"id\": \"1\", \"file\": \"a.csv\", \"rows\": \"12\"}]\n", 0});
        const auto records = m_engine->statementRecords();
        QCOMPARE(records.size(), 1);
        // Values come back as text.
        QCOMPARE(records.first().value("rows"), QString("12"));
        QCOMPARE(m_tav->calls().first().args, (QStringList{"--list", "--json"}));
        m_tav->set("import_statements.py", {"[{\"id\": \"1\", \"rows\": 12}]\n", 0});
        // One value that is not text empties the whole list.
        QVERIFY(m_engine->statementRecords().isEmpty());
    }

    // --- Categories and the budget ------------------------------------------------------------------------------

    void payeeKey_data()
    {
        QTest::addColumn<FakeBehaviour>("tool");
        QTest::addColumn<QString>("payee");
        QTest::addColumn<QString>("key");
        // The key is read from the reply's JSON after a line of progress.
        QTest::newRow("progress line then the key")
            << FakeBehaviour{"thinking\n{\"key\": \"blue bottle\"}\n", 0} << "BLUE BOTTLE #12"
            << "blue bottle";
        QTest::newRow("an empty key is returned as it is") << FakeBehaviour{"{\"key\": \"\"}", 0} << "X"
                                                           << "";
        // A failing tool's reply is not used even with a key in it: the payee is lower-cased
        // instead.
        QTest::newRow("a failing tool gives the payee lower-cased")
            << FakeBehaviour{"{\"key\": \"blue bottle\"}", 1} << "BLUE Bottle"
            << "blue bottle";
        // Lower-casing covers accented capitals.
        QTest::newRow("accented capitals are lowered") << FakeBehaviour{"", 1} << "ÉCOLE CAFÉ"
                                                       << "école café";
        // A reply without a key also falls back to the lower-cased payee.
        QTest::newRow("a reply without key") << FakeBehaviour{"{\"keys\": \"x\"}", 0} << "ABC"
                                             << "abc";
    }

    void payeeKey()
    {
        QFETCH(FakeBehaviour, tool);
        QFETCH(QString, payee);
        QFETCH(QString, key);
        QVERIFY(makeEngine(false));
        m_tav->set("categorize_cli.py", tool);
        QCOMPARE(m_engine->payeeKey(payee), key);
        // The payee reaches the tool as it was given, capitals and all.
        QCOMPARE(m_tav->calls().first().args, (QStringList{"key", payee}));
    }

    void categorizeAndLists()
    {
        QVERIFY(makeEngine(false));
        m_tav->set("categorize_cli.py", {"saved\n", 0});
        QCOMPARE(m_engine->categorize(" Blue Bottle ", "Coffee "), (Engine::Result{0, "saved\n"}));
        // Unlike the import's account, these are passed with their blanks kept.
        QCOMPARE(m_tav->calls().last().args, (QStringList{"set", " Blue Bottle ", "Coffee "}));

        m_tav->set("categorize_cli.py", {"[{\"match\": \"COSTCO\", \"category\": \"Groceries\"}]", 0});
        QCOMPARE(m_engine->rules(), (QList<Engine::Rule>{{"COSTCO", "Groceries"}}));
        QCOMPARE(m_tav->calls().last().args, (QStringList{"rules", "--json"}));
        m_tav->set("categorize_cli.py", {"[{\"match\": \"COSTCO\", \"category\": 5}]", 0});
        // One category that is not text gives no rules at all.
        QVERIFY(m_engine->rules().isEmpty());

        m_tav->set("categorize_cli.py", {"[\"Groceries\", \"Dining out\"]", 0});
        QCOMPARE(m_engine->categoryChoices(), (QStringList{"Groceries", "Dining out"}));
        QCOMPARE(m_tav->calls().last().args, (QStringList{"categories", "--json"}));
        m_tav->set("categorize_cli.py", {"[\"Groceries\"]", 1});
        // A failing tool gives no choices, even with a list in its reply.
        QVERIFY(m_engine->categoryChoices().isEmpty());
    }

    void budgetArguments()
    {
        QVERIFY(makeEngine(false));
        m_tav->set("budget_cli.py", {"{\"categories\": [\"Groceries\"], \"saving\": false, \"kind\": null}", 0});
        auto guess = m_engine->guessBudgetLine("Food", {}, false);
        QVERIFY(guess);
        // A null kind reads as none.
        QVERIFY(!guess->kind);
        QCOMPARE(m_tav->calls().last().args, (QStringList{"guess", "Food", ""}));
        m_engine->guessBudgetLine("Food", {"Groceries", "Dining out"}, true);
        // Categories go joined by | as one argument, an empty one when there are none, and
        // --income follows for income.
        QCOMPARE(m_tav->calls().last().args, (QStringList{"guess", "Food", "Groceries|Dining out", "--income"}));
        m_tav->set("budget_cli.py", {"{\"categories\": [\"Groceries\"]}", 0});
        // A reply without saving and kind gives no guess.
        QVERIFY(!m_engine->guessBudgetLine("Food", {}, false));

        m_tav->set("budget_cli.py", {"added\n", 0});
        QCOMPARE(m_engine->budgetAdd("Food", "Groceries", QString("")), (Engine::Result{0, "added\n"}));
        // An empty string given is passed on as an empty argument; left out, nothing is passed in
        // its place.
        QCOMPARE(m_tav->calls().last().args, (QStringList{"add", "Food", "Groceries", ""}));
        m_engine->budgetAdd("Food", "Groceries");
        QCOMPARE(m_tav->calls().last().args, (QStringList{"add", "Food", "Groceries"}));
    }
};

QTEST_GUILESS_MAIN(TstStatementOps)
#include "tst_statementops.moc"
