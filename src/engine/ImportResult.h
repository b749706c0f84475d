#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace engine {

// One statement file's import or dry-run result, as the import tool reports it.
struct ImportResult
{
    QString file;
    bool ok = false;
    std::optional<bool> skipped;
    std::optional<QString> error;
    std::optional<QString> note;
    std::optional<QString> format;
    std::optional<QString> kind;
    std::optional<QString> hint;
    std::optional<QString> start;
    std::optional<QString> end;
    std::optional<qint64> rows;
    std::optional<double> opening;
    std::optional<double> closing;
    std::optional<QString> check;
    std::optional<bool> flipped;
    std::optional<QString> account;
    std::optional<QString> account_number; // the digits the file gives its account ("6789"), where it gives them
    std::optional<qint64> added;
    std::optional<qint64> duplicates;
    std::optional<qint64> repeated; // rows the file gives twice, filed once
    std::optional<bool> needs_account;
    std::optional<bool> needs_force;
    std::optional<double> out;
    std::optional<double> in;

    // The file followed directly by the account (nothing when there is none).
    QString id() const { return file + account.value_or(QString()); }

    bool operator==(const ImportResult&) const = default;

    // Strict: "file" and "ok" are required, every other key may be missing or null.
    static std::optional<ImportResult> fromJson(const QJsonValue& value);
};

// The import tool's reply, {"results": [...]}, read from the first "{" of its
// output whatever its exit status; the first result, or absent when there is no
// reply, it does not decode, or its list is empty.
std::optional<ImportResult> firstImportResult(const QString& output);

// A statement goes the PDF way when its extension, in any case, is "pdf".
bool isPdfStatement(const QString& path);

} // namespace engine
