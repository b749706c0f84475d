/*
 * Builds the plan column of an open card and keeps it current: a summary editor, a checklist split
 * into open and done steps, a list of links and a note section. Each user action hands a change to
 * the sheet's write, which edits the card in the store; the widgets are never edited directly.
 * showCard receives the card as it now stands and compares it with m_shown, the copy last drawn.
 * It rebuilds only the lists that differ and leaves the summary editor alone while it already
 * holds the new text. Row buttons capture their step or link by value, so each acts on the item as
 * it was drawn.
 */
#include "board/CardPlanPane.h"

#include "board/BoardPaper.h"
#include "board/CardDetailSheet.h"
#include "board/CardRules.h"
#include "board/PlainLabels.h"
#include "model/CardsStore.h"
#include "platform/Texts.h"
#include "platform/gui/Appearance.h"
#include "platform/gui/Keys.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QTimer>
#include <QVBoxLayout>

using CardSheets::plainLabel;
using CardSheets::secondaryLabel;

namespace {

// Makes a borderless, auto-raised tool button that shows one glyph at 17 pixels. With no help
// text, the glyph itself becomes the accessible name, and a non-empty color tints the glyph
// through a style sheet.
QToolButton* glyphButton(const QString& glyph, const QString& help, QWidget* parent, const QString& color = {})
{
    auto* button = new QToolButton(parent);
    button->setText(glyph);
    button->setAutoRaise(true);
    button->setToolTip(help);
    button->setAccessibleName(help.isEmpty() ? glyph : help);
    button->setCursor(Qt::PointingHandCursor);
    QFont f = button->font();
    f.setPixelSize(17);
    button->setFont(f);
    if (!color.isEmpty())
        button->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; }").arg(color));
    else
        button->setStyleSheet(QStringLiteral("QToolButton { border: none; }"));
    return button;
}

// Empties a row layout by taking its first item until none is left. Widgets go through
// deleteLater, so a row can be cleared even while one of its own buttons is still delivering its
// click; the layout item itself is freed at once.
void clearRows(QVBoxLayout* rows)
{
    while (QLayoutItem* item = rows->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
}

// QString::trimmed strips every kind of whitespace at both ends, line breaks included, so text
// that passes the blank-and-tab check that enables Add can still come out empty here.
QString trimmedAll(const QString& text)
{
    return text.trimmed();
}

} // namespace

