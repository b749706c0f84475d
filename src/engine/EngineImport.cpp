// Statements: importing one (a PDF through its text), removing one, listing
// them, and the account names the ledger files hold.

#include "engine/Engine.h"

#include "engine/LedgerText.h"
#include "engine/PdfText.h"
#include "engine/ToolCommands.h"
#include "platform/Files.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <unistd.h>

namespace {

// The PDF's text for the tool: a private file (0600) in the ledger folder, named as every temporary file is
// (openPrivateTemp), and locked for as long as it is held, so that clearing up leaves it alone while the import runs
// and takes it after a kill. Removed when the import ends, however it ends.
class StatementText
{
public:
    StatementText(const QString& folder, const QByteArray& text)
    {
        m_fd = openPrivateTemp(folder, QStringLiteral("pdftext"), &m_path);
        if (m_fd < 0)
            return;
        const char* p = text.constData();
        qsizetype left = text.size();
        while (left > 0) {
            const ssize_t n = ::write(m_fd, p, size_t(left));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break; // the tool reports a text cut short
            p += n;
            left -= n;
        }
    }
    ~StatementText()
    {
        if (m_fd < 0)
            return;
        ::unlink(QFile::encodeName(m_path).constData());
        ::close(m_fd);
    }
    StatementText(const StatementText&) = delete;
    StatementText& operator=(const StatementText&) = delete;

    std::optional<QString> path() const { return m_fd < 0 ? std::nullopt : std::optional<QString>(m_path); }

private:
    int m_fd = -1;
    QString m_path;
};

} // namespace

std::pair<std::optional<Engine::ImportResult>, QString> Engine::importStatement(const QString& path,
                                                                                const QString& account,
                                                                                const QString& kind, bool flip,
                                                                                bool force, bool dryRun)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();

    std::optional<QString> textPath;
    std::optional<StatementText> held;
    if (engine::isPdfStatement(absolute)) {
        const std::optional<QString> text = pdfText(absolute);
        if (!text)
            return {std::nullopt, QStringLiteral("Could not open %1 as a PDF.").arg(QFileInfo(absolute).fileName())};
        const QString ledger = dataDir() + QStringLiteral("/ledger");
        makePrivateDir(ledger);
        held.emplace(ledger, text->toUtf8());
        textPath = held->path();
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

std::optional<engine::StatementRemoval> Engine::removalPreview(const QString& id) const
{
    const ToolCommand command = ToolCommands::removalPreview(id);
    return toolJSON<engine::StatementRemoval>(command.script, command.args, engine::StatementRemoval::fromJson);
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

QStringList Engine::accountsToWatch(const QStringList& linked) const
{
    return engine::accountsToWatch(dataDir(), linked);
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
