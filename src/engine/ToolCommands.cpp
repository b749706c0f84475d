/*
 * Builds the ToolCommand values for every engine tool and for the two system programs, without
 * starting anything. Each builder hands a script name, its arguments and a time-out in seconds to
 * the local helper tool. Where a tool reads standard input, the builder then sets it: the claim
 * token and the holdings snapshot travel that way. Optional flags are added only when their option
 * is set, so an unset option never reaches the tool.
 */
#include "engine/ToolCommands.h"

#include "platform/Texts.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

namespace ToolCommands {
namespace {

// Leaves program empty and input unset, which marks the command as an engine tool fed from the
// null device; builders that need input set it on the returned copy.
ToolCommand tool(const QString& script, QStringList args, double timeout)
{
    ToolCommand c;
    c.script = script;
    c.args = std::move(args);
    c.timeout = timeout;
    return c;
}

} // namespace

QString dayText(const QDate& day)
{
    // An invalid date gives an empty string, which then goes into the arguments as an empty
    // argument.
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

ToolCommand linkStatus()
{
    return tool(QStringLiteral("simplefin_pull.py"), {QStringLiteral("status")}, 10);
}

ToolCommand claim(const QString& token)
{
    ToolCommand c =
        tool(QStringLiteral("simplefin_pull.py"), {QStringLiteral("claim"), QStringLiteral("--token-stdin")}, 60);
    // The token goes on standard input, ending in a line feed, instead of among the arguments, so
    // it never appears in the command line; a token that already ends in a line feed gets a second
    // one.
    c.input = (token + QLatin1Char('\n')).toUtf8();
    return c;
}

// 180 seconds, the longest limit of any builder here.
ToolCommand pull(bool fresh)
{
    QStringList args{QStringLiteral("pull")};
    if (fresh)
        args << QStringLiteral("--fresh");
    return tool(QStringLiteral("simplefin_pull.py"), args, 180);
}

ToolCommand renderPage(const QString& script)
{
    return tool(script, {}, 60);
}
ToolCommand themeApply()
{
    return tool(QStringLiteral("theme_lib.py"), {QStringLiteral("apply")}, 60);
}
ToolCommand themeList()
{
    return tool(QStringLiteral("theme_lib.py"), {QStringLiteral("list"), QStringLiteral("--json")}, 15);
}
ToolCommand ingest()
{
    return tool(QStringLiteral("ingest.py"), {}, 60);
}
ToolCommand ingestDryRun()
{
    return tool(QStringLiteral("ingest.py"), {QStringLiteral("--dry-run")}, 60);
}

ToolCommand importStatement(const QString& path, const QString& account, const QString& kind, bool flip, bool force,
                            bool dryRun, const std::optional<QString>& pdfTextPath)
{
    // The statement path comes first and --json always follows it. The kind is compared exactly:
    // "Card", " card" or an empty kind adds neither --card nor --bank.
    QStringList args{path, QStringLiteral("--json")};
    const QString name = Texts::trimHorizontalSpace(account);
    // An account that trims to nothing is left out rather than passed as an empty name.
    if (!name.isEmpty())
        args << QStringLiteral("--account") << name;
    if (kind == QLatin1String("card"))
        args << QStringLiteral("--card");
    else if (kind == QLatin1String("bank"))
        args << QStringLiteral("--bank");
    if (flip)
        args << QStringLiteral("--flip");
    if (force)
        args << QStringLiteral("--force");
    if (dryRun)
        args << QStringLiteral("--dry-run");
    // A given but empty text path still adds --pdf-text, followed by an empty argument.
    if (pdfTextPath)
        args << QStringLiteral("--pdf-text") << *pdfTextPath;
    return tool(QStringLiteral("import_statements.py"), args, 120);
}

ToolCommand removeStatement(const QString& statementId)
{
    return tool(QStringLiteral("import_statements.py"), {QStringLiteral("--remove"), statementId}, 60);
}

ToolCommand removalPreview(const QString& statementId)
{
    // The same command as removeStatement with --dry-run appended last.
    return tool(QStringLiteral("import_statements.py"),
                {QStringLiteral("--remove"), statementId, QStringLiteral("--dry-run")}, 60);
}

ToolCommand listStatements()
{
    return tool(QStringLiteral("import_statements.py"), {QStringLiteral("--list"), QStringLiteral("--json")}, 60);
}

ToolCommand statementBalance(const QString& account, double amount, const QDate& asOf, bool card)
{
    // The shortest digits that read back as the same double, never in exponent form.
    const QString plain = QString::number(amount, 'f', QLocale::FloatingPointShortest);
    // 0.1 goes as "0.1" and 1e21 as its full 22 digits, where QString::number with its default
    // format would give "1e+21".
    QStringList args{QStringLiteral("balance"), account, plain, QStringLiteral("--as-of"), dayText(asOf)};
    if (card)
        args << QStringLiteral("--card");
    return tool(QStringLiteral("import_statements.py"), args, 30);
}

ToolCommand payeeKey(const QString& payee)
{
    return tool(QStringLiteral("categorize_cli.py"), {QStringLiteral("key"), payee}, 60);
}

ToolCommand categorizeSet(const QString& match, const QString& category)
{
    return tool(QStringLiteral("categorize_cli.py"), {QStringLiteral("set"), match, category}, 30);
}

ToolCommand categorizeRemove(const QString& match)
{
    return tool(QStringLiteral("categorize_cli.py"), {QStringLiteral("remove"), match}, 30);
}

ToolCommand categorizeRules()
{
    return tool(QStringLiteral("categorize_cli.py"), {QStringLiteral("rules"), QStringLiteral("--json")}, 60);
}

ToolCommand categoryList()
{
    return tool(QStringLiteral("categorize_cli.py"), {QStringLiteral("categories"), QStringLiteral("--json")}, 60);
}

ToolCommand budgetGuess(const QString& line, const QStringList& taken, bool income)
{
    // {"Rent", "Food"} goes as the one argument "Rent|Food".
    QStringList args{QStringLiteral("guess"), line, taken.join(QLatin1Char('|'))};
    if (income)
        args << QStringLiteral("--income");
    return tool(QStringLiteral("budget_cli.py"), args, 60);
}

ToolCommand budgetSuggest()
{
    return tool(QStringLiteral("budget_cli.py"), {QStringLiteral("suggest")}, 60);
}

ToolCommand budgetAdd(const QString& line, const QString& category, const std::optional<QString>& part)
{
    QStringList args{QStringLiteral("add"), line, category};
    if (part)
        args << *part;
    return tool(QStringLiteral("budget_cli.py"), args, 30);
}

ToolCommand budgetImport(const QString& path)
{
    return tool(QStringLiteral("budget_cli.py"), {QStringLiteral("import"), path}, 30);
}

ToolCommand cardsSuggest()
{
    return tool(QStringLiteral("cards_cli.py"), {QStringLiteral("suggest"), QStringLiteral("--json")}, 60);
}

ToolCommand cardsPreview(const QStringList& words, const QStringList& categories,
                         const std::optional<std::pair<QDate, QDate>>& window)
{
    // Each list becomes one comma-joined argument, {"cafe", "bakery"} as "cafe,bakery", and an
    // empty list drops its flag; --since and --until are always added together, the window's first
    // day then its second.
    QStringList args{QStringLiteral("preview"), QStringLiteral("--json")};
    if (!words.isEmpty())
        args << QStringLiteral("--match") << words.join(QLatin1Char(','));
    if (!categories.isEmpty())
        args << QStringLiteral("--categories") << categories.join(QLatin1Char(','));
    if (window)
        args << QStringLiteral("--since") << dayText(window->first) << QStringLiteral("--until")
             << dayText(window->second);
    return tool(QStringLiteral("cards_cli.py"), args, 60);
}

ToolCommand holdingsList()
{
    return tool(QStringLiteral("holdings_cli.py"), {QStringLiteral("list"), QStringLiteral("--json")}, 60);
}

ToolCommand holdingsPositions()
{
    return tool(QStringLiteral("holdings_cli.py"), {QStringLiteral("positions")}, 60);
}

ToolCommand holdingsSave(const QString& account, const QDate& date, const QJsonArray& positions)
{
    // The arguments hold only "save"; account, day and positions go as one compact JSON object on
    // standard input.
    ToolCommand c = tool(QStringLiteral("holdings_cli.py"), {QStringLiteral("save")}, 60);
    QJsonObject o;
    o.insert(QStringLiteral("account"), account);
    o.insert(QStringLiteral("date"), dayText(date));
    o.insert(QStringLiteral("positions"), positions);
    c.input = QJsonDocument(o).toJson(QJsonDocument::Compact);
    return c;
}

ToolCommand holdingsRemove(const QString& account)
{
    return tool(QStringLiteral("holdings_cli.py"), {QStringLiteral("remove"), account}, 60);
}

ToolCommand holdingsImport(const QString& path, const std::optional<QDate>& asOf, const QMap<QString, QString>& names,
                           bool dryRun)
{
    QStringList args{QStringLiteral("import"), path, QStringLiteral("--json")};
    if (asOf)
        args << QStringLiteral("--as-of") << dayText(*asOf);
    // QMap iterates in key order, so the --map-to pairs come sorted by key. A name is tested
    // trimmed but passed as typed: " IRA " keeps its blanks, while a name of only blanks drops its
    // key.
    for (auto it = names.begin(); it != names.end(); ++it) {
        if (!Texts::trimHorizontalSpace(it.value()).isEmpty())
            args << QStringLiteral("--map-to") << it.key() << it.value();
    }
    if (dryRun)
        args << QStringLiteral("--dry-run");
    return tool(QStringLiteral("holdings_cli.py"), args, 60);
}

ToolCommand pack(const QString& outputPath, const QString& machineName)
{
    // The empty-name default is chosen first, then every slash in the result is replaced.
    QString name = machineName.isEmpty() ? QStringLiteral("Computer") : machineName;
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    return tool(QStringLiteral("data_transfer.py"),
                {QStringLiteral("pack"), outputPath, QStringLiteral("--from"), name}, 60);
}

ToolCommand pythonCheck()
{
    // Sets program instead of script, so the interpreter itself is started with --version rather
    // than an engine script.
    ToolCommand c;
    c.program = Python;
    c.args = {QStringLiteral("--version")};
    c.timeout = 5;
    return c;
}

ToolCommand pythonInstaller()
{
    ToolCommand c;
    c.program = DesktopOpener;
    // xdg-open receives an appstream URL naming the python3 package and hands it to whatever
    // handler the desktop has for that scheme.
    c.args = {QStringLiteral("appstream://python3")};
    c.timeout = 10;
    return c;
}

} // namespace ToolCommands
