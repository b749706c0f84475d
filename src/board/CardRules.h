#pragma once

#include "model/ProjectCard.h"

#include <QSet>
#include <QWidget>

#include <functional>

class CardsStore;
class ColorDots;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

// Edits, in place, what decides which rows land on one card and how its chart is drawn. Writes go straight into the
// store's copy of the card (by id); saving and reverting are the host's business.
//
// A text field writes back only after the person has put focus into it since the card was last loaded, so showing a
// card never rewrites it, even where its stored lists would come out differently once split and joined again.
class CardRules : public QWidget
{
    Q_OBJECT
public:
    enum class F { Emoji, Name, Match, Cats, Since, Until, Note, Groups };

    CardRules(CardsStore& store, const QString& id, std::function<void()> onDelete, QWidget* parent = nullptr);

    QString cardId() const { return m_id; }
    // Binds another card; a different id loads its texts.
    void setCardId(const QString& id);
    // Fills the texts from the card and forgets which fields were touched.
    void load();
    QSet<F> touched() const { return m_touched; }
    // Takes the budget as the field shows it; text that does not read as an amount leaves the budget as it was and
    // the field shows the budget again.
    void commitBudget();

    QLineEdit* field(F f) const;
    QPlainTextEdit* groupsEditor() const { return m_groups; }
    QLineEdit* budgetField() const { return m_budget; }
    QComboBox* stackPicker() const { return m_stack; }
    QComboBox* shapePicker() const { return m_shape; }
    ColorDots* dots() const { return m_dots; }

    // Comma-separated words: empty pieces dropped, each trimmed of blanks and tabs, lower-cased when asked.
    static QStringList words(const QString& text, bool lower);
    // "Label: word, word" lines; lines without a label or without anything after the colon are skipped.
    static QList<ProjectCard::Group> parseGroups(const QString& text);
    static QString groupsText(const QList<ProjectCard::Group>& groups);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void commit(F f);
    static QString budgetText(double budget);
    void showBudget(double budget);
    void write(const std::function<void(ProjectCard&)>& change);
    void syncDirect();
    QString text(F f) const;

    CardsStore& m_store;
    QString m_id;
    QString m_loadedFor;
    QSet<F> m_touched;
    std::function<void()> m_onDelete;
    bool m_loading = false;

    QLineEdit* m_emoji = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_match = nullptr;
    QLineEdit* m_cats = nullptr;
    QLineEdit* m_since = nullptr;
    QLineEdit* m_until = nullptr;
    QLineEdit* m_budget = nullptr;
    QLineEdit* m_note = nullptr;
    QPlainTextEdit* m_groups = nullptr;
    QComboBox* m_stack = nullptr;
    QComboBox* m_shape = nullptr;
    ColorDots* m_dots = nullptr;
    QLabel* m_idLabel = nullptr;
};
