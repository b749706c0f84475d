/*
 * Builds a scrollable list with one group box per card in the store, each holding a CardRules
 * editor under a bold heading, above a bar with the store's error, a note on held fields, Revert
 * and Save. The store's cardsChanged drives rebuild, which reuses boxes by card id and puts them
 * in store order. holdSave re-reads every editor's held fields after each rebuild, each hold or
 * budget-text change and each save. Save and delete both end in redraw, which runs the render
 * callback off the main thread and then posts a Rendered notice on the main thread.
 */
#include "board/CardsTab.h"

#include "board/CardRules.h"
#include "platform/gui/AmountField.h"
#include "engine/Engine.h"
#include "model/CardsStore.h"
#include "platform/Notifications.h"
#include "platform/Queues.h"
#include "platform/gui/Appearance.h"
#include "platform/gui/Confirm.h"
#include "platform/gui/Keys.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QString titleOf(const ProjectCard& card)
{
    // An empty emoji gives the bare name; otherwise emoji and name are joined by one space, so
    // emoji E and name Rent give "E Rent".
    return card.emoji.isEmpty() ? card.name : card.emoji + QLatin1Char(' ') + card.name;
}

} // namespace

CardsTab::CardsTab(CardsStore& cards, Engine& engine, QWidget* parent)
    : CardsTab(
        cards, [e = &engine] { e->renderCards(); }, parent)
{
}

CardsTab::CardsTab(CardsStore& cards, std::function<void()> render, QWidget* parent)
    : QWidget(parent), m_cards(cards), m_render(std::move(render))
{
    // The default confirmation asks through Confirm with a "Delete" button; setConfirm replaces it
    // before a delete is requested.
    m_confirm = [this](const QString& title, const QString& text) {
        return Confirm::ask(this, title, title, text, QStringLiteral("Delete"));
    };
    // build runs last so the store, render callback and confirmation are all set before rebuild
    // creates the first editors.
    build();
}

void CardsTab::build()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* scroll = new QScrollArea(this);
    // Kept so revealHeld can scroll a red field into view.
    m_scroll = scroll;
    // A resizable widget makes the content follow the viewport's width, so labels and editors wrap
    // instead of scrolling sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(14);
    auto* intro = new QLabel(
        QStringLiteral("A card adds up everything that lands on it — by these rules, plus rows you tag by hand on the "
                       "Ledger. Match words are compared against the payee (any case, any part)."),
        content);
    intro->setTextFormat(Qt::PlainText);
    intro->setWordWrap(true);
    intro->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(intro);
    // Holds only the card boxes; rebuild inserts them at indices 0 to n-1, so the intro above and
    // the empty label below stay outside it.
    m_sections = new QVBoxLayout;
    m_sections->setSpacing(14);
    column->addLayout(m_sections);
    m_empty = new QLabel(QStringLiteral("No cards yet. Make one with + → New card… in the main window (Ctrl+Shift+N)."),
                         content);
    m_empty->setTextFormat(Qt::PlainText);
    m_empty->setWordWrap(true);
    m_empty->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(m_empty);
    // The stretch keeps a short list at the top instead of spreading it down the tab.
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(18, 6 + 8, 18, 12);
    m_error = new QLabel(this);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    QFont small = m_error->font();
    small.setPixelSize(11);
    m_error->setFont(small);
    Appearance::setTextRole(m_error, Appearance::Role::Red);
    auto* messages = new QVBoxLayout;
    messages->setSpacing(2);
    messages->addWidget(m_error);
    m_held = new QLabel(this);
    m_held->setObjectName(QStringLiteral("heldFields"));
    // Rich text so the note from CardRules::heldNote can carry a link; any activated link calls
    // revealHeld, whatever its target.
    m_held->setTextFormat(Qt::RichText);
    m_held->setWordWrap(true);
    m_held->setFont(small);
    m_held->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    Appearance::setTextRole(m_held, Appearance::Role::Red);
    m_held->hide();
    connect(m_held, &QLabel::linkActivated, this, &CardsTab::revealHeld);
    messages->addWidget(m_held);
    bar->addLayout(messages, 1);
    auto* revertButton = new QPushButton(QStringLiteral("Revert"), this);
    m_save = new QPushButton(QStringLiteral("Save && redraw"), this);
    m_save->setToolTip(QStringLiteral("Ctrl+S"));
    connect(revertButton, &QPushButton::clicked, this, &CardsTab::revert);
    connect(m_save, &QPushButton::clicked, this, &CardsTab::saveAndRedraw);
    Keys::saveWith(this, m_save);
    bar->addWidget(revertButton);
    bar->addWidget(m_save);
    outer->addLayout(bar);

    // Connected before the first rebuild so no store change can fall between the two.
    connect(&m_cards, &CardsStore::cardsChanged, this, &CardsTab::rebuild);
    connect(&m_cards, &CardsStore::errorChanged, this, [this] { m_error->setText(m_cards.error()); });
    // The signals report only later changes, so the current error and card list are applied once
    // here.
    m_error->setText(m_cards.error());
    rebuild();
}

