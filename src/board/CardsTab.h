#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class CardRules;
class CardsStore;
class Engine;
class QGroupBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QPushButton;
class QVBoxLayout;

// The settings window's "Cards" tab: every card's rules in one list, with its own "Revert" and "Save & redraw".
// After a save or a delete it redraws the card pages in the background and announces them with pursletRendered.
class CardsTab : public QWidget
{
    Q_OBJECT
public:
    CardsTab(CardsStore& cards, Engine& engine, QWidget* parent = nullptr);
    // A tab on a bare store (tests): `render` runs on a background thread where the engine's card render would.
    CardsTab(CardsStore& cards, std::function<void()> render, QWidget* parent = nullptr);

    void revert();
    void saveAndRedraw();
    // Asks, then removes the card, saves the store and redraws.
    void requestDelete(const QString& id);

    // The delete confirmation; a message box unless a test answers.
    void setConfirm(std::function<bool(const QString& title, const QString& text)> confirm)
    {
        m_confirm = std::move(confirm);
    }

    QList<CardRules*> editors() const;
    QString sectionTitle(const QString& id) const;
    QLabel* errorLabel() const { return m_error; }
    // Names the card and field whose text was not taken (red), a link that brings it into view; hidden when none.
    QLabel* heldLabel() const { return m_held; }
    // Scrolls the first field named by heldLabel() into view and puts the focus in it.
    void revealHeld();
    // Each field whose typed text was not taken, as “text” in Card › Field.
    QStringList heldTexts() const;
    QLabel* emptyLabel() const { return m_empty; }
    QPushButton* saveButton() const { return m_save; }
    std::optional<QString> confirmDelete() const { return m_confirmDelete; }

private:
    void build();
    void rebuild();
    void redraw();
    // Names the fields whose typed text names no day or amount: those keep the card's last good value when saving.
    void holdSave();
    // Each red field with the title of its card.
    QList<QPair<QString, QLineEdit*>> heldFields() const;

    CardsStore& m_cards;
    std::function<void()> m_render;
    std::function<bool(const QString&, const QString&)> m_confirm;
    std::optional<QString> m_confirmDelete;

    QVBoxLayout* m_sections = nullptr;
    QList<QPair<QString, QGroupBox*>> m_boxes;
    QLabel* m_empty = nullptr;
    QLabel* m_error = nullptr;
    QLabel* m_held = nullptr;
    QScrollArea* m_scroll = nullptr;
    QPushButton* m_save = nullptr;
};
