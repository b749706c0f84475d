#pragma once

#include "model/ProjectCard.h"

#include <QDialog>

#include <optional>

class CardDetailSheet;
class CardRules;
class CardsStore;
class QLabel;
class QScrollArea;

// The sheet over an open card that edits its rules, with "Cancel" (reload cards.json) and "Save & redraw". A field
// whose text names no day or amount keeps the card's last good value and holds back nothing else: the save writes the
// rest and the sheet stays open, naming the field.
class CardRulesSheet : public QDialog
{
    Q_OBJECT
public:
    CardRulesSheet(CardDetailSheet& sheet, CardsStore& store, QWidget* parent = nullptr);

    CardRules* editor() const { return m_editor; }
    bool wantsDelete() const { return m_wantsDelete; }
    QLabel* errorLabel() const { return m_error; }
    // Names a field whose text is not a day or an amount (the card keeps its last good value there), a link that
    // brings it into view.
    QLabel* heldLabel() const { return m_held; }
    bool showsGone() const { return m_gone != nullptr; }

    void cancel();
    void saveAndRedraw();
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateError();
    void updateHeld();
    void revealHeld();

    CardDetailSheet& m_sheet;
    CardsStore& m_store;
    // The card as the sheet found it: what Cancel puts back of the rules, and only of the rules.
    std::optional<ProjectCard> m_atOpen;
    CardRules* m_editor = nullptr;
    QLabel* m_error = nullptr;
    QLabel* m_held = nullptr;
    QScrollArea* m_scroll = nullptr;
    QLabel* m_gone = nullptr;
    bool m_wantsDelete = false;
};
