/*
 * Turns the import tool's JSON reply into ImportResult values and decides which statement files
 * take the PDF route. firstImportResult finds the reply in the tool's output and reads its
 * "results" array. It hands each element to fromJson, which reads every key through one
 * ObjectReader and checks it once at the end.
 */
#include "engine/ImportResult.h"

#include "engine/ToolReplies.h"
#include "platform/Json.h"

#include <QFileInfo>

namespace engine {

std::optional<ImportResult> ImportResult::fromJson(const QJsonValue& value)
{
    Json::ObjectReader o(value);
    ImportResult r;
    r.file = o.text("file");
    r.ok = o.boolean("ok");
    r.skipped = o.optBoolean("skipped");
    r.error = o.optText("error");
    r.note = o.optText("note");
    r.format = o.optText("format");
    r.kind = o.optText("kind");
    r.hint = o.optText("hint");
    r.start = o.optText("start");
    r.end = o.optText("end");
    r.rows = o.optInteger("rows");
    r.opening = o.optNumber("opening");
    r.closing = o.optNumber("closing");
    r.check = o.optText("check");
    r.flipped = o.optBoolean("flipped");
    r.account = o.optText("account");
    r.account_number = o.optText("account_number");
    r.added = o.optInteger("added");
    r.duplicates = o.optInteger("duplicates");
    r.repeated = o.optInteger("repeated");
    r.needs_account = o.optBoolean("needs_account");
    r.needs_force = o.optBoolean("needs_force");
    r.out = o.optNumber("out");
    r.in = o.optNumber("in");
    // Checked once, after every read: a failure in any read above leaves the whole result absent
    // rather than partly filled.
    if (!o.ok())
        return std::nullopt;
    return r;
}

std::optional<ImportResult> firstImportResult(const QString& output)
{
    const std::optional<QJsonValue> reply = ToolReplies::fromFirstBrace(output);
    if (!reply)
        return std::nullopt;
    Json::ObjectReader o(*reply);
    const QJsonArray results = o.array("results");
    if (!o.ok())
        return std::nullopt;
    std::optional<ImportResult> first;
    for (const QJsonValue& element : results) {
        std::optional<ImportResult> result = ImportResult::fromJson(element);
        if (!result)
            return std::nullopt; // one bad result fails the whole reply
        // Elements after the first are still decoded, so a bad one anywhere fails the reply; an
        // empty array leaves first unset.
        if (!first)
            first = std::move(result);
    }
    return first;
}

bool isPdfStatement(const QString& path)
{
    // suffix() is the text after the last dot, so "May.PDF" qualifies and a bare name "pdf" has no
    // suffix and does not.
    return QFileInfo(path).suffix().toLower() == QStringLiteral("pdf");
}

} // namespace engine