void CardsTab::rebuild()
{
    // One section per card, kept by id so an editor with focus survives a change of its own card.
    QList<QPair<QString, QGroupBox*>> kept;
    // Each card takes its own box out of this map, so what remains afterwards belongs to cards no
    // longer in the store.
    QHash<QString, QGroupBox*> old;
    for (const auto& [id, box] : std::as_const(m_boxes))
        old.insert(id, box);
    for (const ProjectCard& card : m_cards.cards()) {
        QGroupBox* box = old.take(card.id);
        // A card without a box, or whose box an earlier card in this pass already took, gets a new
        // one; with two cards sharing an id, the second take finds nothing and builds its own.
        if (!box || std::any_of(kept.cbegin(), kept.cend(), [&](const auto& p) { return p.second == box; })) {
            box = new QGroupBox;
            auto* inner = new QVBoxLayout(box);
            inner->setContentsMargins(12, 10, 12, 10);
            // The card's name as a label of its own: a group box's title is measured without the emoji font's
            // wider glyphs and comes out cut.
            auto* heading = new QLabel(box);
            // The object name is how the heading is found again below when a reused box is
            // retitled.
            heading->setObjectName(QStringLiteral("cardHeading"));
            QFont bold = heading->font();
            bold.setBold(true);
            heading->setFont(bold);
            heading->setTextFormat(Qt::PlainText);
            inner->addWidget(heading);
            // Copied so the delete callback keeps its own id once the loop's card reference is
            // gone.
            const QString id = card.id;
            auto* editor = new CardRules(
                m_cards, id, [this, id] { requestDelete(id); }, box);
            // Both signals re-run holdSave, so the bar follows the fields while the user types.
            connect(editor, &CardRules::holdChanged, this, &CardsTab::holdSave);
            // The bar names a red budget with the text it shows now.
            connect(editor->budgetField(), &QLineEdit::textChanged, this, &CardsTab::holdSave);
            inner->addWidget(editor);
        }
        // Stored on the box and refreshed for reused boxes too, so a rename reaches heldFields and
        // sectionTitle without asking the store.
        box->setProperty("cardTitle", titleOf(card));
        if (auto* heading = box->findChild<QLabel*>(QStringLiteral("cardHeading")))
            heading->setText(titleOf(card));
        kept.append({card.id, box});
    }
    for (QGroupBox* box : std::as_const(old)) {
        m_sections->removeWidget(box);
        // deleteLater rather than delete, so an editor whose own callback led to this rebuild is
        // not destroyed while that call is still running.
        box->deleteLater();
    }
    for (int i = 0; i < kept.size(); ++i)
        m_sections->insertWidget(i, kept[i].second);
    m_boxes = kept;
    m_empty->setVisible(m_cards.cards().isEmpty());
    // Boxes may have come or gone, so the held note is worked out again.
    holdSave();
}

