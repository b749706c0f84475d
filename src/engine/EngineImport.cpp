// Statements: importing one (a PDF through its text), removing one, listing
// them, and the account names the ledger files hold.

#include "engine/Engine.h"

#include "engine/LedgerText.h"
#include "engine/PdfText.h"
#include "engine/ToolCommands.h"
#include "platform/Files.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace {

// Removes the PDF's temporary text file when the import ends, however it ends.
class RemoveOnExit
{
public:
    explicit RemoveOnExit(QString path) : m_path(std::move(path)) {}
    ~RemoveOnExit() { QFile::remove(m_path); }
    RemoveOnExit(const RemoveOnExit&) = delete;
    RemoveOnExit& operator=(const RemoveOnExit&) = delete;

private:
    QString m_path;
};

// Creates (or replaces) the file with owner-only access before anything is
// written to it. Failures are left for the tool to report.
void writePrivateText(const QString& path, const QString& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(text.toUtf8());
    file.close();
}

} // namespace

std::pair<std::optional<Engine::ImportResult>, QString> Engine::importStatement(const QString& path,
                                                                               const QString& account,
                                                                               const QString& kind, bool flip,
                                                                               bool force, bool dryRun)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();

    std::optional<QString> textPath;
    std::optional<RemoveOnExit> cleanup;
    if (engine::isPdfStatement(absolute)) {
        const std::optional<QString> text = pdfText(absolute);
        if (!text)
            return {std::nullopt,
                    QStringLiteral("Could not open %1 as a PDF.").arg(QFileInfo(absolute).fileName())};
        const QString ledger = dataDir() + QStringLiteral("/ledger");
        makePrivateDir(ledger);
        textPath = ledger + QStringLiteral("/.pdftext-")
            + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".txt");
        cleanup.emplace(*textPath);
        writePrivateText(*textPath, *text);
    }

    const Result r = runTool(ToolCommands::importStatement(absolute, account, kind, flip, force, dryRun, textPath));
    std::optional<ImportResult> result = engine::firstImportResult(r.output);
    if (!dryRun)
        refreshStatements();
    return {result, r.output};
}

Engine::Result Engine::removeStatement(const QString& id)
{
    const Result r = runTool(ToolCommands::removeStatement(id));
    refreshStatements();
    return r;
}

QList<QMap<QString, QString>> Engine::statementRecords() const
{
    const ToolCommand command = ToolCommands::listStatements();
    return toolJSON<QList<QMap<QString, QString>>>(command.script, command.args, engine::statementRecordsFromJson)
        .value_or(QList<QMap<QString, QString>>());
}

QStringList Engine::knownAccounts(const QStringList& linked) const
{
    return engine::knownAccounts(dataDir(), linked);
}

QStringList Engine::accountsWithoutBalance() const
{
    return engine::accountsWithoutBalance(dataDir());
}

QStringList Engine::knownAccountsIn(const QString& path)
{
    return engine::knownAccountsIn(path);
}

QStringList Engine::csvCells(const QString& line)
{
    return engine::csvCells(line);
}

std::optional<QString> Engine::pdfText(const QString& path)
{
    return pdftext::read(path);
}
