#include "budget/BudgetEditor.h"

#include "app/Placeholder.h"

BudgetEditor::BudgetEditor(const std::optional<QString>& focusLine, Engine&, QWidget* parent)
    : QDialog(parent), m_focusLine(focusLine)
{
    fillPlaceholderSheet(this, QStringLiteral("Budget"), focusLine.value_or(QString()));
}
