/*
 * Checks the argument lists that the ToolCommands builders produce for the application's
 * command-line tools, and checks that every tool script they name is present in the source tree.
 * Each builder returns a ToolCommand whose script or program, arguments, timeout and optional
 * standard input are compared against fixed expectations. The table-driven rows cover commands
 * that carry no standard input. The token claim and the holdings save are checked on their own
 * because they send data that way. The source scan reads the builders' files at test time, so any
 * new literal script name in them is checked without adding a row.
 */
#include "engine/ToolCommands.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtTest>

using namespace ToolCommands;

// Registering ToolCommand as a metatype lets QTest::addColumn and QFETCH carry whole commands
// through the data table.
Q_DECLARE_METATYPE(ToolCommand)

namespace {
// Flattens a command into what would be run: the script when one is set, otherwise the program,
// then the arguments in order. A command with both set is compared by its script alone.
QStringList line(const ToolCommand& c)
{
    return QStringList{c.script.isEmpty() ? c.program : c.script} + c.args;
}
} // namespace

class TstToolCommands : public QObject
{
    Q_OBJECT
private slots:
    // Every engine tool the builders name is one the application ships.
    void everyNamedToolExists()
    {
        QSet<QString> named;
        // Only names written as literals in these two files are collected.
        for (const char* file : {"/src/engine/ToolCommands.h", "/src/engine/ToolCommands.cpp"}) {
            QFile source(QStringLiteral(PURSLET_SOURCE_DIR) + QLatin1String(file));
            QVERIFY(source.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(source.readAll());
            // Matches a double-quoted literal made only of letters, digits and underscores ending
            // in .py, capturing it without the quotes, so "gen_today.py" yields gen_today.py. A
            // name with a hyphen or a directory part is not matched.
            static const QRegularExpression literal(QStringLiteral(R"re("([A-Za-z0-9_]+\.py)")re"));
            for (auto it = literal.globalMatch(text); it.hasNext();)
                named.insert(it.next().captured(1));
        }
        // Guards against a scan that finds nothing, which would let the existence check below pass
        // with an empty set.
        QVERIFY(named.contains(QStringLiteral("gen_today.py")));
        QStringList missing;
        for (const QString& script : std::as_const(named)) {
            // Each name must sit directly in tav/bin under the source directory. The failure
            // message lists every missing name at once, separated by spaces.
            if (!QFileInfo::exists(QStringLiteral(PURSLET_SOURCE_DIR "/tav/bin/") + script))
                missing << script;
        }
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("not in tav/bin: ") + missing.join(u' ')));
    }

    // Each row pairs a builder call with the flattened line it must give and the timeout it must
    // carry.
    void rows_data()
    {
        QTest::addColumn<ToolCommand>("command");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<double>("timeout");
        // Dates reach the tools in ISO form, so d1 is passed as 2026-03-01 and d2 as 2026-03-31.
        const QDate d1(2026, 3, 1);
        const QDate d2(2026, 3, 31);

        QTest::newRow("link status") << linkStatus() << QStringList{"simplefin_pull.py", "status"} << 10.0;
        QTest::newRow("pull") << pull(false) << QStringList{"simplefin_pull.py", "pull"} << 180.0;
        QTest::newRow("fresh pull") << pull(true) << QStringList{"simplefin_pull.py", "pull", "--fresh"} << 180.0;
        QTest::newRow("today page") << renderPage(GenToday) << QStringList{"gen_today.py"} << 60.0;
        QTest::newRow("theme pass") << themeApply() << QStringList{"theme_lib.py", "apply"} << 60.0;
        QTest::newRow("theme list") << themeList() << QStringList{"theme_lib.py", "list", "--json"} << 15.0;
        QTest::newRow("ingest") << ingest() << QStringList{"ingest.py"} << 60.0;
        QTest::newRow("ingest preview") << ingestDryRun() << QStringList{"ingest.py", "--dry-run"} << 60.0;

        // An account that is blank after trimming, a no-break space included, adds no --account. A
        // kind maps to a flag only in lower case, so "Card" adds nothing while "bank" adds --bank.
        QTest::newRow("import: account of blanks passes none")
            << importStatement("/s/a.csv", " \t\u00a0", "", false, false, false)
            << QStringList{"import_statements.py", "/s/a.csv", "--json"} << 120.0;
        QTest::newRow("import: account trimmed of blanks")
            << importStatement("/s/a.csv", "  Checking\t", "bank", false, false, false)
            << QStringList{"import_statements.py", "/s/a.csv", "--json", "--account", "Checking", "--bank"} << 120.0;
        QTest::newRow("import: capitalised kind passes no kind")
            << importStatement("/s/a.csv", "", "Card", false, false, false)
            << QStringList{"import_statements.py", "/s/a.csv", "--json"} << 120.0;
        // With every option set the order is fixed: file, --json, --account and its value, the
        // kind flag, --flip, --force, --dry-run, then --pdf-text with its path.
        QTest::newRow("import: every flag for a PDF")
            << importStatement("/s/My Bank.pdf", "Visa", "card", true, true, true, QString("/d/ledger/.pdftext-1.txt"))
            << QStringList{"import_statements.py",
                           "/s/My Bank.pdf",
                           "--json",
                           "--account",
                           "Visa",
                           "--card",
                           "--flip",
                           "--force",
                           "--dry-run",
                           "--pdf-text",
                           "/d/ledger/.pdftext-1.txt"}
            << 120.0;
        QTest::newRow("remove statement")
            << removeStatement("st-7") << QStringList{"import_statements.py", "--remove", "st-7"} << 60.0;
        QTest::newRow("list statements") << listStatements() << QStringList{"import_statements.py", "--list", "--json"}
                                         << 60.0;
        QTest::newRow("a balance in one plain form")
            << statementBalance("Visa", 1234.5, d1, true)
            << QStringList{"import_statements.py", "balance", "Visa", "1234.5", "--as-of", "2026-03-01", "--card"}
            << 30.0;
        // Amounts are written in plain decimal, so -0.000001 and 1e12 must not come out in
        // exponent form.
        QTest::newRow("a small negative balance, no exponent")
            << statementBalance("Checking", -0.000001, d1, false)
            << QStringList{"import_statements.py", "balance", "Checking", "-0.000001", "--as-of", "2026-03-01"} << 30.0;
        QTest::newRow("a trillion, no exponent")
            << statementBalance("Checking", 1e12, d1, false)
            << QStringList{"import_statements.py", "balance", "Checking", "1000000000000", "--as-of", "2026-03-01"}
            << 30.0;
        // The payee text, shell characters included, reaches the tool as one unchanged argument.
        QTest::newRow("payee key") << payeeKey("SQ *COFFEE; rm -rf")
                                   << QStringList{"categorize_cli.py", "key", "SQ *COFFEE; rm -rf"} << 60.0;
        QTest::newRow("set rule") << categorizeSet("coffee", "Dining")
                                  << QStringList{"categorize_cli.py", "set", "coffee", "Dining"} << 30.0;
        QTest::newRow("remove rule") << categorizeRemove("coffee")
                                     << QStringList{"categorize_cli.py", "remove", "coffee"} << 30.0;
        QTest::newRow("rules") << categorizeRules() << QStringList{"categorize_cli.py", "rules", "--json"} << 60.0;
        QTest::newRow("categories") << categoryList() << QStringList{"categorize_cli.py", "categories", "--json"}
                                    << 60.0;
        // The taken names become one argument joined by '|', so an empty list still passes an
        // empty string in that position.
        QTest::newRow("guess with nothing taken passes an empty argument")
            << budgetGuess("Groceries", {}, false) << QStringList{"budget_cli.py", "guess", "Groceries", ""} << 60.0;
        QTest::newRow("guess with two taken joined by a bar")
            << budgetGuess("Pay", {"Salary", "Bonus"}, true)
            << QStringList{"budget_cli.py", "guess", "Pay", "Salary|Bonus", "--income"} << 60.0;
        QTest::newRow("suggest") << budgetSuggest() << QStringList{"budget_cli.py", "suggest"} << 60.0;
        // std::nullopt leaves the part out entirely, while an empty string is passed as an empty
        // argument.
        QTest::newRow("add without part") << budgetAdd("Food", "Groceries", std::nullopt)
                                          << QStringList{"budget_cli.py", "add", "Food", "Groceries"} << 30.0;
        QTest::newRow("add with an empty part") << budgetAdd("Food", "Groceries", QString(""))
                                                << QStringList{"budget_cli.py", "add", "Food", "Groceries", ""} << 30.0;
        QTest::newRow("budget import") << budgetImport("/b/budget.xlsx")
                                       << QStringList{"budget_cli.py", "import", "/b/budget.xlsx"} << 30.0;
        QTest::newRow("card suggestions") << cardsSuggest() << QStringList{"cards_cli.py", "suggest", "--json"} << 60.0;
        QTest::newRow("preview with nothing chosen")
            << cardsPreview({}, {}, std::nullopt) << QStringList{"cards_cli.py", "preview", "--json"} << 60.0;
        // Match words are joined by commas, and the date window becomes --since and --until with
        // ISO dates.
        QTest::newRow("preview with words, categories and a window")
            << cardsPreview({"hotel", "air"}, {"Travel"}, std::make_pair(d1, d2))
            << QStringList{"cards_cli.py", "preview", "--json",     "--match", "hotel,air", "--categories",
                           "Travel",       "--since", "2026-03-01", "--until", "2026-03-31"}
            << 60.0;
        QTest::newRow("holdings list") << holdingsList() << QStringList{"holdings_cli.py", "list", "--json"} << 60.0;
        QTest::newRow("positions") << holdingsPositions() << QStringList{"holdings_cli.py", "positions"} << 60.0;
        QTest::newRow("holdings remove") << holdingsRemove("Brokerage")
                                         << QStringList{"holdings_cli.py", "remove", "Brokerage"} << 60.0;
        // A mapping whose name is only blanks is dropped. Other names pass untrimmed, as " IRA "
        // shows, and key and name go as two separate arguments, so an '=' in either stays intact.
        QTest::newRow("positions import, blank names left out")
            << holdingsImport("/p/pos.csv", d2, {{"X-1", "  "}, {"X-2", " IRA "}}, true)
            << QStringList{"holdings_cli.py", "import",   "/p/pos.csv", "--json", "--as-of",
                           "2026-03-31",      "--map-to", "X-2",        " IRA ",  "--dry-run"}
            << 60.0;
        QTest::newRow("positions import, an \"=\" in the key and the name")
            << holdingsImport("/p/pos.csv", std::nullopt, {{"X=1", "A=B"}}, false)
            << QStringList{"holdings_cli.py", "import", "/p/pos.csv", "--json", "--map-to", "X=1", "A=B"} << 60.0;
        // A '/' in the machine name becomes '-', so "Ann/Laptop" passes as Ann-Laptop.
        QTest::newRow("pack with a slash in the machine name")
            << pack("/tmp/out.purslet", "Ann/Laptop")
            << QStringList{"data_transfer.py", "pack", "/tmp/out.purslet", "--from", "Ann-Laptop"} << 60.0;
        // These two rows run a program by absolute path rather than a script.
        QTest::newRow("python check") << pythonCheck() << QStringList{"/usr/bin/python3", "--version"} << 5.0;
        QTest::newRow("python installer")
            << pythonInstaller() << QStringList{"/usr/bin/xdg-open", "appstream://python3"} << 10.0;
    }
    void rows()
    {
        QFETCH(ToolCommand, command);
        QFETCH(QStringList, expected);
        QFETCH(double, timeout);
        QCOMPARE(line(command), expected);
        QCOMPARE(command.timeout, timeout);
        // No table row may carry standard input; the commands that send data that way are checked
        // separately below.
        QVERIFY(!command.input.has_value());
    }

    void tokenGoesOnStandardInputOnly()
    {
        // The token never appears among the arguments. It is sent on standard input with a single
        // newline appended.
        const ToolCommand c = claim("aHR0cHM6Ly9zZWNyZXQ=");
        QCOMPARE(line(c), (QStringList{"simplefin_pull.py", "claim", "--token-stdin"}));
        QCOMPARE(c.input.value(), QByteArray("aHR0cHM6Ly9zZWNyZXQ=\n"));
        QCOMPARE(c.timeout, 60.0);
    }

    void holdingsSaveSendsOneObject()
    {
        // The account, the date in ISO form and the positions go as one JSON object on standard
        // input, leaving "save" as the only argument.
        const ToolCommand c = holdingsSave("Brokerage", QDate(2026, 1, 5), QJsonArray{QJsonObject{{"symbol", "VTI"}}});
        QCOMPARE(line(c), (QStringList{"holdings_cli.py", "save"}));
        const QJsonObject o = QJsonDocument::fromJson(c.input.value()).object();
        QCOMPARE(o.value("account").toString(), QStringLiteral("Brokerage"));
        QCOMPARE(o.value("date").toString(), QStringLiteral("2026-01-05"));
        QCOMPARE(o.value("positions").toArray().size(), 1);
    }

    // An empty machine name falls back to "Computer" as the value after --from.
    void emptyMachineName() { QCOMPARE(pack("/o", "").args.last(), QStringLiteral("Computer")); }
};

// Runs the tests with a core application only, since building command lines uses no widgets.
QTEST_GUILESS_MAIN(TstToolCommands)
#include "tst_toolcommands.moc"