// Lays out four titled sections from top to bottom with 18-point margins and spacing; the stretch
// at the end keeps them at the top of the column.
CardPlanPane::CardPlanPane(CardDetailSheet& sheet, CardsStore& store, QWidget* parent)
    : QWidget(parent), m_sheet(sheet), m_store(store)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(18);

    m_summary = new QPlainTextEdit(this);
    m_summary->setMinimumHeight(84);
    m_summary->setMaximumHeight(200);
    m_summary->setTabChangesFocus(true);
    m_summary->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid palette(mid); border-radius: 6px; "
                                            "padding: 4px; background: palette(base); }"));
    // Comparing against m_shown.summary makes the editor ignore the textChanged it emits when
    // showCard loads a summary, so only typing reaches the store.
    connect(m_summary, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_summary->toPlainText();
        if (text == m_shown.summary)
            return;
        m_sheet.write([&](ProjectCard& c) { c.summary = text; });
    });
    column->addWidget(section(QStringLiteral("Summary"), m_summary));

    // Steps.
    auto* steps = new QWidget(this);
    auto* stepsColumn = new QVBoxLayout(steps);
    stepsColumn->setContentsMargins(0, 0, 0, 0);
    stepsColumn->setSpacing(6);
    // rebuildSteps empties and refills m_todoRows and m_doneRows; the add row and the done header
    // sit between them and stay in place.
    m_todoRows = new QVBoxLayout;
    m_todoRows->setSpacing(4);
    stepsColumn->addLayout(m_todoRows);
    auto* addRow = new QHBoxLayout;
    addRow->setSpacing(8);
    auto* plus = secondaryLabel(QStringLiteral("⊕"), 17, steps);
    plus->setWordWrap(false);
    m_newItem = new QLineEdit(steps);
    m_newItem->setPlaceholderText(QStringLiteral("Add a step…"));
    m_newItem->setFrame(false);
    m_addItem = new QPushButton(QStringLiteral("Add"), steps);
    m_addItem->setAutoDefault(false);
    m_addItem->setEnabled(false);
    // Only blanks and tabs count as empty: a field of only line breaks still enables "Add" (and then adds nothing).
    connect(m_newItem, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_addItem->setEnabled(!Texts::trimBlanksAndTabs(text).isEmpty()); });
    // Return adds the step and nothing else: no button of the sheet is pressed with it.
    Keys::returnOnly(m_newItem, [this] { addItem(); });
    connect(m_addItem, &QPushButton::clicked, this, &CardPlanPane::addItem);
    addRow->addWidget(plus);
    addRow->addWidget(m_newItem, 1);
    addRow->addWidget(m_addItem);
    stepsColumn->addLayout(addRow);
    // rebuildSteps shows this header only while at least one step is done.
    m_doneHeader = plainLabel(QStringLiteral("Done"), steps);
    QFont doneFont = m_doneHeader->font();
    doneFont.setPixelSize(11);
    doneFont.setWeight(QFont::DemiBold);
    m_doneHeader->setFont(doneFont);
    m_doneHeader->setForegroundRole(QPalette::PlaceholderText);
    m_doneHeader->setContentsMargins(0, 8, 0, 0);
    stepsColumn->addWidget(m_doneHeader);
    m_doneRows = new QVBoxLayout;
    m_doneRows->setSpacing(4);
    stepsColumn->addLayout(m_doneRows);
    // rebuildSteps shows this hint only when both lists are empty.
    m_emptyHint = secondaryLabel(QStringLiteral("Nothing on the list. Type above and press Return."), 13, steps);
    stepsColumn->addWidget(m_emptyHint);
    column->addWidget(section(QStringLiteral("Steps"), steps));

    // Links.
    auto* links = new QWidget(this);
    auto* linksColumn = new QVBoxLayout(links);
    linksColumn->setContentsMargins(0, 0, 0, 0);
    linksColumn->setSpacing(6);
    m_linkRows = new QVBoxLayout;
    m_linkRows->setSpacing(2);
    linksColumn->addLayout(m_linkRows);
    auto* linkAdd = new QHBoxLayout;
    linkAdd->setSpacing(8);
    m_linkTitle = new QLineEdit(links);
    m_linkTitle->setPlaceholderText(QStringLiteral("Title"));
    m_linkTitle->setFixedWidth(130);
    m_linkUrl = new QLineEdit(links);
    m_linkUrl->setPlaceholderText(QStringLiteral("https://…"));
    m_addLink = new QPushButton(QStringLiteral("Add"), links);
    m_addLink->setAutoDefault(false);
    m_addLink->setEnabled(false);
    // Only the URL field enables the Add button, so a title alone cannot add a link.
    connect(m_linkUrl, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_addLink->setEnabled(!Texts::trimBlanksAndTabs(text).isEmpty()); });
    // Return adds from the URL field only; the title field has no Return handler.
    Keys::returnOnly(m_linkUrl, [this] { addLink(); });
    connect(m_addLink, &QPushButton::clicked, this, &CardPlanPane::addLink);
    linkAdd->addWidget(m_linkTitle);
    linkAdd->addWidget(m_linkUrl, 1);
    linkAdd->addWidget(m_addLink);
    linksColumn->addLayout(linkAdd);
    linksColumn->addWidget(
        secondaryLabel(QStringLiteral("Links open in your browser. Nothing on a card is sent anywhere."), 11, links));
    column->addWidget(section(QStringLiteral("Links"), links));

    // Starts empty. showCard fills the note and hides the whole section, heading included, while
    // the note is empty.
    m_note = secondaryLabel(QString(), 13, this);
    m_noteSection = section(QStringLiteral("Note on the numbers"), m_note);
    column->addWidget(m_noteSection);
    column->addStretch(1);
}

