#pragma once

#include "model/ProjectCard.h"

#include <QDialog>

#include <optional>

class CardDetailSheet;
class CardRules;
class CardsStore;
class QLabel;

// The sheet over an open card that edits its rules, with "Cancel" (reload cards.json) and "Save & redraw".
class CardRulesSheet : public QDialog
{
    Q_OBJECT
public:
    CardRulesSheet(CardDetailSheet& sheet, CardsStore& store, QWidget* parent = nullptr);

    CardRules* editor() const { return m_editor; }
    bool wantsDelete() const { return m_wantsDelete; }
    QLabel* errorLabel() const { return m_error; }
    bool showsGone() const { return m_gone != nullptr; }

    void cancel();
    void saveAndRedraw();
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateError();

    CardDetailSheet& m_sheet;
    CardsStore& m_store;
    // The card as the sheet found it: what Cancel puts back of the rules, and only of the rules.
    std::optional<ProjectCard> m_atOpen;
    CardRules* m_editor = nullptr;
    QLabel* m_error = nullptr;
    QLabel* m_gone = nullptr;
    bool m_wantsDelete = false;
};
