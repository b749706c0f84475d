/*
 * Turns the engine's import answers into display text and icons for the import sheet: a dry run's
 * one-line summary, a check icon, status lines, the result line and icon after an import, and the
 * import button's title. Each function reads the optional fields of engine::ImportResult and falls
 * back to a fixed text or a zero when a field is absent.
 */
#include "statements/ImportRows.h"

#include "engine/ToolReplies.h"
#include "statements/ImportView.h"

namespace ImportRows {

using Tone = Symbols::Tone;

QString rowsText(qint64 rows)
{
    // For example, 1 gives "1 row" and 0 gives "0 rows".
    return QString::number(rows) + QStringLiteral(" row") + (rows == 1 ? QString() : QStringLiteral("s"));
}

static QString formatLabel(const QString& format)
{
    if (format == QLatin1String("ofx"))
        return QStringLiteral("bank download");
    if (format == QLatin1String("csv"))
        return QStringLiteral("CSV");
    if (format == QLatin1String("pdf"))
        return QStringLiteral("PDF");
    // Any other format name is shown as it came from the tool.
    return format;
}

QString summary(const engine::ImportResult& r, const QLocale& locale)
{
    QStringList parts;
    if (r.format)
        parts << formatLabel(*r.format);
    if (r.start && r.end)
        parts << ImportSheet::day(*r.start, locale) + QStringLiteral(" – ") + ImportSheet::day(*r.end, locale);
    // The row count is always shown, as 0 when absent. Money out and in appear only when above
    // zero.
    parts << rowsText(r.rows.value_or(0));
    if (r.out && *r.out > 0)
        parts << QStringLiteral("out ") + ImportSheet::money(*r.out, locale);
    if (r.in && *r.in > 0)
        parts << QStringLiteral("in ") + ImportSheet::money(*r.in, locale);
    if (r.closing)
        parts << QStringLiteral("ending balance ") + ImportSheet::money(*r.closing, locale);
    if (r.duplicates && *r.duplicates > 0)
        parts << QString::number(*r.duplicates) + QStringLiteral(" already in the ledger");
    if (r.repeated && *r.repeated > 0)
        parts << QString::number(*r.repeated) + QStringLiteral(" repeated in the file");
    if (r.flipped.value_or(false))
        parts << QStringLiteral("signs flipped");
    // Drops any part that came out empty, such as an empty format name, so no doubled separator
    // appears. For example, a CSV of 12 rows gives "CSV · 12 rows".
    parts.removeAll(QString());
    return parts.join(QStringLiteral(" · "));
}

Icon checkIcon(const std::optional<engine::ImportResult>& preview)
{
    if (!preview)
        return {QStringLiteral("doc"), Tone::Secondary, {}};
    // The check value is tested first. The skipped flag decides the icon only when check is none
    // of the four known words, and no preview at all gives the plain document icon.
    const QString check = preview->check.value_or(QString());
    if (check == QLatin1String("tied") || check == QLatin1String("exact"))
        return {QStringLiteral("checkmark.seal.fill"), Tone::Green,
                QStringLiteral("Adds up to the statement's own balances (or is the bank's exact download)")};
    if (check == QLatin1String("failed"))
        return {QStringLiteral("exclamationmark.triangle.fill"), Tone::Red,
                QStringLiteral("Does not add up to the statement's balances")};
    if (check == QLatin1String("unchecked"))
        return {QStringLiteral("circle.dashed"), Tone::Secondary,
                QStringLiteral("No balances in the file to check against")};
    if (preview->skipped.value_or(false))
        return {QStringLiteral("checkmark.circle"), Tone::Secondary, {}};
    return {QStringLiteral("doc"), Tone::Secondary, {}};
}

QList<Line> statusLines(bool reading, const std::optional<engine::ImportResult>& preview, const QString& raw,
                        const QLocale& locale)
{
    // Reading wins over everything. Having no preview after reading means the read failed, so the
    // raw tool text is turned into the red line.
    if (reading)
        return {{QStringLiteral("Reading…"), Line::Callout, Tone::Secondary}};
    if (!preview)
        return {{ToolReplies::failureLine(raw, QStringLiteral("Could not read this file.")), Line::Callout, Tone::Red}};
    if (preview->skipped.value_or(false))
        return {{preview->note.value_or(QStringLiteral("already imported")), Line::Callout, Tone::Secondary}};
    // The summary is always first. The note follows in red only when the check failed. The error
    // is left out when the result asks for an account or for force.
    QList<Line> lines{{summary(*preview, locale), Line::Callout, Tone::Primary}};
    if (preview->note && !preview->note->isEmpty())
        lines.append(
            {*preview->note, Line::Caption, preview->check == QStringLiteral("failed") ? Tone::Red : Tone::Secondary});
    if (preview->error && !preview->needs_account.value_or(false) && !preview->needs_force.value_or(false))
        lines.append({*preview->error, Line::Caption, Tone::Red});
    return lines;
}

QString resultLine(const std::optional<engine::ImportResult>& result)
{
    if (!result)
        return QStringLiteral("not imported");
    if (result->skipped.value_or(false))
        return result->note.value_or(QStringLiteral("already imported"));
    if (result->ok) {
        // For example, 12 added to Checking with 2 duplicates reads "12 rows added to Checking · 2
        // were already there". A missing account shows "?".
        QString line = rowsText(result->added.value_or(0)) + QStringLiteral(" added to ")
                       + result->account.value_or(QStringLiteral("?"));
        if (result->duplicates && *result->duplicates >= 1)
            line +=
                QStringLiteral(" · ") + QString::number(*result->duplicates) + QStringLiteral(" were already there");
        if (result->repeated && *result->repeated >= 1)
            line +=
                QStringLiteral(" · ") + QString::number(*result->repeated) + QStringLiteral(" repeated in the file");
        return line;
    }
    return result->error.value_or(QStringLiteral("not imported"));
}

Icon resultIcon(const std::optional<engine::ImportResult>& result)
{
    // Only a result marked ok is green; a missing or failed result gets the red octagon.
    if (result && result->ok)
        return {QStringLiteral("checkmark.circle.fill"), Tone::Green, {}};
    return {QStringLiteral("xmark.octagon.fill"), Tone::Red, {}};
}

QString importTitle(qsizetype ready)
{
    // For example, 1 gives "Import 1 file" and 3 gives "Import 3 files".
    return QStringLiteral("Import ") + QString::number(ready) + QStringLiteral(" file")
           + (ready == 1 ? QString() : QStringLiteral("s"));
}

} // namespace ImportRows