// Puts content under a 14-pixel semibold heading inside a new box; setParent moves the content
// into the box, so it is destroyed with the box.
QWidget* CardPlanPane::section(const QString& title, QWidget* content)
{
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* heading = plainLabel(title, box);
    QFont f = heading->font();
    f.setPixelSize(14);
    f.setWeight(QFont::DemiBold);
    heading->setFont(f);
    column->addWidget(heading);
    content->setParent(box);
    column->addWidget(content);
    return box;
}

// m_first makes the first call draw everything, because m_shown still holds a default card then.
// The summary is reloaded only when it changed and the editor does not already show it. For
// example, after the user types "ab", the write makes the card's summary "ab" and the editor
// already reads "ab", so setPlainText is skipped and the cursor stays where it was.
void CardPlanPane::showCard(const ProjectCard& card)
{
    const bool first = m_first;
    m_first = false;
    if (first || card.summary != m_shown.summary) {
        if (m_summary->toPlainText() != card.summary) {
            // m_shown.summary is set before setPlainText, so the textChanged that setPlainText
            // emits matches it and writes nothing back.
            m_shown.summary = card.summary;
            m_summary->setPlainText(card.summary);
        }
    }
    // Both flags compare with m_shown before the next line overwrites it.
    const bool steps = first || card.todo != m_shown.todo || card.done != m_shown.done;
    const bool links = first || card.links != m_shown.links;
    m_shown = card;
    if (steps)
        rebuildSteps(card);
    if (links)
        rebuildLinks(card);
    m_note->setText(card.note);
    m_noteSection->setVisible(!card.note.isEmpty());
}

void CardPlanPane::rebuildSteps(const ProjectCard& card)
{
    clearRows(m_todoRows);
    clearRows(m_doneRows);
    for (const auto& item : card.todo) {
        auto* row = new QWidget(this);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(8);
        auto* mark = glyphButton(QStringLiteral("○"), QStringLiteral("Mark done"), row);
        // item is a copy, so the button still names its step after the card changes; check,
        // uncheck and remove find the step again by id.
        connect(mark, &QToolButton::clicked, this, [this, item] { check(item); });
        auto* text = plainLabel(item.text, row);
        text->setWordWrap(true);
        auto* drop = glyphButton(QStringLiteral("⊖"), QStringLiteral("Remove"), row, QStringLiteral("#8a8a8a"));
        connect(drop, &QToolButton::clicked, this, [this, item] { remove(item); });
        h->addWidget(mark, 0, Qt::AlignTop);
        h->addWidget(text, 1);
        h->addWidget(drop, 0, Qt::AlignTop);
        m_todoRows->addWidget(row);
    }
    for (const auto& item : card.done) {
        auto* row = new QWidget(this);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(8);
        // A done row has two ways back: the green check and the Undo link both call uncheck.
        auto* mark = glyphButton(QStringLiteral("✔"), QString(), row, QStringLiteral("#2e9d57"));
        mark->setAccessibleName(QStringLiteral("Done: ") + item.text);
        connect(mark, &QToolButton::clicked, this, [this, item] { uncheck(item); });
        auto* text = plainLabel(item.text, row);
        text->setWordWrap(true);
        QFont struck = text->font();
        struck.setStrikeOut(true);
        text->setFont(struck);
        text->setForegroundRole(QPalette::PlaceholderText);
        auto* undo = new QPushButton(QStringLiteral("Undo"), row);
        // Not a default of the sheet, which Return in one of its fields would press.
        undo->setAutoDefault(false);
        undo->setFlat(true);
        undo->setCursor(Qt::PointingHandCursor);
        undo->setStyleSheet(QStringLiteral("QPushButton { color: palette(link); border: none; font-size: 11px; }"));
        connect(undo, &QPushButton::clicked, this, [this, item] { uncheck(item); });
        h->addWidget(mark, 0, Qt::AlignTop);
        h->addWidget(text, 1);
        h->addWidget(undo, 0, Qt::AlignTop);
        m_doneRows->addWidget(row);
    }
    m_doneHeader->setVisible(!card.done.isEmpty());
    m_emptyHint->setVisible(card.todo.isEmpty() && card.done.isEmpty());
}

