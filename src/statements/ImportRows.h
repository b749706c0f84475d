#pragma once

#include "engine/ImportResult.h"
#include "statements/Symbols.h"

#include <QList>
#include <QLocale>
#include <QString>

#include <optional>

// The texts and icons of the import sheet's rows, worked out from the import tool's replies alone, so that the
// rows and the tests read the same answers.
namespace ImportRows {

struct Icon
{
    QString symbol;
    Symbols::Tone tone = Symbols::Tone::Secondary;
    QString help; // empty: no help text
    bool operator==(const Icon&) const = default;
};

struct Line
{
    enum Size
    {
        Callout,
        Caption
    };
    QString text;
    Size size = Callout;
    Symbols::Tone tone = Symbols::Tone::Secondary;
    bool operator==(const Line&) const = default;
};

// "Amount of rows" texts: "1 row", "0 rows", "12 rows".
QString rowsText(qint64 rows);

// One line describing a dry run or an import, its parts joined by " · ".
QString summary(const engine::ImportResult& result, const QLocale& locale = QLocale());

// The icon of a dry-run reply, or of no reply.
Icon checkIcon(const std::optional<engine::ImportResult>& preview);

// The lines under a file's name while files are reviewed.
QList<Line> statusLines(bool reading, const std::optional<engine::ImportResult>& preview, const QString& raw,
                        const QLocale& locale = QLocale());

// The line under a file's name once the import ran, and its icon.
QString resultLine(const std::optional<engine::ImportResult>& result);
Icon resultIcon(const std::optional<engine::ImportResult>& result);

// The Import button's title for a number of ready files.
QString importTitle(qsizetype ready);

} // namespace ImportRows
