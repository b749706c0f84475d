#pragma once

#include "model/ProjectCard.h"

#include <QHash>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

class AmountField;
class CardsStore;
class ColorDots;
class DateField;
class NameField;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

// Edits, in place, what decides which rows land on one card and how its chart is drawn. Writes go straight into the
// store's copy of the card (by id); saving and reverting are the host's business.
//
// A text field writes back only after the person has put focus into it since the card was last loaded, so showing a
// card never rewrites it, even where its stored lists would come out differently once split and joined again.
//
// The card may change under the editor (another editor of the same card, a card page's message, a reread of the
// file): each field whose member changed shows it again, except the one the person is typing in. So the texts are
// those of the card as it is, and a field writes only what the person changes in it.
//
// "From" and "To" are day fields: the card gets the day as yyyy-MM-dd, or nothing when the field is emptied; a text
// that names no day writes nothing, and holds back the host's save while the person's text is shown red. A stored
// text that is not a day is shown red, as it is, and stays stored until the person types a day over it.
class CardRules : public QWidget
{
    Q_OBJECT
public:
    enum class F
    {
        Emoji,
        Name,
        Match,
        Cats,
        Since,
        Until,
        Note,
        Groups
    };

    CardRules(CardsStore& store, const QString& id, std::function<void()> onDelete, QWidget* parent = nullptr);

    QString cardId() const { return m_id; }
    // Binds another card; a different id loads its texts.
    void setCardId(const QString& id);
    // Fills the texts from the card and forgets which fields were touched.
    void load();
    QSet<F> touched() const { return m_touched; }
    // Takes the budget as the field shows it, read whole as the person's locale writes amounts. An emptied field
    // leaves the budget as it was and shows it again; text that names no amount stays in sight, red, writes nothing
    // and holds the host's save (holdsSave) until it is mended or the card is loaded again.
    void commitBudget();
    // Before a save: the day field in focus takes what it shows, as leaving it would, and the budget is taken. False
    // while the person's text in "From" or "To" names no day: the host then saves nothing.
    bool takeTyped();
    // True while "From" or "To" shows, in red, a text the person typed that names no day, or "Budget" one that names
    // no amount.
    bool holdsSave() const;
    // The fields that show such a text, in the order of the form; each has the title it shows as accessible name.
    QList<QLineEdit*> heldFields() const;
    // Rich text naming a held field of the card titled `card` as a link ("#held"), saying that the card keeps its last
    // good value; `others` more fields held are counted after it.
    static QString heldNote(const QString& card, const QLineEdit* field, qsizetype others);

    QLineEdit* field(F f) const;
    DateField* dayField(F f) const;
    QPlainTextEdit* groupsEditor() const { return m_groups; }
    AmountField* budgetField() const { return m_budget; }
    QComboBox* stackPicker() const { return m_stack; }
    QComboBox* shapePicker() const { return m_shape; }
    ColorDots* dots() const { return m_dots; }

    // Comma-separated words: empty pieces dropped, each trimmed of blanks and tabs, lower-cased when asked.
    static QStringList words(const QString& text, bool lower);
    // "Label: word, word" lines; lines without a label or without anything after the colon are skipped.
    static QList<ProjectCard::Group> parseGroups(const QString& text);
    static QString groupsText(const QList<ProjectCard::Group>& groups);
    // Copies the members this editor writes (emoji, name, colour, words, categories, window, budget, note, chart bands
    // and shape, groups) from `from` into `into`, leaving the rest of `into` (its steps, links, summary) as it is.
    static void takeRules(ProjectCard& into, const ProjectCard& from);

signals:
    // holdsSave() may have changed.
    void holdChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Shows the texts of the members that changed since they were shown, but for the field being typed in.
    void refresh();
    void fill(F f, const ProjectCard& card);
    // The member behind a field, as the card stores it: what tells whether it changed under the editor.
    static QString stored(F f, const ProjectCard& card);
    void commit(F f);
    static QString budgetText(double budget);
    void showBudget(double budget);
    void write(const std::function<void(ProjectCard&)>& change);
    void write(std::optional<F> f, const std::function<void(ProjectCard&)>& change);
    void syncDirect();
    QString text(F f) const;

    CardsStore& m_store;
    QString m_id;
    QString m_loadedFor;
    QSet<F> m_touched;
    // The card's groups when the groups field last took the focus.
    QList<ProjectCard::Group> m_groupsBefore;
    // Each field's member as it was when the field was last filled or last wrote.
    QHash<F, QString> m_shown;
    // What "From" and "To" showed when they were last filled from the card.
    QHash<F, QString> m_filled;
    std::function<void()> m_onDelete;
    bool m_loading = false;

    QLineEdit* m_emoji = nullptr;
    NameField* m_name = nullptr;
    QLineEdit* m_match = nullptr;
    QLineEdit* m_cats = nullptr;
    DateField* m_since = nullptr;
    DateField* m_until = nullptr;
    AmountField* m_budget = nullptr;
    QLineEdit* m_note = nullptr;
    QPlainTextEdit* m_groups = nullptr;
    QComboBox* m_stack = nullptr;
    QComboBox* m_shape = nullptr;
    ColorDots* m_dots = nullptr;
    QLabel* m_idLabel = nullptr;
};
