#pragma once

#include "engine/CategoryRecords.h"

#include <QList>
#include <QStringList>
#include <QWidget>

class Engine;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// The settings window's "Categories" tab: the categorization rules (payee words and the category they give),
// with a row to add one, a menu per rule to change its category, and a button to remove it. Every change goes
// through the categorize tool, then the list is read again and the category pages are redrawn a moment later.
//
// Self-contained: make it with the engine, `new CategoriesTab(engine, parent)`, and add it as a tab. It reads the
// rules each time it is shown.
class CategoriesTab : public QWidget
{
    Q_OBJECT
public:
    explicit CategoriesTab(Engine& engine, QWidget* parent = nullptr);

    // Words of at least 2 characters and a category that is not blank, both counted once trimmed.
    static bool canAdd(const QString& words, const QString& category);

    QList<engine::Rule> rules() const { return m_rules; }
    QStringList choices() const { return m_choices; }
    QString newWords() const { return m_newWords; }
    QString newCategory() const { return m_newCategory; }
    QString message() const { return m_msg; }

    void reload();
    void setNewWords(const QString& words);
    void setNewCategory(const QString& category);
    void add();
    void change(const engine::Rule& rule, const QString& category);
    void remove(const engine::Rule& rule);

    QLineEdit* wordsField() const { return m_wordsField; }
    QLineEdit* categoryField() const { return m_categoryField; }
    QToolButton* pickButton() const { return m_pick; }
    QPushButton* addButton() const { return m_add; }
    QLabel* messageLabel() const { return m_msgLabel; }
    QLabel* emptyLabel() const { return m_empty; }
    // The row of a rule, with its "category" menu button and its "remove" button, by object name.
    QWidget* ruleRow(const engine::Rule& rule) const;

signals:
    void stateChanged();
    // A list read has landed.
    void reloaded();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void after(int status, const QString& output, const QString& message);
    void rebuildRules();
    void rebuildPick();
    void refresh();

    Engine& m_engine;
    QList<engine::Rule> m_rules;
    QStringList m_choices;
    QString m_newWords;
    QString m_newCategory;
    QString m_msg;

    QLineEdit* m_wordsField = nullptr;
    QLineEdit* m_categoryField = nullptr;
    QToolButton* m_pick = nullptr;
    QPushButton* m_add = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    QLabel* m_empty = nullptr;
    QLabel* m_msgLabel = nullptr;
};
