#include "board/CardRulesSheet.h"

#include "board/CardDetailSheet.h"
#include "board/CardRules.h"
#include "board/PlainLabels.h"
#include "model/CardsStore.h"
#include "platform/gui/AmountField.h"
#include "platform/gui/Appearance.h"
#include "platform/gui/FittedScrollArea.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

using CardSheets::plainLabel;
using CardSheets::secondaryLabel;

namespace {
constexpr int kFormHeight = 480;
} // namespace

CardRulesSheet::CardRulesSheet(CardDetailSheet& sheet, CardsStore& store, QWidget* parent)
    : QDialog(parent), m_sheet(sheet), m_store(store)
{
    setModal(true);
    setFixedWidth(700);
    const auto card = store.card(sheet.id());
    m_atOpen = card;
    setWindowTitle(QStringLiteral("Rules for ") + (card ? card->name : QString()));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (!card) {
        m_gone = plainLabel(QStringLiteral("This card is gone."), this);
        m_gone->setContentsMargins(16, 16, 16, 8);
        column->addWidget(m_gone);
        // Without a card there is nothing to save or cancel; a way out is still needed.
        auto* row = new QHBoxLayout;
        row->setContentsMargins(16, 0, 16, 12);
        row->addStretch(1);
        auto* close = new QPushButton(QStringLiteral("Close"), this);
        connect(close, &QPushButton::clicked, this, &QDialog::reject);
        row->addWidget(close);
        column->addLayout(row);
        return;
    }
    auto* title = plainLabel(QStringLiteral("Rules for ") + card->name, this);
    QFont f = title->font();
    f.setPixelSize(15);
    f.setWeight(QFont::DemiBold);
    title->setFont(f);
    title->setContentsMargins(16, 14, 16, 0);
    column->addWidget(title);
    auto* intro = secondaryLabel(
        QStringLiteral("Rows whose payee contains a match word, or whose category is listed, land here by themselves "
                       "(inside the window, if set). Hand tags on the Ledger are separate and stay. No rules = a plain "
                       "note."),
        13, this);
    intro->setContentsMargins(16, 4, 16, 10);
    column->addWidget(intro);

    auto* form = new QWidget(this);
    form->setObjectName(QStringLiteral("rulesForm"));
    form->setStyleSheet(QStringLiteral("#rulesForm { background: palette(base); border-top: 1px solid palette(mid); "
                                       "border-bottom: 1px solid palette(mid); }"));
    auto* formLayout = new QVBoxLayout(form);
    formLayout->setContentsMargins(16, 14, 16, 14);
    m_editor = new CardRules(
        store, sheet.id(),
        [this] {
            m_wantsDelete = true;
            reject();
        },
        form);
    formLayout->addWidget(m_editor);
    formLayout->addStretch(1);
    auto* scroll = new QScrollArea(this);
    m_scroll = scroll;
    scroll->setWidget(form);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMaximumHeight(kFormHeight);
    column->addWidget(scroll, 1);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(16, 12, 16, 12);
    m_error = plainLabel(QString(), this);
    QFont small = m_error->font();
    small.setPixelSize(11);
    m_error->setFont(small);
    Appearance::setTextRole(m_error, Appearance::Role::Red);
    m_error->setWordWrap(true);
    auto* messages = new QVBoxLayout;
    messages->setSpacing(2);
    messages->addWidget(m_error);
    m_held = plainLabel(QString(), this);
    m_held->setObjectName(QStringLiteral("heldFields"));
    m_held->setTextFormat(Qt::RichText);
    m_held->setFont(small);
    m_held->setWordWrap(true);
    m_held->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    Appearance::setTextRole(m_held, Appearance::Role::Red);
    m_held->hide();
    connect(m_held, &QLabel::linkActivated, this, &CardRulesSheet::revealHeld);
    messages->addWidget(m_held);
    row->addLayout(messages, 1);
    auto* cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton->setAutoDefault(false);
    auto* save = new QPushButton(QStringLiteral("Save && redraw"), this);
    save->setDefault(true);
    connect(cancelButton, &QPushButton::clicked, this, &CardRulesSheet::cancel);
    connect(save, &QPushButton::clicked, this, &CardRulesSheet::saveAndRedraw);
    connect(m_editor, &CardRules::holdChanged, this, &CardRulesSheet::updateHeld);
    connect(m_editor->budgetField(), &QLineEdit::textChanged, this, &CardRulesSheet::updateHeld);
    row->addWidget(cancelButton);
    row->addWidget(save);
    column->addLayout(row);
    connect(&store, &CardsStore::errorChanged, this, &CardRulesSheet::updateError);
    updateError();
    // The form 480 high, or what the screen leaves it: the rules scroll and the buttons stay in view.
    fitToScreen(this, QSize(700, 0));
    resize(700, sizeHint().height() - scroll->sizeHint().height() + kFormHeight);
    // The sheet is for the rules: what is typed first goes into the match words, not the emoji box above them.
    m_editor->field(CardRules::F::Match)->setFocus();
}

void CardRulesSheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog selects the text of the field it opens in, so the first key would replace every match word there
    // is: the cursor waits at their end instead, to add one more.
    if (!m_editor)
        return;
    QTimer::singleShot(0, this, [this] {
        if (QLineEdit* match = m_editor->field(CardRules::F::Match); focusWidget() == match)
            match->end(false);
    });
}

void CardRulesSheet::updateError()
{
    if (m_error)
        m_error->setText(m_store.error());
}

void CardRulesSheet::updateHeld()
{
    const QList<QLineEdit*> held = m_editor ? m_editor->heldFields() : QList<QLineEdit*>();
    m_held->setVisible(!held.isEmpty());
    m_held->setText(held.isEmpty()
                        ? QString()
                        : CardRules::heldNote(m_store.card(m_sheet.id()) ? m_store.card(m_sheet.id())->name : QString(),
                                              held.first(), held.size() - 1));
}

void CardRulesSheet::revealHeld()
{
    const QList<QLineEdit*> held = m_editor ? m_editor->heldFields() : QList<QLineEdit*>();
    if (held.isEmpty())
        return;
    m_scroll->ensureWidgetVisible(held.first(), 40, 40);
    held.first()->setFocus(Qt::OtherFocusReason);
}

void CardRulesSheet::cancel()
{
    reject();
}

void CardRulesSheet::reject()
{
    // Escape is "Cancel": the rules typed here go back to what they were when the sheet opened. Only they do: the
    // store is not read again, which would drop every other unsaved edit of the board (a step, a summary).
    if (m_editor && !m_wantsDelete && m_atOpen) {
        if (const qsizetype i = m_store.indexOf(m_atOpen->id); i >= 0) {
            ProjectCard card = m_store.cards().at(i);
            CardRules::takeRules(card, *m_atOpen);
            m_store.setCard(i, card);
        }
    }
    QDialog::reject();
}

void CardRulesSheet::saveAndRedraw()
{
    // A day or a budget still being typed is taken as it is shown; a text that names none keeps the card's last good
    // value and holds back nothing else. The sheet then stays, naming that field.
    const bool whole = !m_editor || m_editor->takeTyped();
    m_store.save();
    m_sheet.redraw();
    if (whole) {
        accept();
        return;
    }
    // What Cancel puts back from here on is what was just saved.
    if (const auto saved = m_store.card(m_sheet.id()))
        m_atOpen = saved;
    updateHeld();
}