QList<QPair<QString, QLineEdit*>> CardsTab::heldFields() const
{
    QList<QPair<QString, QLineEdit*>> held;
    // Walks m_boxes, so fields come in store order and each is paired with its box's stored title.
    for (const auto& [id, box] : m_boxes) {
        if (auto* editor = box->findChild<CardRules*>())
            for (QLineEdit* field : editor->heldFields())
                held.append({box->property("cardTitle").toString(), field});
    }
    return held;
}

void CardsTab::holdSave()
{
    // One red field keeps its card's last good value; it holds back no other card's edits, and the bar says where it
    // is, however far the list is scrolled.
    const auto held = heldFields();
    if (held.isEmpty()) {
        m_held->hide();
        m_held->clear();
        return;
    }
    // Only the first held field is named; the count of the others is passed, so three held fields
    // give 2.
    const auto& [card, field] = held.first();
    m_held->setText(CardRules::heldNote(card, field, held.size() - 1));
    m_held->show();
}

QStringList CardsTab::heldTexts() const
{
    QStringList out;
    for (const auto& [card, field] : heldFields())
        out << QStringLiteral("“%1” in %2 › %3").arg(field->text(), card, field->accessibleName());
    return out;
}

void CardsTab::revealHeld()
{
    const auto held = heldFields();
    if (held.isEmpty())
        return;
    QLineEdit* field = held.first().second;
    // The 40-pixel margins keep the field clear of the viewport's edges; the field is the first
    // held one in store order.
    m_scroll->ensureWidgetVisible(field, 40, 40);
    field->setFocus(Qt::OtherFocusReason);
}

QList<CardRules*> CardsTab::editors() const
{
    QList<CardRules*> out;
    for (const auto& [id, box] : m_boxes)
        out << box->findChild<CardRules*>();
    return out;
}

QString CardsTab::sectionTitle(const QString& id) const
{
    for (const auto& [boxId, box] : m_boxes)
        if (boxId == id)
            return box->property("cardTitle").toString();
    // An empty string when no box has that id.
    return {};
}

void CardsTab::revert()
{
    // The store reloads first, so the editors' load below reads the reloaded cards; reused boxes
    // keep their editors, which is why they must be told.
    m_cards.load();
    // The editors show the file's texts again; otherwise a reverted card would keep showing what was typed.
    for (CardRules* editor : editors())
        editor->load();
}

void CardsTab::saveAndRedraw()
{
    // A day or a budget still being typed is saved as it is shown, whichever way the save came; a text that names none
    // keeps the card's last good value (the bar names it) and holds back nothing else.
    for (CardRules* editor : editors())
        editor->takeTyped();
    // Runs after takeTyped so the bar names only the texts that were not taken, before the store
    // writes.
    holdSave();
    m_cards.save();
    redraw();
}

void CardsTab::requestDelete(const QString& id)
{
    // Marks the pending id while the dialog is open; a second requestDelete started meanwhile
    // resets it when it ends, so this outer call then removes nothing.
    m_confirmDelete = id;
    const bool yes = m_confirm(QStringLiteral("Delete this card?"),
                               QStringLiteral("The rows stay in the ledger; only the card and its hand tags go."));
    if (yes && m_confirmDelete) {
        m_cards.remove(*m_confirmDelete);
        redraw();
    }
    m_confirmDelete.reset();
}

void CardsTab::redraw()
{
    // A copy of the callback goes to the background task, so the task never touches this tab,
    // which may be gone by the time it runs.
    auto render = m_render;
    inBackground([render] {
        if (render)
            render();
        // Posted on the main thread once render has returned, and also when no render callback was
        // set.
        onMain([] { NotificationHub::instance().post(Notice::Rendered); });
    });
}
