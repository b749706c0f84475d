/*
 * Runs the settings tab that lists the categorization rules, with a row for proposing a new rule
 * and a line for the last outcome. reload() reads the rules and category choices on a background
 * queue, then on the main thread stores them and rebuilds the Pick menu and the rule rows from
 * that state. add, change and remove each run the tool in the background and pass its answer to
 * after(), which sets the message, refreshes and reloads the list. The two fields mirror
 * m_newWords and m_newCategory. refresh() derives the Add button and the message line from that
 * state and emits stateChanged each time.
 */
#include "statements/CategoriesView.h"

#include "engine/Engine.h"
#include "engine/ToolCommands.h"
#include "engine/ToolReplies.h"
#include "platform/Queues.h"
#include "platform/Texts.h"
#include "statements/SheetParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

using SheetParts::Size;
using Tone = Symbols::Tone;

// Both inputs are trimmed of blanks and tabs first. The words must then reach 2 by
// Texts::userCharacterCount, so "  a\t" (one character) fails while "ab" passes. The category only
// has to be non-empty after the same trim.
bool CategoriesTab::canAdd(const QString& words, const QString& category)
{
    return Texts::userCharacterCount(Texts::trimBlanksAndTabs(words)) >= 2
           && !Texts::trimBlanksAndTabs(category).isEmpty();
}

// Ends with rebuildRules and refresh before any data arrives, so the list starts with "No rules
// yet." showing and Add disabled, since both new-rule strings are empty.
CategoriesTab::CategoriesTab(Engine& engine, QWidget* parent) : QWidget(parent), m_engine(engine)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    column->addWidget(SheetParts::label(QStringLiteral("What each charge is"), Size::Headline, Tone::Primary, this));
    column->addWidget(SheetParts::label(
        QStringLiteral("Your rules come first: a charge whose payee contains the words gets the category. Common "
                       "merchants are recognised on their own (Safeway is Groceries, Shell is Gas), so you only need "
                       "rules for the rest. A category typed into the ledger by hand always stands. Click a category "
                       "on the Ledger, or use the Budget tab's “What is this?” list, to make rules as you go."),
        Size::Callout, Tone::Secondary, this, true));

    auto* addRow = new QHBoxLayout;
    m_wordsField = new QLineEdit(this);
    m_wordsField->setPlaceholderText(QStringLiteral("payee contains…"));
    m_wordsField->setFixedWidth(220);
    addRow->addWidget(m_wordsField);
    addRow->addWidget(SheetParts::label(QStringLiteral("is"), Size::Body, Tone::Primary, this));
    m_categoryField = new QLineEdit(this);
    m_categoryField->setPlaceholderText(QStringLiteral("category"));
    m_categoryField->setFixedWidth(180);
    addRow->addWidget(m_categoryField);
    // The Pick menu starts empty; rebuildPick fills it once a reload lands.
    m_pick = new QToolButton(this);
    m_pick->setText(QStringLiteral("Pick"));
    m_pick->setPopupMode(QToolButton::InstantPopup);
    m_pick->setMinimumWidth(64);
    m_pick->setMenu(new QMenu(m_pick));
    addRow->addWidget(m_pick);
    m_add = new QPushButton(QStringLiteral("Add rule"), this);
    addRow->addWidget(m_add);
    addRow->addStretch(1);
    column->addLayout(addRow);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list = new QWidget(scroll);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(8, 8, 8, 8);
    m_listLayout->setSpacing(4);
    scroll->setWidget(m_list);
    column->addWidget(scroll, 1);

    m_msgLabel = SheetParts::label(QString(), Size::Callout, Tone::Secondary, this, true);
    m_msgLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_msgLabel);

    // textEdited fires only on user edits, not on setText, so the setters writing back into these
    // fields cannot call themselves again.
    connect(m_wordsField, &QLineEdit::textEdited, this, &CategoriesTab::setNewWords);
    connect(m_categoryField, &QLineEdit::textEdited, this, &CategoriesTab::setNewCategory);
    connect(m_add, &QPushButton::clicked, this, &CategoriesTab::add);
    // Return in the category field runs add, whose own canAdd guard ignores input the disabled
    // button would refuse.
    connect(m_categoryField, &QLineEdit::returnPressed, this, &CategoriesTab::add);
    rebuildRules();
    refresh();
}

void CategoriesTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example on restore from minimised.
    // Only the application's own showing, such as switching to this tab, re-reads the rules.
    if (!event->spontaneous())
        reload();
}

void CategoriesTab::reload()
{
    // The QPointer turns null if the tab is destroyed before the work finishes, and the
    // main-thread step then does nothing. The engine is captured by pointer, so it has to outlive
    // the queued work.
    QPointer<CategoriesTab> self(this);
    Engine* engine = &m_engine;
    inBackground([self, engine] {
        const QList<engine::Rule> rules = engine->rules();
        QStringList names = engine->categoryChoices();
        names.removeAll(QStringLiteral("CC Payment")); // paying the card is not spending; never offered
        // Transfer is appended only when the engine did not list it, so it appears once, at the
        // end.
        if (!names.contains(QStringLiteral("Transfer")))
            names.append(QStringLiteral("Transfer"));
        // The results travel by copy into the main-thread step; members are written only there.
        onMain([self, rules, names] {
            if (!self)
                return;
            // Choices and rules are stored before the rebuilds, which read m_choices and m_rules.
            self->m_rules = rules;
            self->m_choices = names;
            self->rebuildPick();
            self->rebuildRules();
            self->refresh();
            emit self->reloaded();
        });
    });
}

// Called by the field's edits and directly, as add does to clear it. The comparison skips setText
// when the field already holds the text, so a user's own edit does not reset the cursor.
void CategoriesTab::setNewWords(const QString& words)
{
    m_newWords = words;
    if (m_wordsField->text() != words)
        m_wordsField->setText(words);
    refresh();
}

void CategoriesTab::setNewCategory(const QString& category)
{
    m_newCategory = category;
    if (m_categoryField->text() != category)
        m_categoryField->setText(category);
    refresh();
}

void CategoriesTab::add()
{
    if (!canAdd(m_newWords, m_newCategory))
        return;
    // Words and category are trimmed for the tool, but only the message lowercases the words. For
    // example, " Safeway " and "Groceries" send "Safeway" and show "Added “safeway” → Groceries.".
    const QString words = Texts::trimBlanksAndTabs(m_newWords);
    const QString category = Texts::trimBlanksAndTabs(m_newCategory);
    const QString message =
        QStringLiteral("Added “") + words.toLower() + QStringLiteral("” → ") + category + QStringLiteral(".");
    QPointer<CategoriesTab> self(this);
    Engine* engine = &m_engine;
    inBackground([self, engine, words, category, message] {
        const Engine::Result r = engine->categorize(words, category);
        onMain([self, r, message] {
            if (self)
                self->after(r.status, r.output, message);
        });
    });
    // The fields are cleared at once, before the tool answers, which also disables Add until new
    // input qualifies. A failure leaves them empty, with the failure in the message line.
    setNewWords(QString());
    setNewCategory(QString());
}

void CategoriesTab::change(const engine::Rule& rule, const QString& category)
{
    // Uses the same categorize call as add, with the rule's match text as stored, untrimmed, and
    // the newly picked category.
    const QString message = QStringLiteral("“") + rule.match + QStringLiteral("” → ") + category + QStringLiteral(".");
    QPointer<CategoriesTab> self(this);
    Engine* engine = &m_engine;
    inBackground([self, engine, match = rule.match, category, message] {
        const Engine::Result r = engine->categorize(match, category);
        onMain([self, r, message] {
            if (self)
                self->after(r.status, r.output, message);
        });
    });
}

void CategoriesTab::remove(const engine::Rule& rule)
{
    const QString message = QStringLiteral("Removed “") + rule.match + QStringLiteral("”.");
    QPointer<CategoriesTab> self(this);
    Engine* engine = &m_engine;
    inBackground([self, engine, match = rule.match, message] {
        // Removal has no Engine helper here; it goes through runTool with the command ToolCommands
        // builds.
        const Engine::Result r = engine->runTool(ToolCommands::categorizeRemove(match));
        onMain([self, r, message] {
            if (self)
                self->after(r.status, r.output, message);
        });
    });
}

void CategoriesTab::after(int status, const QString& output, const QString& message)
{
    // Status 0 means success and shows the prepared message. Otherwise the tool's output is turned
    // into a failure line, with "failed" as its fallback.
    m_msg = status == 0 ? message : ToolReplies::failureLine(output, QStringLiteral("failed"));
    refresh();
    // The list is read again whatever the outcome, so the rows reflect what the engine holds. The
    // delayed redraw uses the edit-burst interval, letting quick successive edits share one redraw
    // of the category pages.
    reload();
    m_engine.redrawSoon(Engine::kEditBurstSeconds);
}

