/*
 * Checks the engine's readers of tool output and ledger files: CSV cell splitting, the
 * new-accounts report, account names gathered from ledger CSVs, link status built from config and
 * inbox files, and the decoding of import results and JSON records. Each reader is a free function
 * or a static, so most slots feed it a literal and compare. accountNames and linkStatusFiles build
 * a temporary directory tree instead. They rewrite files between calls, so the order of the steps
 * inside those slots matters.
 */
#include "engine/CategoryRecords.h"
#include "engine/ImportResult.h"
#include "engine/LedgerText.h"
#include "engine/LinkStatus.h"
#include "engine/Engine.h"
#include "platform/Json.h"

#include "support/TestPdf.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace engine;

using StringMap = QMap<QString, QString>;

class TstRecords : public QObject
{
    Q_OBJECT

private slots:
    void csvCellsTable_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("cells");
        // Quotes group text across commas and are dropped from the cell.
        QTest::newRow("quoted middle cell keeps its comma") << "a,\"b,c\",d" << QStringList{"a", "b,c", "d"};
        QTest::newRow("doubled quote inside quotes is one quote")
            << "\"say \"\"hi\"\"\",x" << QStringList{"say \"hi\"", "x"};
        // Quoting can start mid-cell. The quoted part joins the text around it, so "x\"y,z\"w"
        // gives one cell, xy,zw.
        QTest::newRow("quote opening mid-cell quotes up to the next lone quote") << "x\"y,z\"w" << QStringList{"xy,zw"};
        QTest::newRow("empty line is one empty cell") << "" << QStringList{""};
        QTest::newRow("trailing comma gives an empty last cell") << "a,b," << QStringList{"a", "b", ""};
        // Only a final carriage return is shown here. It is removed from the last cell.
        QTest::newRow("carriage return changes nothing") << "a,b\r" << QStringList{"a", "b"};
        QTest::newRow("cells are not trimmed") << " a , b " << QStringList{" a ", " b "};
        QTest::newRow("unclosed quote runs to the end") << "a,\"b,c" << QStringList{"a", "b,c"};
        QTest::newRow("quote standing last closes quoting") << "\"a\"" << QStringList{"a"};
        // A combining accent stays on its letter, and no Unicode normalization happens.
        QTest::newRow("accented letters stay whole")
            << QString::fromUtf8("Cafe\u0301,Cr\u00e8me")
            << QStringList{QString::fromUtf8("Cafe\u0301"), QString::fromUtf8("Cr\u00e8me")};
    }

    void csvCellsTable()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, cells);
        QCOMPARE(csvCells(line), cells);
    }

    void newAccountsTable_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<StringMap>("accounts");
        // Only the first line-spanning object after the marker counts. Lines before it and text
        // after it are ignored.
        QTest::newRow("marker then an object of two names")
            << "pulled 3 accounts\nNEW ACCOUNTS FOUND\n{\"ACT-1\": \"Chase Checking\", \"ACT-2\": \"Visa\"}\nname "
               "them\n"
            << StringMap{{"ACT-1", "Chase Checking"}, {"ACT-2", "Visa"}};
        QTest::newRow("no marker") << "{\"ACT-1\": \"x\"}" << StringMap{};
        // Braces must come after the marker. An object that appears only before it is ignored.
        QTest::newRow("braces only before the marker") << "{\"ACT-1\": \"x\"}\nNEW ACCOUNTS FOUND\n" << StringMap{};
        QTest::newRow("closing brace before the first opening one")
            << "NEW ACCOUNTS FOUND } then {\"a\": \"b\"" << StringMap{};
        // Every value must be a string in a single flat object. The rows below each break one of
        // these conditions and give an empty map instead of a partial one.
        QTest::newRow("nested object value") << "NEW ACCOUNTS FOUND {\"a\": {\"b\": \"c\"}}" << StringMap{};
        QTest::newRow("number value") << "NEW ACCOUNTS FOUND {\"a\": 1}" << StringMap{};
        QTest::newRow("two objects after the marker")
            << "NEW ACCOUNTS FOUND {\"a\": \"b\"} and {\"c\": \"d\"}" << StringMap{};
        // The marker must match case exactly.
        QTest::newRow("marker in lower case") << "new accounts found {\"a\": \"b\"}" << StringMap{};
        QTest::newRow("list value") << "NEW ACCOUNTS FOUND {\"a\": [\"b\"]}" << StringMap{};
        QTest::newRow("empty object") << "NEW ACCOUNTS FOUND {}" << StringMap{};
    }

    void newAccountsTable()
    {
        QFETCH(QString, output);
        QFETCH(StringMap, accounts);
        QCOMPARE(Engine::newAccounts(output), accounts);
    }

    void accountNames()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("ledger"));
        const QString ledger = dir.filePath("ledger");

        // Nothing on disk: only the linked names that are not empty.
        QCOMPARE(knownAccounts(dir.path(), {"Checking", ""}), QStringList{"Checking"});
        QCOMPARE(accountsWithoutBalance(dir.path()), QStringList{});

        // Rows with no account cell or too few cells are skipped. The quoted "e,f.csv" keeps the
        // columns aligned, so savings is still read as the account.
        QVERIFY(writeTestFile(ledger + "/statements.csv",
                              "id,file,account,kind\r\n1,a.csv,Visa,card\r\n2,b.csv,Checking,bank\r\n"
                              "3,c.csv,,bank\r\n4,d.csv\r\n5,\"e,f.csv\",savings,bank\r\n"));
        // No balances file: every statement account lacks a balance.
        QCOMPARE(accountsWithoutBalance(dir.path()), (QStringList{"Checking", "Visa", "savings"}));

        QVERIFY(writeTestFile(ledger + "/balances.csv", "date,account,balance\n2026-01-01,Checking,10\n"));
        // Checking has a balance row, so it leaves the list.
        QCOMPARE(accountsWithoutBalance(dir.path()), (QStringList{"Visa", "savings"}));
        // The linked names are merged with the statement and balance accounts, sorted and made
        // unique, so Checking appears once.
        QCOMPARE(knownAccounts(dir.path(), {"Amex", "Checking"}), (QStringList{"Amex", "Checking", "Visa", "savings"}));

        // The header is split plainly and must say exactly "account".
        QVERIFY(writeTestFile(ledger + "/balances.csv", "date,Account,balance\n2026-01-01,Checking,10\n"));
        // Matching is case-sensitive, so "Account" gives no names.
        QCOMPARE(knownAccountsIn(ledger + "/balances.csv"), QStringList{});
        QVERIFY(writeTestFile(ledger + "/balances.csv", "date,\"account\",balance\n2026-01-01,Checking,10\n"));
        // The header is not unquoted, so "\"account\"" does not match either.
        QCOMPARE(knownAccountsIn(ledger + "/balances.csv"), QStringList{});

        // Not UTF-8: no names.
        QVERIFY(writeTestFile(ledger + "/balances.csv", "account\nCaf\xe9\n"));
        // One invalid byte drops the whole file, not just its row.
        QCOMPARE(knownAccountsIn(ledger + "/balances.csv"), QStringList{});

        // Duplicates go, canonically equal spellings count once, capitals sort first.
        QVERIFY(writeTestFile(ledger + "/balances.csv", "account\nzeta\nAlpha\nzeta\nCafe\xcc\x81\nCaf\xc3\xa9\n"));
        // The decomposed and precomposed spellings of the accented name count once, and the
        // spelling met first is the one kept.
        QCOMPARE(knownAccountsIn(ledger + "/balances.csv"),
                 (QStringList{"Alpha", QString::fromUtf8("Cafe\xcc\x81"), "zeta"}));
    }

    void linkStatusFiles()
    {
        QTemporaryDir home;
        QTemporaryDir data;
        // Nothing at all: the all-default status.
        QCOMPARE(readLinkStatus(home.path(), data.path()), LinkStatus{});

        QVERIFY(QDir(home.path()).mkpath(".config/purslet"));
        QVERIFY(QDir(data.path()).mkpath("ledger/inbox"));
        const QString tool = home.filePath(".config/purslet");
        const QString inbox = data.filePath("ledger/inbox");
        QVERIFY(writeTestFile(tool + "/simplefin_access_url", "https://secret"));
        // last_pull_end is in seconds: 1765700000.5 s is 1765700000500 ms.
        QVERIFY(writeTestFile(tool + "/simplefin_state.json", "{\"last_pull_end\": 1765700000.5}"));
        QVERIFY(writeTestFile(inbox + "/2026-12-01-simplefin-balances.csv", "id,name,balance\nA,x,1\n"));
        QVERIFY(writeTestFile(inbox + "/2026-12-14-simplefin-balances.csv",
                              "id,name,balance\r\n# note\r\nA,x,1\r\n\r\nB,y,2\r\n#x\r\nC,z,3\r\n"));
        // This file's name lacks "simplefin", so its five rows are not counted.
        QVERIFY(writeTestFile(inbox + "/2026-12-15-balances.csv", "id\na\nb\nc\nd\ne\n"));

        LinkStatus status = readLinkStatus(home.path(), data.path());
        QVERIFY(status.linked);
        QVERIFY(status.lastPull);
        QCOMPARE(status.lastPull->toMSecsSinceEpoch(), qint64(1765700000500));
        // The count comes from the simplefin balances file with the latest date in its name. Its
        // data rows are A, B and C, because comment lines starting with "#" and blank lines are
        // skipped. The count is not a sum across files.
        QCOMPARE(status.accountsFound, 3);

        // A header alone counts nothing; a bad state file leaves only the time out.
        QVERIFY(writeTestFile(inbox + "/2026-12-20-simplefin-balances.csv", "id,name,balance\n"));
        // A string instead of a number drops the time but keeps linked.
        QVERIFY(writeTestFile(tool + "/simplefin_state.json", "{\"last_pull_end\": \"1765700000\"}"));
        status = readLinkStatus(home.path(), data.path());
        QVERIFY(status.linked);
        QVERIFY(!status.lastPull);
        QCOMPARE(status.accountsFound, 0);
        // A top-level array, not an object, also gives no time.
        QVERIFY(writeTestFile(tool + "/simplefin_state.json", "[1765700000]"));
        QVERIFY(!readLinkStatus(home.path(), data.path()).lastPull);
    }

    void importResultDecoding_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<bool>("decodes");
        // The reply is taken from the first "{" to the end of the output. Keys it does not know,
        // such as "extra", are ignored, and a null kind reads as absent.
        QTest::newRow("progress lines without braces before the reply")
            << "reading statement.csv\n{\"results\": [{\"file\": \"s.csv\", \"ok\": true, \"rows\": 12, "
               "\"opening\": 10.5, \"closing\": 20, \"check\": \"exact\", \"kind\": null, \"extra\": [1]}]}\n"
            << true;
        // The brace in the progress line starts the candidate reply, which then fails to parse.
        QTest::newRow("progress line holding a brace")
            << "note {x}\n{\"results\": [{\"file\": \"s\", \"ok\": true}]}" << false;
        QTest::newRow("empty results list") << "{\"results\": []}" << false;
        QTest::newRow("result without ok") << "{\"results\": [{\"file\": \"s\"}]}" << false;
        QTest::newRow("rows given as a string")
            << "{\"results\": [{\"file\": \"s\", \"ok\": true, \"rows\": \"12\"}]}" << false;
        QTest::newRow("rows given as a fraction")
            << "{\"results\": [{\"file\": \"s\", \"ok\": true, \"rows\": 1.5}]}" << false;
        // One bad result fails the whole reply, not just that entry.
        QTest::newRow("a later result that fails fails the reply")
            << "{\"results\": [{\"file\": \"s\", \"ok\": true}, {\"file\": 3, \"ok\": true}]}" << false;
        QTest::newRow("text after the reply") << "{\"results\": [{\"file\": \"s\", \"ok\": true}]} done" << false;
        QTest::newRow("no brace at all") << "Traceback: boom" << false;
        QTest::newRow("no results key") << "{\"result\": []}" << false;
    }

    void importResultDecoding()
    {
        QFETCH(QString, output);
        QFETCH(bool, decodes);
        const std::optional<ImportResult> result = firstImportResult(output);
        QCOMPARE(bool(result), decodes);
        // Only the row holding "exact" has fields worth checking.
        if (result && output.contains("exact")) {
            QCOMPARE(result->file, QString("s.csv"));
            QCOMPARE(result->rows, std::optional<qint64>(12));
            // The integer 20 in the JSON is accepted as a double.
            QCOMPARE(result->closing, std::optional<double>(20));
            QCOMPARE(result->check, std::optional<QString>("exact"));
            QVERIFY(!result->kind);
            QVERIFY(!result->account);
        }
    }

    void importResultIdentity()
    {
        ImportResult visa;
        visa.file = "s.csv";
        visa.account = "Visa";
        ImportResult none;
        none.file = "s.csv";
        // id joins the file and the account with no separator, and adds nothing when there is no
        // account.
        QCOMPARE(visa.id(), QString("s.csvVisa"));
        QCOMPARE(none.id(), QString("s.csv"));
        QVERIFY(!(visa == none));
    }

    void pdfByExtension()
    {
        QVERIFY(isPdfStatement("/a/statement.pdf"));
        // The suffix is compared without regard to case, and it must end the path.
        QVERIFY(isPdfStatement("/a/statement.PDF"));
        QVERIFY(isPdfStatement("/a/statement.Pdf"));
        QVERIFY(!isPdfStatement("/a/statement.pdf.txt"));
        QVERIFY(!isPdfStatement("/a/statement"));
    }

    void categoryReplies()
    {
        using Json::parse;
        // Rules: a category that is a number fails the whole list.
        QCOMPARE(Rule::listFromJson(*parse("[]")), std::optional<QList<Rule>>(QList<Rule>{}));
        QCOMPARE(Rule::listFromJson(*parse("[{\"match\": \"COSTCO\", \"category\": \"Groceries\"}]"))->size(), 1);
        QVERIFY(!Rule::listFromJson(
            *parse("[{\"match\": \"a\", \"category\": \"b\"}, {\"match\": \"c\", \"category\": 3}]")));

        // Budget guess: "saving" required, "kind" may be null.
        QVERIFY(!BudgetGuess::fromJson(*parse("{\"categories\": [\"Groceries\"]}")));
        const auto guess = BudgetGuess::fromJson(
            *parse("{\"categories\": [\"Groceries\", \"Dining\"], \"saving\": false, \"kind\": null}"));
        QVERIFY(guess);
        QCOMPARE(guess->categories, (QStringList{"Groceries", "Dining"}));
        QVERIFY(!guess->kind);

        // Spending: income categories optional, uncategorized required, months whole.
        const auto spending =
            Spending::fromJson(*parse("{\"months\": 6, \"complete\": 5, \"income\": 4200.5, \"uncategorized\": 12, "
                                      "\"categories\": [{\"category\": \"Rent\", \"monthly\": 1500}]}"));
        QVERIFY(spending);
        QCOMPARE(spending->months, 6);
        QCOMPARE(spending->categories.first().monthly, 1500.0);
        QVERIFY(!spending->income_categories);
        // Without "uncategorized" the spending fails.
        QVERIFY(!Spending::fromJson(*parse("{\"months\": 6, \"complete\": 5, \"income\": 1, \"categories\": []}")));
        // A fractional months value fails, because months must be a whole number.
        QVERIFY(!Spending::fromJson(
            *parse("{\"months\": 6.5, \"complete\": 5, \"income\": 1, \"uncategorized\": 0, \"categories\": []}")));

        // Payee key, categories and statement records.
        QCOMPARE(payeeKeyFromJson(*parse("{\"key\": \"\"}")), std::optional<QString>(""));
        QVERIFY(!payeeKeyFromJson(*parse("{\"keys\": \"x\"}")));
        QCOMPARE(categoriesFromJson(*parse("[\"A\", \"B\"]")), std::optional<QStringList>(QStringList{"A", "B"}));
        QVERIFY(!categoriesFromJson(*parse("[\"A\", 1]")));
        // Record values stay strings, "4" included. The number 4 fails the whole list.
        QCOMPARE(statementRecordsFromJson(*parse("[{\"id\": \"1\", \"rows\": \"4\"}]"))->first().value("rows"),
                 QString("4"));
        QVERIFY(!statementRecordsFromJson(*parse("[{\"id\": \"1\", \"rows\": 4}]")));
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TstRecords)
#include "tst_records.moc"
