#pragma once

#include "core/BudgetModel.h"

#include <QDialog>
#include <QJsonObject>
#include <QMap>
#include <QPointer>

#include <optional>

class Engine;
class Debouncer;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QWidget;

// The budget editor sheet, scrolled to `focusLine` once the budget is loaded.
class BudgetEditor : public QDialog
{
    Q_OBJECT
public:
    using Kind = budget::Kind;
    using Period = budget::Period;
    using Line = budget::Line;
    using Part = budget::Part;

    BudgetEditor(const std::optional<QString>& focusLine, Engine& engine, QWidget* parent = nullptr);
    ~BudgetEditor() override;

    std::optional<QString> focusLine() const { return m_focusLine; }

    // Reads budget.json, then fetches the category list and the actual spending in the background.
    void load();
    // Writes budget.json, redraws the budget and today pages, announces the redraw and closes; on failure it says
    // why in the message line and stays open.
    void save();
    void fillFromSpending();
    void addTypical();
    void addLine(Kind kind);
    void split(const QUuid& id);
    void join(const QUuid& id);
    void changeKind(const QUuid& id, Kind kind);
    void toggle(const QString& category, const QUuid& owner);
    // The debounced guess (0.8 s) and the guess at once.
    void guessSoon(const QUuid& id);
    void guess(const QUuid& id, bool force);

    // State, for the window and for tests.
    const QList<Line>& lines() const { return m_lines; }
    void setLines(const QList<Line>& lines);
    const QStringList& choices() const { return m_choices; }
    const std::optional<engine::Spending>& spending() const { return m_spending; }
    bool loaded() const { return m_loaded; }
    bool saving() const { return m_saving; }
    QString msg() const { return m_msg; }
    const QList<Line>& original() const { return m_original; }
    // The first reason the lines cannot be saved; a file the editor could not read comes first.
    std::optional<QString> problem() const;
    int guessRunsStarted() const { return m_guessRuns; }
    // The row widget of a line or part, and the category menu button of an owner (for tests and scrolling).
    QWidget* rowOf(const QUuid& id) const { return m_rows.value(id); }
    QToolButton* menuButtonOf(const QUuid& id) const { return m_menuButtons.value(id); }
    QPushButton* saveButton() const { return m_save; }
    QToolButton* startMenuButton() const { return m_start; }
    QScrollArea* scrollArea() const { return m_scroll; }

signals:
    void loadedChanged();
    void linesChanged();
    void guessApplied(const QUuid& id);
    void saved();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildWindow();
    void rebuildRows();
    // Scrolls the line `id` and its parts into sight once the rebuilt list has settled.
    void bringIntoSight(const QUuid& id, bool lastPartWins = false);
    QWidget* lineRow(const Line& line);
    QWidget* partRow(const Line& line, const Part& part);
    QWidget* addPartRow(const Line& line);
    QWidget* amountField(const QUuid& owner, double monthly, Period period);
    // Whether an amount field of the list is red: its text names no amount, and nothing may be saved.
    bool amountsRed() const;
    QToolButton* categoryMenu(const QStringList& current, const QUuid& owner);
    void fillMenu(QMenu* menu, const QUuid& owner);
    void setMonthly(const QUuid& owner, double monthly);
    void setPeriod(const QUuid& owner, Period period);
    void nameEdited(const QUuid& owner, const QString& text);
    void refreshTexts();
    void setMsg(const QString& msg);
    void scrollToFocus();
    // One of the two tools load() runs has answered; the second fills the editor.
    void answered();

    Engine& m_engine;
    std::optional<QString> m_focusLine;
    QList<Line> m_lines;
    QStringList m_choices;
    std::optional<engine::Spending> m_spending;
    bool m_loaded = false;
    int m_waiting = 0; // tools load() is still waiting for
    bool m_saving = false;
    bool m_appeared = false;
    QString m_msg;
    QString m_refusal;
    QList<Line> m_original;
    Debouncer* m_pendingGuess = nullptr;
    int m_guessRuns = 0;

    QToolButton* m_start = nullptr;
    QLabel* m_tip = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    QWidget* m_footer = nullptr;
    QLabel* m_spendFigure = nullptr;
    QLabel* m_saveFigure = nullptr;
    QLabel* m_incomeFigure = nullptr;
    QLabel* m_restFigure = nullptr;
    QLabel* m_restLabel = nullptr;
    QWidget* m_incomeBox = nullptr;
    QWidget* m_restBox = nullptr;
    QLabel* m_msgLabel = nullptr;
    QLabel* m_keptNote = nullptr;
    QLabel* m_problemLabel = nullptr;
    QPushButton* m_save = nullptr;
    QMap<QUuid, QWidget*> m_rows;
    QMap<QUuid, QToolButton*> m_menuButtons;
    QMap<QUuid, QLabel*> m_totalLabels;            // a split line's total
    QMap<QUuid, QList<QWidget*>> m_lineNameLabels; // "part of …" and "Add a part to …" under a line
};
