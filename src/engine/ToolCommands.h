#pragma once

#include <QByteArray>
#include <QDate>
#include <QJsonArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// One run of an engine tool or a system program: what to start, with which arguments, what to feed it and how long
// it may take. Engine tools are named by their script in <tav>/bin (and run by /usr/bin/python3 -I); the two system
// programs by their absolute path. The builders below are pure: they only assemble command lines.
struct ToolCommand
{
    QString script;   // "gen_today.py", … ; empty for a system program
    QString program;  // absolute path of a system program; empty for an engine tool
    QStringList args; // without the program or script itself
    double timeout = 60;
    std::optional<QByteArray> input; // standard input; none means the null device

    bool operator==(const ToolCommand&) const = default;
};

namespace ToolCommands {

// Dates in tool arguments: "yyyy-MM-dd", Gregorian, independent of the locale.
QString dayText(const QDate& day);

// The page generators, in the order a full render runs them.
inline const QString GenToday = QStringLiteral("gen_today.py");
inline const QString GenSpendCalendar = QStringLiteral("gen_spend_calendar.py");
inline const QString GenLedger = QStringLiteral("gen_ledger.py");
inline const QString GenCards = QStringLiteral("gen_cards.py");
inline const QString GenHoldings = QStringLiteral("gen_holdings.py");
inline const QString GenAccounts = QStringLiteral("gen_accounts.py");
inline const QString GenBudget = QStringLiteral("gen_budget.py");

ToolCommand linkStatus();                      // simplefin_pull.py status, 10 s
ToolCommand claim(const QString& token);       // simplefin_pull.py claim --token-stdin; token + "\n" on stdin, 60 s
ToolCommand pull(bool fresh);                  // simplefin_pull.py pull [--fresh], 180 s
ToolCommand renderPage(const QString& script); // one page generator, no arguments, 60 s
ToolCommand themeApply();                      // theme_lib.py apply, 60 s
ToolCommand themeList();                       // theme_lib.py list --json, 15 s
ToolCommand ingest();                          // ingest.py, 60 s
ToolCommand ingestDryRun();                    // ingest.py --dry-run, 60 s

// import_statements.py <path> --json [--account A] [--card|--bank] [--flip] [--force] [--dry-run]
// [--pdf-text <text file>], 120 s. The account is passed trimmed and only when something is left; the kind only when
// it is exactly "card" or "bank".
ToolCommand importStatement(const QString& path, const QString& account, const QString& kind, bool flip, bool force,
                            bool dryRun, const std::optional<QString>& pdfTextPath = std::nullopt);
ToolCommand removeStatement(const QString& statementId); // import_statements.py --remove <id>, 60 s
ToolCommand removalPreview(const QString& statementId);  // import_statements.py --remove <id> --dry-run, 60 s
ToolCommand listStatements();                            // import_statements.py --list --json, 60 s
// import_statements.py balance <account> <amount> --as-of <date> [--card], 30 s. The amount is one argument in one
// plain form whatever the person's locale: a point, no grouping, no exponent, as many decimals as it has ("1650.5").
ToolCommand statementBalance(const QString& account, double amount, const QDate& asOf, bool card);

ToolCommand payeeKey(const QString& payee);                               // categorize_cli.py key <payee>, 60 s
ToolCommand categorizeSet(const QString& match, const QString& category); // categorize_cli.py set, 30 s
ToolCommand categorizeRemove(const QString& match);                       // categorize_cli.py remove, 30 s
ToolCommand categorizeRules();                                            // categorize_cli.py rules --json, 60 s
ToolCommand categoryList();                                               // categorize_cli.py categories --json, 60 s

// budget_cli.py guess <line> <taken joined by "|"> [--income], 60 s; the taken list is always passed, empty or not.
ToolCommand budgetGuess(const QString& line, const QStringList& taken, bool income);
ToolCommand budgetSuggest(); // budget_cli.py suggest, 60 s
// budget_cli.py add <line> <category> [<part>], 30 s; a given part is passed even when empty.
ToolCommand budgetAdd(const QString& line, const QString& category, const std::optional<QString>& part);
ToolCommand budgetImport(const QString& path); // budget_cli.py import <path>, 30 s

ToolCommand cardsSuggest(); // cards_cli.py suggest --json, 60 s
// cards_cli.py preview --json [--match w1,w2] [--categories c1,c2] [--since D --until D], 60 s
ToolCommand cardsPreview(const QStringList& words, const QStringList& categories,
                         const std::optional<std::pair<QDate, QDate>>& window);

ToolCommand holdingsList();      // holdings_cli.py list --json, 60 s
ToolCommand holdingsPositions(); // holdings_cli.py positions, 60 s
// holdings_cli.py save, 60 s; stdin one JSON object {"account", "date", "positions"}.
ToolCommand holdingsSave(const QString& account, const QDate& date, const QJsonArray& positions);
ToolCommand holdingsRemove(const QString& account); // holdings_cli.py remove <account>, 60 s
// holdings_cli.py import <path> --json [--as-of D] [--map-to key name …] [--dry-run], 60 s; a pair for every key
// whose name is not blank after trimming, the name passed as chosen. Key and name go as arguments of their own, so
// no character of either ("=" in a file's account key "X=1") is read as anything but itself.
ToolCommand holdingsImport(const QString& path, const std::optional<QDate>& asOf, const QMap<QString, QString>& names,
                           bool dryRun);

// data_transfer.py pack <output> --from <machine name>, 60 s. An empty machine name becomes "Computer"; every "/"
// becomes "-".
ToolCommand pack(const QString& outputPath, const QString& machineName);

// The Python interpreter check (status 0: present), 5 s, and the desktop's package installer for it, 10 s.
inline const QString Python = QStringLiteral("/usr/bin/python3");
inline const QString DesktopOpener = QStringLiteral("/usr/bin/xdg-open");
ToolCommand pythonCheck();
ToolCommand pythonInstaller();

} // namespace ToolCommands
