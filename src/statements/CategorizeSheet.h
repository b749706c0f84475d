#pragma once

#include <QDialog>
#include <QStringList>

class Engine;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

// Makes one categorization rule for one payee a page asked about: the proposed words, the known categories as
// buttons filtered by what is typed, and a save through the categorize tool. After a save the pages that depend on
// categories are redrawn a moment later.
//
// Made by the main window with the payee and its current category from the page's "pick-category" message.
class CategorizeSheet : public QDialog
{
    Q_OBJECT
public:
    CategorizeSheet(const QString& payee, const QString& current, Engine& engine, QWidget* parent = nullptr);

    QString payee() const { return m_payee; }
    QString current() const { return m_current; }

    // The category names a filter text leaves, in their order.
    static QStringList filtered(const QStringList& choices, const QString& category);
    // Words of 2 to 80 characters and a category of 1 to 40, both counted once trimmed.
    static bool canSave(const QString& words, const QString& category);
    // The button label of a category.
    static QString choiceLabel(const QString& category);

    QString words() const { return m_words; }
    QString category() const { return m_category; }
    QStringList choices() const { return m_choices; }
    bool saving() const { return m_saving; }
    QString message() const { return m_msg; }
    bool loaded() const { return m_loaded; }

    void setWords(const QString& words);
    void setCategory(const QString& category);
    void save();

    QLineEdit* wordsField() const { return m_wordsField; }
    QLineEdit* categoryField() const { return m_categoryField; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }
    QList<QPushButton*> choiceButtons() const { return m_buttons; }
    QLabel* messageLabel() const { return m_msgLabel; }

signals:
    void stateChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void load();
    void refresh();
    void rebuildChoices();

    QString m_payee;
    QString m_current;
    Engine& m_engine;
    bool m_appeared = false;

    QString m_words;
    QString m_category;
    QStringList m_choices;
    bool m_saving = false;
    bool m_loaded = false;
    QString m_msg;

    QLineEdit* m_wordsField = nullptr;
    QLineEdit* m_categoryField = nullptr;
    QWidget* m_grid = nullptr;
    QGridLayout* m_gridLayout = nullptr;
    QList<QPushButton*> m_buttons;
    QLabel* m_msgLabel = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_save = nullptr;
};