void CardPlanPane::rebuildLinks(const ProjectCard& card)
{
    clearRows(m_linkRows);
    for (const auto& link : card.links) {
        auto* row = new QWidget(this);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(8);
        h->addWidget(secondaryLabel(QStringLiteral("🔗"), 13, row));
        // A link without a title is shown by its URL. The text is elided in the middle to 240
        // pixels, and the full URL goes in the tooltip.
        const QString label = link.title.isEmpty() ? link.url : link.title;
        auto* open = new QPushButton(row);
        open->setAutoDefault(false);
        open->setFlat(true);
        open->setCursor(Qt::PointingHandCursor);
        open->setToolTip(link.url);
        open->setStyleSheet(QStringLiteral("QPushButton { color: palette(link); border: none; text-align: left; }"));
        open->setText(Texts::asLabel(open->fontMetrics().elidedText(label, Qt::ElideMiddle, 240)));
        open->setAccessibleName(label);
        // The URL is copied into the click handler, which outlives this loop's reference to the
        // link.
        const QString url = link.url;
        connect(open, &QPushButton::clicked, this, [url] { BoardPaper::open(url); });
        auto* drop = glyphButton(QStringLiteral("⊖"), QString(), row, QStringLiteral("#8a8a8a"));
        drop->setAccessibleName(QStringLiteral("Remove link"));
        // removeLink gets a copy of the link and removes every link in the card that compares
        // equal to it, so identical duplicates go together.
        connect(drop, &QToolButton::clicked, this, [this, link] { removeLink(link); });
        h->addWidget(open);
        h->addStretch(1);
        h->addWidget(drop);
        m_linkRows->addWidget(row);
    }
}

void CardPlanPane::addItem()
{
    // If the text is empty after trimming, as with a field of only line breaks, nothing is added
    // and the field is left as it is.
    const QString text = trimmedAll(m_newItem->text());
    if (text.isEmpty())
        return;
    // Each new step gets a fresh id from ProjectCard::newStepId and goes to the end of the open
    // list; check, uncheck and remove match on that id.
    m_sheet.write([&](ProjectCard& c) { c.todo.append({ProjectCard::newStepId(), text, {}}); });
    m_newItem->clear();
    // Focus returns to the field so several steps can be typed in a row.
    m_newItem->setFocus();
}

// Moves the step, found by id, from the open list to the front of the done list, so the most
// recently finished step is listed first.
void CardPlanPane::check(const ProjectCard::PlanItem& item)
{
    m_sheet.write([&](ProjectCard& c) {
        c.todo.removeIf([&](const ProjectCard::PlanItem& s) { return s.id == item.id; });
        c.done.prepend(item);
    });
}

// Moves the step back to the end of the open list, not to where it stood before it was checked.
void CardPlanPane::uncheck(const ProjectCard::PlanItem& item)
{
    m_sheet.write([&](ProjectCard& c) {
        c.done.removeIf([&](const ProjectCard::PlanItem& s) { return s.id == item.id; });
        c.todo.append(item);
    });
}

// Drops the step by id from both lists, so it works on either an open or a done step.
void CardPlanPane::remove(const ProjectCard::PlanItem& item)
{
    m_sheet.write([&](ProjectCard& c) {
        c.todo.removeIf([&](const ProjectCard::PlanItem& s) { return s.id == item.id; });
        c.done.removeIf([&](const ProjectCard::PlanItem& s) { return s.id == item.id; });
    });
}

void CardPlanPane::addLink()
{
    const QString url = trimmedAll(m_linkUrl->text());
    if (url.isEmpty())
        return;
    // A blank title falls back to the URL itself. Both fields are cleared after the write, but
    // focus is not moved.
    QString title = trimmedAll(m_linkTitle->text());
    if (title.isEmpty())
        title = url;
    m_sheet.write([&](ProjectCard& c) { c.links.append({title, url, {}}); });
    m_linkTitle->clear();
    m_linkUrl->clear();
}

void CardPlanPane::removeLink(const ProjectCard::PlanLink& link)
{
    m_sheet.write([&](ProjectCard& c) { c.links.removeAll(link); });
}
