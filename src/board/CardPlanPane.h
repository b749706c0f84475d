#pragma once

#include "model/ProjectCard.h"

#include <QDialog>
#include <QWidget>

class CardDetailSheet;
class CardRules;
class CardsStore;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

// The plan side of an open card: its summary, its checklist of steps, its links and its note on the numbers. Every
// change writes the card in the store through the sheet; the sheet's debounced commit saves it.
class CardPlanPane : public QWidget
{
    Q_OBJECT
public:
    CardPlanPane(CardDetailSheet& sheet, CardsStore& store, QWidget* parent = nullptr);

    // Redraws the lists for the card as it is now.
    void showCard(const ProjectCard& card);

    void addItem();
    void check(const ProjectCard::PlanItem& item);
    void uncheck(const ProjectCard::PlanItem& item);
    void remove(const ProjectCard::PlanItem& item);
    void addLink();
    void removeLink(const ProjectCard::PlanLink& link);

    QPlainTextEdit* summaryEditor() const { return m_summary; }
    QLineEdit* newItemField() const { return m_newItem; }
    QPushButton* addItemButton() const { return m_addItem; }
    QLineEdit* newLinkTitleField() const { return m_linkTitle; }
    QLineEdit* newLinkUrlField() const { return m_linkUrl; }
    QPushButton* addLinkButton() const { return m_addLink; }
    QLabel* emptyHint() const { return m_emptyHint; }
    QLabel* doneHeader() const { return m_doneHeader; }
    QLabel* noteLabel() const { return m_note; }
    QWidget* noteSection() const { return m_noteSection; }

private:
    QWidget* section(const QString& title, QWidget* content);
    void rebuildSteps(const ProjectCard& card);
    void rebuildLinks(const ProjectCard& card);

    CardDetailSheet& m_sheet;
    CardsStore& m_store;
    ProjectCard m_shown;
    bool m_first = true;

    QPlainTextEdit* m_summary = nullptr;
    QVBoxLayout* m_todoRows = nullptr;
    QVBoxLayout* m_doneRows = nullptr;
    QLineEdit* m_newItem = nullptr;
    QPushButton* m_addItem = nullptr;
    QLabel* m_emptyHint = nullptr;
    QLabel* m_doneHeader = nullptr;
    QVBoxLayout* m_linkRows = nullptr;
    QLineEdit* m_linkTitle = nullptr;
    QLineEdit* m_linkUrl = nullptr;
    QPushButton* m_addLink = nullptr;
    QWidget* m_noteSection = nullptr;
    QLabel* m_note = nullptr;
};