QWidget* CategoriesTab::ruleRow(const engine::Rule& rule) const
{
    // Looks only at direct children named "rule" and matches both stored properties, so two rules
    // with the same words but different categories stay apart. Returns null when no row matches.
    for (QWidget* row : m_list->findChildren<QWidget*>(QStringLiteral("rule"), Qt::FindDirectChildrenOnly)) {
        if (row->property("match").toString() == rule.match && row->property("category").toString() == rule.category)
            return row;
    }
    return nullptr;
}

void CategoriesTab::rebuildPick()
{
    QMenu* menu = m_pick->menu();
    // clear() deletes the old actions. Each new one shows the label form of the name but passes
    // the raw name to setNewCategory, which fills the field and re-checks Add.
    menu->clear();
    for (const QString& name : std::as_const(m_choices))
        menu->addAction(Texts::asLabel(name), this, [this, name] { setNewCategory(name); });
}

void CategoriesTab::rebuildRules()
{
    // Takes every item out, including the old empty label and the trailing stretch. Layout items
    // are freed at once, while their widgets go to deleteLater and vanish on a later turn of the
    // event loop.
    while (QLayoutItem* item = m_listLayout->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    // A new empty label is made on every rebuild. It stays in the layout but is hidden whenever
    // there are rules.
    m_empty = SheetParts::label(QStringLiteral("No rules yet."), Size::Body, Tone::Secondary, m_list);
    m_empty->setVisible(m_rules.isEmpty());
    m_listLayout->addWidget(m_empty);

    for (const engine::Rule& rule : std::as_const(m_rules)) {
        auto* row = new QWidget(m_list);
        // The object name and the two properties are what ruleRow matches on.
        row->setObjectName(QStringLiteral("rule"));
        row->setProperty("match", rule.match);
        row->setProperty("category", rule.category);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        QLabel* match = SheetParts::label(rule.match, Size::Mono, Tone::Primary, row);
        match->setFixedWidth(260);
        // The label is fixed at 260 px and the text elided at 256, leaving a small margin; the
        // full words are in the tooltip.
        match->setText(match->fontMetrics().elidedText(rule.match, Qt::ElideRight, 256));
        match->setToolTip(rule.match);
        line->addWidget(match);
        QLabel* arrow = SheetParts::symbolLabel(QStringLiteral("arrow.right"), Tone::Secondary, 22, row);
        arrow->setAlignment(Qt::AlignCenter);
        line->addWidget(arrow);
        auto* menuButton = new QToolButton(row);
        menuButton->setObjectName(QStringLiteral("category"));
        menuButton->setText(Texts::asLabel(rule.category));
        menuButton->setPopupMode(QToolButton::InstantPopup);
        menuButton->setFixedWidth(200);
        menuButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
        auto* menu = new QMenu(menuButton);
        for (const QString& name : std::as_const(m_choices))
            menu->addAction(Texts::asLabel(name), this, [this, rule, name] { change(rule, name); });
        menuButton->setMenu(menu);
        line->addWidget(menuButton);
        line->addStretch(1);
        auto* trash = new QToolButton(row);
        trash->setObjectName(QStringLiteral("remove"));
        trash->setAutoRaise(true);
        trash->setIcon(Symbols::icon(QStringLiteral("trash"), Tone::Secondary));
        trash->setToolTip(QStringLiteral("Remove this rule"));
        trash->setAccessibleName(QStringLiteral("Remove this rule"));
        connect(trash, &QToolButton::clicked, this, [this, rule] { remove(rule); });
        line->addWidget(trash);
        m_listLayout->addWidget(row);
    }
    // The stretch keeps the rows packed at the top of the scroll area.
    m_listLayout->addStretch(1);
}

void CategoriesTab::refresh()
{
    // The Add button is enabled from the stored strings, which the fields keep in step through the
    // setters.
    m_add->setEnabled(canAdd(m_newWords, m_newCategory));
    m_msgLabel->setText(m_msg);
    m_msgLabel->setVisible(!m_msg.isEmpty());
    emit stateChanged();
}
