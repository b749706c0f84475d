#include "engine/ImportResult.h"

#include "engine/LedgerText.h"
#include "engine/ReplyDecode.h"

#include <QFileInfo>

namespace engine {

std::optional<ImportResult> ImportResult::fromJson(const QJsonValue& value)
{
    using replydecode::field;
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    ImportResult r;
    const bool good = field(o, "file", r.file) && field(o, "ok", r.ok) && field(o, "skipped", r.skipped)
        && field(o, "error", r.error) && field(o, "note", r.note) && field(o, "format", r.format)
        && field(o, "kind", r.kind) && field(o, "hint", r.hint) && field(o, "start", r.start)
        && field(o, "end", r.end) && field(o, "rows", r.rows) && field(o, "opening", r.opening)
        && field(o, "closing", r.closing) && field(o, "check", r.check) && field(o, "flipped", r.flipped)
        && field(o, "account", r.account) && field(o, "added", r.added) && field(o, "duplicates", r.duplicates)
        && field(o, "needs_account", r.needs_account) && field(o, "needs_force", r.needs_force)
        && field(o, "out", r.out) && field(o, "in", r.in);
    if (!good)
        return std::nullopt;
    return r;
}

std::optional<ImportResult> firstImportResult(const QString& output)
{
    const std::optional<QJsonValue> reply = replydecode::fromFirstBrace(output);
    if (!reply || !reply->isObject())
        return std::nullopt;
    const std::optional<QList<ImportResult>> results
        = replydecode::list<ImportResult>(reply->toObject().value("results"), &ImportResult::fromJson);
    if (!results || results->isEmpty())
        return std::nullopt;
    return results->first();
}

QStringList importArguments(const QString& path, const std::optional<QString>& account,
                            const std::optional<QString>& kind, bool flip, bool force, bool dryRun)
{
    QStringList args{path, QStringLiteral("--json")};
    if (account) {
        const QString name = trimHorizontal(*account);
        if (!name.isEmpty())
            args << QStringLiteral("--account") << name;
    }
    if (kind == QStringLiteral("card"))
        args << QStringLiteral("--card");
    else if (kind == QStringLiteral("bank"))
        args << QStringLiteral("--bank");
    if (flip)
        args << QStringLiteral("--flip");
    if (force)
        args << QStringLiteral("--force");
    if (dryRun)
        args << QStringLiteral("--dry-run");
    return args;
}

bool isPdfStatement(const QString& path)
{
    return QFileInfo(path).suffix().toLower() == QStringLiteral("pdf");
}

} // namespace engine
