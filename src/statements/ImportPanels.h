#pragma once

#include <QList>
#include <QStringList>
#include <QUrl>

#include <optional>

class QWidget;

// The open panels that pick statement files and a budget spreadsheet.
namespace ImportPanels {
// Statement files (CSV, TSV, text, OFX, QFX, QBO, PDF), several at once; empty when cancelled.
QList<QUrl> pickStatements(QWidget* parent = nullptr);
// One budget file (Excel, CSV, TSV, text); nothing when cancelled.
std::optional<QUrl> pickBudget(QWidget* parent = nullptr);

// The name filters of the two panels, in the order shown.
QStringList statementFilters();
QStringList budgetFilters();
} // namespace ImportPanels
