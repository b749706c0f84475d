#pragma once

#include <QDialog>

#include <optional>

class Engine;

// The budget editor sheet, scrolled to `focusLine` once the budget is loaded.
class BudgetEditor : public QDialog
{
    Q_OBJECT
public:
    BudgetEditor(const std::optional<QString>& focusLine, Engine& engine, QWidget* parent = nullptr);

    std::optional<QString> focusLine() const { return m_focusLine; }

private:
    std::optional<QString> m_focusLine;
};
