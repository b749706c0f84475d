/*
 * A dialog for editing the monthly budget lines. It reads them from the budget store the first
 * time it is shown, lets the person add, split, join, retype and categorise lines and their parts,
 * and writes them back on save. Each edit goes through a budget:: helper acting on m_lines; most
 * then call rebuildRows, which redraws every row widget, and refreshTexts, which recomputes the
 * totals, the messages and whether Save is enabled. Category choices, spending figures and
 * category guesses come from background tool runs, and each reply is applied on the main thread
 * only while the dialog still exists.
 */
#include "budget/BudgetEditor.h"

#include "core/BudgetStore.h"
#include "engine/Engine.h"
#include "platform/Notifications.h"
#include "platform/Queues.h"
#include "platform/Texts.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Appearance.h"
#include "platform/gui/FittedScrollArea.h"
#include "platform/gui/Segmented.h"
#include "platform/gui/AmountField.h"
#include "platform/gui/FieldNote.h"
#include "platform/gui/Typing.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QHash>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace budget;

namespace {

// Every caption and figure here is made through this: its point size is the default one times
// scale, so 0.85 gives a smaller caption and 1.3 a larger figure. Secondary labels take the
// secondary text role.
QLabel* styled(const QString& text, qreal scale, bool secondary, QWidget* parent = nullptr)
{
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setPointSizeF(f.pointSizeF() * scale);
    label->setFont(f);
    if (secondary)
        Appearance::setTextRole(label, Appearance::Role::Secondary);
    return label;
}

QString amountText(double value)
{
    QString s = QLocale().toString(value, 'f', 2);
    const QString dot = QLocale().decimalPoint();
    if (s.contains(dot)) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(dot))
            s.chop(dot.size());
    }
    return s;
}

// A bundled symbol tinted for the given text role, primary unless one is asked for.
QIcon icon(const char* name, Appearance::Role role = Appearance::Role::Primary)
{
    return Appearance::bundledSymbol(QString::fromLatin1(name), role);
}

} // namespace

// Only the widgets are built here, with rows drawn from the still empty list; the file is read in
// showEvent. focusLine names a line whose row is highlighted and scrolled to once both tools have
// answered.
BudgetEditor::BudgetEditor(const std::optional<QString>& focusLine, Engine& engine, QWidget* parent)
    : QDialog(parent), m_engine(engine), m_focusLine(focusLine)
{
    setWindowTitle(QStringLiteral("Your budget"));
    // Owned by the dialog; it delays the category guess while a name is being typed.
    m_pendingGuess = new Debouncer(this);
    buildWindow();
    rebuildRows();
}

BudgetEditor::~BudgetEditor()
{
    // Leaving a field runs its handlers, which read the lines: the window goes while they are still here.
    hide();
}

// The root layout holds the scrolling body, then the buttons, then the problem label, so Save,
// Cancel and the reason Save is held back stay outside the scroll area.
void BudgetEditor::buildWindow()
{
    // 980 wide, or what the screen has room for; on a screen too low for the whole sheet everything above the
    // buttons scrolls, and they stay in view.
    setFixedWidth(980);
    fitToScreen(this, QSize(980, 0));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(20, 20, 20, 20);
    root->setSpacing(12);
    auto* body = new QWidget;
    auto* content = new QVBoxLayout(body);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(12);
    // The outer area is given no least height and no most height; only the inner list below has
    // bounds.
    auto* bodyScroll = new FittedScrollArea(0, QWIDGETSIZE_MAX);
    bodyScroll->setObjectName(QStringLiteral("bodyScroll"));
    bodyScroll->setWindowFollows(true);
    bodyScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bodyScroll->setFrameShape(QFrame::NoFrame);
    bodyScroll->setWidget(body);
    // Stretch 1 gives the body all the height the buttons and the problem label leave.
    root->addWidget(bodyScroll, 1);

    auto* header = new QHBoxLayout;
    auto* intro = new QVBoxLayout;
    intro->setSpacing(4);
    auto* title = new QLabel(QStringLiteral("Your budget"));
    QFont tf = title->font();
    tf.setPointSizeF(tf.pointSizeF() * 1.6);
    tf.setBold(true);
    title->setFont(tf);
    auto* text = styled(
        QStringLiteral(
            "What comes in and what goes out each month, line by line. Mark each line Income, Spending or Saving; it "
            "counts the categories you pick for it, and the Budget tab sets it against what actually happened. Split a "
            "spending line to budget its parts — Auto: Gas, Toll, Repair."),
        1.0, true);
    text->setWordWrap(true);
    intro->addWidget(title);
    intro->addWidget(text);
    header->addLayout(intro, 1);
    m_start = new QToolButton;
    m_start->setText(QStringLiteral("Start from…"));
    m_start->setFixedWidth(130);
    m_start->setPopupMode(QToolButton::InstantPopup);
    // The menu is parented to the button, so it goes when the button goes.
    auto* startMenu = new QMenu(m_start);
    QAction* fromSpending =
        startMenu->addAction(QStringLiteral("What I actually spend"), this, &BudgetEditor::fillFromSpending);
    startMenu->addAction(QStringLiteral("A typical list of lines"), this, &BudgetEditor::addTypical);
    connect(startMenu, &QMenu::aboutToShow, this,
            [this, fromSpending] { fromSpending->setEnabled(m_spending && !m_spending->categories.isEmpty()); });
    m_start->setMenu(startMenu);
    header->addWidget(m_start, 0, Qt::AlignTop);
    content->addLayout(header);

    // Its text is set in refreshTexts, and it is shown only while there are spending figures and
    // no lines yet.
    m_tip = styled(QString(), 0.95, true);
    m_tip->setWordWrap(true);
    content->addWidget(m_tip);

    auto divider = [] {
        auto* line = new QFrame;
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        return line;
    };
    content->addWidget(divider());

    auto* heads = new QHBoxLayout;
    heads->setSpacing(8);
    heads->setContentsMargins(4, 0, 10, 0);
    // These widths match the fixed widths that lineRow gives the name field, the kind buttons and
    // the amount box, so each heading sits over its column.
    const QList<std::pair<QString, int>> columns = {{"Line", 170}, {"Kind", 230}, {"Amount", 200}};
    for (const auto& [name, width] : columns) {
        auto* h = styled(name, 0.85, true);
        h->setFixedWidth(width);
        heads->addWidget(h);
    }
    heads->addWidget(styled(QStringLiteral("Counts these categories"), 0.85, true), 1);
    // Room for the split box and the trash button with the spacing between them (44 + 8 + 22).
    heads->addSpacing(74);
    content->addLayout(heads);

    // The list grows with its lines up to its most height, and the sheet with it; it never scrolls sideways, so
    // every row's buttons stay in view.
    auto* scroll = new FittedScrollArea(280, 420);
    scroll->setWindowFollows(true);
    m_scroll = scroll;
    // With the bar always shown, the viewport keeps one width whether or not the lines overflow,
    // so the fixed-width rows do not shift when the list starts to scroll.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_list = new QWidget;
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 6, 0);
    m_listLayout->setSpacing(6);
    m_scroll->setWidget(m_list);
    content->addWidget(m_scroll);

    content->addWidget(divider());

    auto* footer = new QHBoxLayout;
    footer->setSpacing(24);
    // Builds a small caption over a monospace figure and returns the box so it can be hidden.
    // labelOut hands back the caption for the one figure whose wording changes.
    auto figure = [&](const QString& label, QLabel** value, QLabel** labelOut = nullptr) {
        auto* box = new QWidget;
        auto* col = new QVBoxLayout(box);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        auto* l = styled(label, 0.85, true);
        *value = styled(QString(), 1.3, false);
        QFont f = (*value)->font();
        f.setStyleHint(QFont::Monospace);
        f.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
        (*value)->setFont(f);
        col->addWidget(l);
        col->addWidget(*value);
        if (labelOut)
            *labelOut = l;
        footer->addWidget(box);
        return box;
    };
    figure(QStringLiteral("spending"), &m_spendFigure);
    figure(QStringLiteral("saving"), &m_saveFigure);
    // The income and unplanned boxes are hidden by refreshTexts unless income is above zero.
    m_incomeBox = figure(QStringLiteral("coming in"), &m_incomeFigure);
    m_restBox = figure(QStringLiteral("unplanned"), &m_restFigure, &m_restLabel);
    footer->addStretch(1);
    footer->addWidget(styled(QStringLiteral("a month"), 0.95, true));
    content->addLayout(footer);

    m_msgLabel = styled(QString(), 0.95, false);
    Appearance::setTextRole(m_msgLabel, Appearance::Role::Orange);
    m_msgLabel->setWordWrap(true);
    content->addWidget(m_msgLabel);

    auto* buttons = new QHBoxLayout;
    // Shown only when a budget had been saved before, that is when m_original is not empty.
    m_keptNote = styled(QStringLiteral("Changes are kept only when you save."), 0.85, true);
    buttons->addWidget(m_keptNote);
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    // Escape rejects the dialog, and the edits held in m_lines are not written.
    cancel->setShortcut(Qt::Key_Escape);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_save = new QPushButton(QStringLiteral("Save"));
    // The default button; in the name fields Return is taken by Keys::returnOnly, so it starts a
    // guess there instead.
    m_save->setDefault(true);
    connect(m_save, &QPushButton::clicked, this, &BudgetEditor::save);
    buttons->addWidget(cancel);
    buttons->addWidget(m_save);
    root->addLayout(buttons);

    // Under the buttons and outside the scroll area, so the reason Save is disabled is always in
    // view.
    m_problemLabel = styled(QString(), 0.85, false);
    Appearance::setTextRole(m_problemLabel, Appearance::Role::Orange);
    m_problemLabel->setWordWrap(true);
    root->addWidget(m_problemLabel);
}

// Only the first show loads; a later show keeps the edits made so far.
void BudgetEditor::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_appeared) {
        m_appeared = true;
        load();
    }
}

// Replaces the lines wholesale and redraws them; m_original is left as it was loaded.
void BudgetEditor::setLines(const QList<Line>& lines)
{
    m_lines = lines;
    rebuildRows();
}

// ---------------------------------------------------------------------------------------------------------------
// Reading and writing

void BudgetEditor::load()
{
    // A non-empty refusal means the store would not accept the file as read; problem() reports it
    // ahead of anything else, so Save stays disabled.
    const FileRead read = BudgetStore(m_engine.dataDir()).load();
    m_lines = read.lines;
    // The lines as read are kept apart from the edited ones and passed to the store with them on
    // save.
    m_original = read.lines;
    m_refusal = read.refusal;
    rebuildRows();

    // The category list and the spending figures come from two tools, run side by side: the editor is filled once
    // both have answered (a tool that failed leaves its part empty, as it always has).
    m_waiting = 2;
    // self turns null if the dialog is destroyed before a tool answers, and each reply checks it
    // before touching the dialog.
    QPointer<BudgetEditor> self(this);
    Engine* engine = &m_engine;
    inBackground([self, engine] {
        QStringList choices = engine->categoryChoices();
        // Transfer and CC Payment are never offered in the category menus.
        choices.removeAll(QStringLiteral("Transfer"));
        choices.removeAll(QStringLiteral("CC Payment"));
        onMain([self, choices] {
            if (!self)
                return;
            self->m_choices = choices;
            self->answered();
        });
    });
    inBackground([self, engine] {
        const ToolCommand suggest = ToolCommands::budgetSuggest();
        // Spending::fromJson reads the reply; the result may be empty, which is why m_spending is
        // tested before use.
        const auto spending =
            engine->toolJSON<engine::Spending>(suggest.script, suggest.args, &engine::Spending::fromJson);
        onMain([self, spending] {
            if (!self)
                return;
            self->m_spending = spending;
            self->answered();
        });
    });
}

// Run once per tool reply. Rows were drawn in load already and the category menus read m_choices
// only when they open, so only the texts (the tip depends on the spending figures) and the scroll
// to the focus line are left to do after the second reply.
void BudgetEditor::answered()
{
    if (--m_waiting > 0)
        return;
    m_loaded = true;
    refreshTexts();
    emit loadedChanged();
    scrollToFocus();
}

// nullopt means the lines may be saved: a refusal from reading the file comes first, then whatever
// budget::problem finds in the lines.
std::optional<QString> BudgetEditor::problem() const
{
    if (!m_refusal.isEmpty())
        return m_refusal;
    return budget::problem(m_lines);
}

// In order: a second click while saving is ignored; the focused amount is committed; a red amount
// or a problem stops the save; the store writes; then the budget is rendered in the background and
// the dialog closes.
void BudgetEditor::save()
{
    // m_saving stays set while the render runs, so a second click cannot write again.
    if (m_saving)
        return;
    // A field being typed in takes what it shows, as leaving it would; an amount shown red holds the save back.
    if (auto* amount = qobject_cast<AmountField*>(focusWidget()); amount && m_list->isAncestorOf(amount))
        amount->take();
    // amountsRed and problem are checked here as well as through the disabled Save button, because
    // this runs from the button as it stood before the commit above.
    if (amountsRed())
        return;
    if (const auto why = problem()) {
        setMsg(*why);
        return;
    }
    m_saving = true;
    setMsg(QString());
    // Through the budget store, under the data folder's lock, over the file as it is now.
    if (const auto error = BudgetStore(m_engine.dataDir()).save(m_original, m_lines)) {
        // Cleared again on a failed write so the person can try again; the error is shown after
        // "Could not save: ".
        m_saving = false;
        setMsg(QStringLiteral("Could not save: ") + *error);
        return;
    }
    // Redraws the button as "Saving…", disabled, for as long as the render runs.
    refreshTexts();
    emit saved();
    QPointer<BudgetEditor> self(this);
    Engine* engine = &m_engine;
    // The notice is posted once the render is done whether or not the dialog is still there; only
    // accept() depends on self.
    inBackground([self, engine] {
        engine->renderBudget();
        onMain([self] {
            NotificationHub::instance().post(Notice::Rendered);
            if (self)
                self->accept();
        });
    });
}

// ---------------------------------------------------------------------------------------------------------------
// Operations

void BudgetEditor::fillFromSpending()
{
    // The message is set and the rows redrawn only when the helper returns a message.
    if (const auto msg = budget::fillFromSpending(m_lines, m_spending)) {
        m_msg = *msg;
        rebuildRows();
    }
}

void BudgetEditor::addTypical()
{
    // Always redraws; an empty message from the helper hides the message label.
    m_msg = budget::addTypical(m_lines, m_choices);
    rebuildRows();
}

// The new line is appended as a copy, so its id is read from the local Line; bringIntoSight runs
// after the rebuild has made its row.
void BudgetEditor::addLine(Kind kind)
{
    Line line;
    line.kind = kind;
    m_lines << line;
    rebuildRows();
    bringIntoSight(line.id);
}

// The rows are always redrawn and brought into view, with the helper's message kept when it gives
// one.
void BudgetEditor::split(const QUuid& id)
{
    if (const auto msg = budget::split(m_lines, id, m_spending))
        m_msg = *msg;
    rebuildRows();
    bringIntoSight(id);
}

void BudgetEditor::join(const QUuid& id)
{
    budget::join(m_lines, id);
    rebuildRows();
}

// setKind returning false means nothing changed, so there is no redraw. A new kind other than
// Saving asks for a guess with force set; guess itself skips a line that already has categories.
void BudgetEditor::changeKind(const QUuid& id, Kind kind)
{
    if (!budget::setKind(m_lines, id, kind))
        return;
    rebuildRows();
    if (kind != Kind::Saving)
        guess(id, true);
}

void BudgetEditor::toggle(const QString& category, const QUuid& owner)
{
    budget::toggle(m_lines, category, owner);
    rebuildRows();
}

// Typing in a name goes through the debouncer with 0.8 as its delay, and then asks for a guess
// without force.
void BudgetEditor::guessSoon(const QUuid& id)
{
    m_pendingGuess->schedule(0.8, [this, id] { guess(id, false); });
}

// There are two paths. A part id is guessed from its part query and trimmed name; a line id from
// its name, and only when the line has no categories, is not Saving and has a name. Both send the
// categories taken elsewhere and apply the reply on the main thread.
void BudgetEditor::guess(const QUuid& id, bool force)
{
    QPointer<BudgetEditor> self(this);
    Engine* engine = &m_engine;
    // findPart yields the line holding the part and the part itself; when the id is not a part's,
    // part is null and the line path below runs.
    auto [holder, part] = findPart(m_lines, id);
    if (part) {
        if (!part->categories.isEmpty())
            return;
        const auto query = partQuery(*holder, *part);
        if (!query)
            return;
        const QString word = Texts::trimHorizontalSpace(part->name);
        const QStringList taken = takenForPart(m_lines, id);
        // Counts the guesses started.
        ++m_guessRuns;
        inBackground([=] {
            const ToolCommand c = ToolCommands::budgetGuess(*query, taken, false);
            const auto reply = engine->toolJSON<engine::BudgetGuess>(c.script, c.args, &engine::BudgetGuess::fromJson);
            onMain([=] {
                // Applied only while the dialog exists and when the helper reports a change, with
                // the id and the trimmed name captured when the guess was asked; only then are the
                // rows redrawn and guessApplied emitted.
                if (self && applyPartGuess(self->m_lines, self->m_choices, id, word, reply)) {
                    self->rebuildRows();
                    emit self->guessApplied(id);
                }
            });
        });
        return;
    }
    const Line* line = findLine(m_lines, id);
    if (!line || !line->categories.isEmpty() || line->kind == Kind::Saving || line->name.isEmpty())
        return;
    const QString name = line->name;
    const bool income = line->kind == Kind::Income;
    // True when the guess came from an explicit kind change or the line is income; it is passed to
    // applyLineGuess as keepKind.
    const bool keepKind = force || income;
    const QStringList taken = takenForLine(m_lines, id);
    ++m_guessRuns;
    inBackground([=] {
        const auto reply = engine->guessBudgetLine(name, taken, income);
        onMain([=] {
            if (self && applyLineGuess(self->m_lines, self->m_choices, id, name, keepKind, taken, reply)) {
                self->rebuildRows();
                emit self->guessApplied(id);
            }
        });
    });
}

// For a part, its line's total label is updated in place rather than by a rebuild, so the amount
// field being typed in is not replaced under the cursor.
void BudgetEditor::setMonthly(const QUuid& owner, double monthly)
{
    if (Line* l = findLine(m_lines, owner))
        l->monthly = monthly;
    else if (auto [line, part] = findPart(m_lines, owner); part) {
        part->monthly = monthly;
        if (QLabel* total = m_totalLabels.value(line->id))
            total->setText(Texts::localeMoney(line->total()) + QStringLiteral(" a month"));
    }
    refreshTexts();
}

// Only the period is stored; the kept monthly amount, and so the totals, are unchanged, and
// amountField reshows the text itself.
void BudgetEditor::setPeriod(const QUuid& owner, Period period)
{
    if (Line* l = findLine(m_lines, owner))
        l->period = period;
    else if (auto [line, part] = findPart(m_lines, owner); part)
        part->period = period;
}

// The parts' "part of" labels and the "Add a part to" button are relabelled in place instead of by
// a rebuild, so the name field keeps its focus while typing. An empty name reads "this line". A
// guess is scheduled when the name is not empty, has no categories and, for a line, is not Saving.
void BudgetEditor::nameEdited(const QUuid& owner, const QString& text)
{
    if (Line* l = findLine(m_lines, owner)) {
        l->name = text;
        const QString shown = text.isEmpty() ? QStringLiteral("this line") : text;
        for (QWidget* w : m_lineNameLabels.value(owner)) {
            if (auto* label = qobject_cast<QLabel*>(w))
                label->setText(QStringLiteral("part of ") + shown);
            else if (auto* button = qobject_cast<QToolButton*>(w))
                button->setText(Texts::asLabel(QStringLiteral("Add a part to ") + shown));
        }
        if (!text.isEmpty() && l->categories.isEmpty() && l->kind != Kind::Saving)
            guessSoon(owner);
    } else if (auto [line, part] = findPart(m_lines, owner); part) {
        part->name = text;
        if (!text.isEmpty() && part->categories.isEmpty())
            guessSoon(owner);
    }
    refreshTexts();
}

// ---------------------------------------------------------------------------------------------------------------
// Drawing

void BudgetEditor::setMsg(const QString& msg)
{
    m_msg = msg;
    refreshTexts();
}

// Recomputes every text that depends on the lines, the spending figures, the message and the
// saving state; it is cheap and is run after each change.
void BudgetEditor::refreshTexts()
{
    const bool hasSpending = m_spending && !m_spending->categories.isEmpty();
    m_tip->setVisible(hasSpending && m_lines.isEmpty());
    if (hasSpending) {
        // Complete months count when there is at least one, otherwise all months: complete 3 gives
        // "3 complete months", and complete 0 with months 1 gives "1 month".
        const qint64 n = m_spending->complete >= 1 ? m_spending->complete : m_spending->months;
        const QString span =
            QString::number(n)
            + (m_spending->complete >= 1 ? QStringLiteral(" complete month") : QStringLiteral(" month"))
            + (n == 1 ? QString() : QStringLiteral("s"));
        m_tip->setText(QStringLiteral("Tip: “Start from… → What I actually spend” fills this in from ") + span
                       + QStringLiteral(" of your statements; then round the numbers to what you want."));
    }
    const double s = totalOf(m_lines, Kind::Spend), v = totalOf(m_lines, Kind::Saving),
                 i = totalOf(m_lines, Kind::Income);
    m_spendFigure->setText(Texts::localeMoney(s));
    m_saveFigure->setText(Texts::localeMoney(v));
    m_incomeBox->setVisible(i > 0);
    m_restBox->setVisible(i > 0);
    // For example, income 3000, spending 2500 and saving 700 give a rest of -200, shown as "over
    // by" 200 in red.
    const double rest = i - s - v;
    m_incomeFigure->setText(Texts::localeMoney(i));
    m_restLabel->setText(rest < 0 ? QStringLiteral("over by") : QStringLiteral("unplanned"));
    m_restFigure->setText(Texts::localeMoney(std::abs(rest)));
    Appearance::setTextRole(m_restFigure, rest < 0 ? Appearance::Role::Red : Appearance::Role::Primary);
    m_msgLabel->setVisible(!m_msg.isEmpty());
    m_msgLabel->setText(m_msg);
    m_keptNote->setVisible(!m_original.isEmpty());
    const auto why = problem();
    m_problemLabel->setVisible(why.has_value());
    m_problemLabel->setText(why.value_or(QString()));
    m_save->setText(m_saving ? QStringLiteral("Saving…") : QStringLiteral("Save"));
    // Save is enabled only when no save is running, problem() finds nothing and no amount is red.
    m_save->setEnabled(!m_saving && !why && !amountsRed());
    // A message or a tip that came or went changes the sheet's height; the sheet follows, so nothing overlaps.
    if (isVisible())
        QTimer::singleShot(0, this, [this] { fitWindowHeight(this); });
}

void BudgetEditor::rebuildRows()
{
    // The field the person is typing in is made again below: its text, cursor and selection go over to the new one,
    // so keys typed while a guess lands or a menu choice rebuilds the rows go on where they went before.
    QString focusOwner, focusField;
    QVariant focusMonthly;
    Typing typing;
    if (auto* edit = qobject_cast<QLineEdit*>(focusWidget()); edit && m_list->isAncestorOf(edit)) {
        focusOwner = edit->property("owner").toString();
        focusField = edit->property("field").toString();
        focusMonthly = edit->property("monthly");
        typing = Typing::of(edit);
    }
    // An amount left red stays as it was typed, red, in the row drawn anew: it holds the save until put right.
    QHash<QString, QString> redTexts;
    // Red texts are keyed by owner id. The focused field is left out, because the typing state
    // carries its text over.
    for (const AmountField* field : m_list->findChildren<AmountField*>())
        if (field->refused() && field->property("owner").toString() != focusOwner)
            redTexts.insert(field->property("owner").toString(), field->text());
    // Read before the old rows are taken out of the layout, which may shrink the scroll range.
    const int scroll = m_scroll->verticalScrollBar()->value();

    // The old rows go once the event that asked for the rebuild has run (it may come from a button in them); until
    // then they are hidden, out of the way of the new ones.
    QList<QWidget*> oldRows;
    // Every item goes, including the row of add buttons and the stretch from the last rebuild; the
    // widgets are kept aside, and only the layout items are deleted here.
    while (QLayoutItem* item = m_listLayout->takeAt(0)) {
        if (QWidget* w = item->widget())
            oldRows << w;
        delete item;
    }
    // These maps point at widgets of the old rows; the row builders below fill them again.
    m_rows.clear();
    m_menuButtons.clear();
    m_totalLabels.clear();
    m_lineNameLabels.clear();

    QList<QWidget*> newRows;
    // Each line comes first, then its parts, then its add-a-part row, when the line is split.
    for (const Line& line : m_lines) {
        newRows << lineRow(line);
        if (line.isSplit()) {
            for (const Part& part : line.parts)
                newRows << partRow(line, part);
            newRows << addPartRow(line);
        }
    }
    for (QWidget* row : newRows)
        m_listLayout->addWidget(row);
    // Remade on every rebuild after the lines; the stretch after it keeps the rows at the top when
    // they are few.
    auto* adds = new QWidget;
    auto* addsLayout = new QHBoxLayout(adds);
    addsLayout->setContentsMargins(0, 4, 0, 0);
    auto* addSpend = new QPushButton(icon("list-add"), QStringLiteral("Add a spending line"));
    auto* addIncome = new QPushButton(icon("list-add-circle"), QStringLiteral("Add income"));
    connect(addSpend, &QPushButton::clicked, this, [this] { addLine(Kind::Spend); });
    connect(addIncome, &QPushButton::clicked, this, [this] { addLine(Kind::Income); });
    addsLayout->addWidget(addSpend);
    addsLayout->addWidget(addIncome);
    addsLayout->addStretch(1);
    m_listLayout->addWidget(adds);
    m_listLayout->addStretch(1);

    QLineEdit* focusEdit = nullptr;
    // The owner and field properties set by the row builders identify the same field in the new
    // rows; the first match wins.
    if (!focusOwner.isEmpty()) {
        for (QWidget* row : newRows) {
            for (auto* edit : row->findChildren<QLineEdit*>()) {
                if (edit->property("owner").toString() == focusOwner
                    && edit->property("field").toString() == focusField) {
                    focusEdit = edit;
                    break;
                }
            }
            if (focusEdit)
                break;
        }
    }
    // take() is run on the restored text as on leaving the field, so the new field is red again
    // and holds the save.
    for (QWidget* row : newRows)
        for (AmountField* field : row->findChildren<AmountField*>())
            if (const auto red = redTexts.constFind(field->property("owner").toString()); red != redTexts.cend()) {
                field->setText(*red);
                field->take();
            }
    if (focusEdit) {
        // An amount half typed ("7.", or emptied to type anew, or red) stays as typed, unless the rebuild itself
        // changed the amount.
        focusEdit->setFocus(Qt::OtherFocusReason);
        // An unchanged monthly property means the rebuild left the amount alone, so the whole
        // typed text, cursor and selection go over; otherwise the new field keeps its own text and
        // only the cursor is placed in it.
        if (focusField == QLatin1String("amount") && focusEdit->property("monthly") == focusMonthly)
            typing.into(focusEdit);
        else
            typing.placeCursorIn(focusEdit);
    }
    // Hidden at once, and deleted by the event loop after the running event, which may come from a
    // button in one of these rows.
    for (QWidget* row : oldRows) {
        row->hide();
        row->deleteLater();
    }
    // The list keeps its place. The scroll area learns the new rows' height only a few events later, and until then
    // its range may have shrunk to nothing: the list is laid out here, so the place holds now, and set again once
    // the sheet has settled.
    m_listLayout->activate();
    const int width = m_scroll->viewport()->width();
    const int height = m_listLayout->hasHeightForWidth() ? m_listLayout->totalHeightForWidth(width)
                                                         : m_listLayout->totalSizeHint().height();
    // At least the viewport's height, so the stretch keeps the rows at the top.
    m_list->resize(width, std::max(height, m_scroll->viewport()->height()));
    m_scroll->verticalScrollBar()->setValue(scroll);
    // Set again on the next pass of the event loop, once the scroll area has learnt its new range.
    QTimer::singleShot(0, this, [this, scroll] { m_scroll->verticalScrollBar()->setValue(scroll); });
    refreshTexts();
    emit linesChanged();
}

// Every row is made visible in turn, so the last one asked for is sure to be in view. For line L
// with parts P1 and P2 the order is P1, P2, L; with lastPartWins it is L, P1, P2, so P2, the part
// just added, ends in view. id must be a line's; a part id finds nothing and does nothing.
void BudgetEditor::bringIntoSight(const QUuid& id, bool lastPartWins)
{
    // After the place is kept: the line and its parts as far as they fit, and for sure the line itself, or its last
    // part where that is what was just added.
    QTimer::singleShot(0, this, [this, id, lastPartWins] {
        const Line* line = findLine(m_lines, id);
        if (!line)
            return;
        QList<QUuid> rows;
        for (const Part& part : line->parts)
            rows << part.id;
        if (lastPartWins)
            rows.prepend(id);
        else
            rows << id;
        for (const QUuid& row : rows) {
            if (QWidget* shown = m_rows.value(row))
                m_scroll->ensureWidgetVisible(shown, 0, 0);
        }
    });
}

// One row per line: name, kind buttons, amount or split total, categories or a note, Split or Join
// for spending lines, and remove. The row is kept in m_rows for scrolling to it.
QWidget* BudgetEditor::lineRow(const Line& line)
{
    const QUuid id = line.id;
    auto* row = new QFrame;
    row->setObjectName(QStringLiteral("budgetLine"));
    // Every line whose name matches the focus line is tinted, not just the first.
    if (m_focusLine && *m_focusLine == line.name)
        row->setStyleSheet(QStringLiteral("#budgetLine { background: %1; border-radius: 6px; }")
                               .arg(Appearance::styleColor(Appearance::Role::Accent, 0.12)));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(4, 4, 4, 4);
    h->setSpacing(8);

    auto* name = new QLineEdit(line.name);
    name->setFixedWidth(170);
    name->setPlaceholderText(line.kind == Kind::Income ? QStringLiteral("e.g. Salary")
                                                       : QStringLiteral("e.g. Groceries"));
    // The owner and field properties let rebuildRows find this field again among the new rows.
    name->setProperty("owner", id.toString());
    name->setProperty("field", QStringLiteral("name"));
    connect(name, &QLineEdit::textEdited, this, [this, id](const QString& t) { nameEdited(id, t); });
    // Return commits the name and starts its guess; it does not save the budget from under the guess.
    Keys::returnOnly(name, [this, id] { guess(id, false); });
    h->addWidget(name);

    auto* kinds = new QWidget;
    kinds->setFixedWidth(230);
    kinds->setToolTip(
        QStringLiteral("Income: money coming in. Spending: money going out. Saving: money you set aside."));
    auto* kh = new QHBoxLayout(kinds);
    kh->setContentsMargins(0, 0, 0, 0);
    kh->setSpacing(0);
    // Parented to the kinds box; a button group is exclusive by default, so only one kind shows
    // checked.
    auto* group = new QButtonGroup(kinds);
    for (Kind k : allKinds) {
        auto* b = new QToolButton;
        b->setText(kindTitle(k));
        b->setCheckable(true);
        b->setChecked(k == line.kind);
        Segmented::mark(b);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        group->addButton(b);
        connect(b, &QToolButton::clicked, this, [this, id, k] { changeKind(id, k); });
        kh->addWidget(b);
    }
    h->addWidget(kinds);

    auto* amount = new QWidget;
    amount->setFixedWidth(200);
    auto* ah = new QHBoxLayout(amount);
    ah->setContentsMargins(0, 0, 0, 0);
    // A split line has no amount of its own: its label sums the parts and is kept in m_totalLabels
    // for setMonthly to update.
    if (line.isSplit()) {
        auto* total = styled(Texts::localeMoney(line.total()) + QStringLiteral(" a month"), 1.0, true);
        total->setToolTip(QStringLiteral("A split line is its parts added up"));
        m_totalLabels.insert(id, total);
        ah->addWidget(total);
    } else {
        ah->addWidget(amountField(id, line.monthly, line.period));
    }
    ah->addStretch(1);
    h->addWidget(amount);

    if (line.kind == Kind::Saving) {
        // Wraps rather than widening the row past the list.
        auto* note = styled(QStringLiteral("set aside — compared with what's left over"), 0.95, true);
        note->setWordWrap(true);
        h->addWidget(note, 1);
    } else if (line.isSplit()) {
        const auto n = line.parts.size();
        h->addWidget(styled(QStringLiteral("its ") + QString::number(n) + QStringLiteral(" part")
                                + (n == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(", below"),
                            0.95, true),
                     1);
    } else {
        h->addWidget(categoryMenu(line.categories, id), 1);
    }

    // The box keeps its 44 width even when empty, so the trash buttons line up whatever the kind.
    auto* splitBox = new QWidget;
    splitBox->setFixedWidth(44);
    if (line.kind == Kind::Spend) {
        auto* sb = new QToolButton(splitBox);
        sb->setAutoRaise(false);
        if (line.isSplit()) {
            sb->setText(QStringLiteral("Join"));
            sb->setToolTip(QStringLiteral("Put the parts back together as one line (their total and categories stay)"));
            connect(sb, &QToolButton::clicked, this, [this, id] { join(id); });
        } else {
            sb->setText(QStringLiteral("Split"));
            sb->setToolTip(QStringLiteral(
                "Budget this line in parts, each with its own amount and categories — e.g. Auto: Gas, Toll, Repair"));
            connect(sb, &QToolButton::clicked, this, [this, id] { split(id); });
        }
        sb->setFixedWidth(44);
    }
    h->addWidget(splitBox);

    auto* trash = new QToolButton;
    trash->setAutoRaise(true);
    trash->setIcon(icon("user-trash", Appearance::Role::Secondary));
    trash->setFixedWidth(22);
    trash->setToolTip(QStringLiteral("Remove this line"));
    // The line goes at once, its parts with it if it has any, and the rows are redrawn.
    connect(trash, &QToolButton::clicked, this, [this, id] {
        removeLine(m_lines, id);
        rebuildRows();
    });
    h->addWidget(trash);
    m_rows.insert(id, row);
    return row;
}

// The name field's 148 plus the arrow's 14 and the spacing of 8 make the 170 of a line's name
// column, and the "part of" label takes the 230 of the kind column, so the columns line up under
// the line.
QWidget* BudgetEditor::partRow(const Line& line, const Part& part)
{
    const QUuid id = part.id;
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(4, 1, 4, 1);
    h->setSpacing(8);
    auto* arrow = new QLabel(QStringLiteral("↳"));
    arrow->setFixedWidth(14);
    Appearance::setTextRole(arrow, Appearance::Role::Tertiary);
    h->addWidget(arrow);
    auto* name = new QLineEdit(part.name);
    name->setFixedWidth(148);
    name->setPlaceholderText(QStringLiteral("e.g. Gas"));
    name->setProperty("owner", id.toString());
    name->setProperty("field", QStringLiteral("name"));
    connect(name, &QLineEdit::textEdited, this, [this, id](const QString& t) { nameEdited(id, t); });
    // Return commits the name and starts its guess; it does not save the budget from under the guess.
    Keys::returnOnly(name, [this, id] { guess(id, false); });
    h->addWidget(name);
    auto* of = styled(QStringLiteral("part of ") + (line.name.isEmpty() ? QStringLiteral("this line") : line.name),
                      0.95, true);
    of->setFixedWidth(230);
    // Kept under the line's id so nameEdited can relabel it when the line's name changes.
    m_lineNameLabels[line.id] << of;
    h->addWidget(of);
    auto* amount = new QWidget;
    amount->setFixedWidth(200);
    auto* ah = new QHBoxLayout(amount);
    ah->setContentsMargins(0, 0, 0, 0);
    ah->addWidget(amountField(id, part.monthly, part.period));
    ah->addStretch(1);
    h->addWidget(amount);
    h->addWidget(categoryMenu(part.categories, id), 1);
    // Stands where a line row has its split box, with its spacing.
    h->addSpacing(44 + 8);
    auto* remove = new QToolButton;
    remove->setAutoRaise(true);
    remove->setIcon(icon("list-remove", Appearance::Role::Secondary));
    remove->setFixedWidth(22);
    remove->setToolTip(QStringLiteral("Remove this part"));
    connect(remove, &QToolButton::clicked, this, [this, id] {
        removePart(m_lines, id);
        rebuildRows();
    });
    h->addWidget(remove);
    m_rows.insert(id, row);
    return row;
}

// Not put in m_rows, so bringIntoSight never scrolls to this row itself.
QWidget* BudgetEditor::addPartRow(const Line& line)
{
    const QUuid id = line.id;
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 4);
    h->addSpacing(22);
    auto* add = new QToolButton;
    add->setAutoRaise(true);
    add->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    add->setIcon(icon("list-add"));
    add->setText(Texts::asLabel(QStringLiteral("Add a part to ")
                                + (line.name.isEmpty() ? QStringLiteral("this line") : line.name)));
    m_lineNameLabels[id] << add;
    connect(add, &QToolButton::clicked, this, [this, id] {
        addPart(m_lines, id);
        rebuildRows();
        // lastPartWins brings the part just added, the last one, into view, rather than the line.
        bringIntoSight(id, true);
    });
    h->addWidget(add);
    h->addStretch(1);
    return row;
}

// The field shows the kept monthly amount in the picked period. Its "monthly" property records
// which kept amount the text stands for, and rebuildRows compares it to tell whether a rebuild
// changed the amount.
QWidget* BudgetEditor::amountField(const QUuid& owner, double monthly, Period period)
{
    auto* box = new QWidget;
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(4);
    auto* field = new AmountField(amountText(shownAmount(monthly, period)));
    field->setFixedWidth(90);
    field->setPlaceholderText(QStringLiteral("0"));
    field->setProperty("owner", owner.toString());
    field->setProperty("field", QStringLiteral("amount"));
    field->setProperty("monthly", monthly); // the kept amount the field's text stands for
    auto* picker = new QComboBox;
    picker->setFixedWidth(92);
    for (Period p : allPeriods)
        picker->addItem(periodText(p));
    picker->setCurrentIndex(int(allPeriods.indexOf(period)));
    // What the field shows of the kept amount, in the period picked.
    const auto showKept = [this, owner, picker, field] {
        double monthly = 0;
        if (const Line* l = findLine(m_lines, owner))
            monthly = l->monthly;
        else if (auto [line, part] = findPart(m_lines, owner); part)
            monthly = part->monthly;
        field->setProperty("monthly", monthly);
        const QString kept = amountText(shownAmount(monthly, allPeriods.value(picker->currentIndex())));
        // Written only when it differs, so the text and cursor stay put when they already match.
        if (field->text() != kept)
            field->setText(kept);
    };
    // Each text read whole sets the amount; a text that is none gives back the amount kept before the typing, and
    // the field stays red, holding the save, until it is put right.
    connect(field, &AmountField::amountEdited, this, [this, owner, picker, field](double typed) {
        // The typed value is in the picked period and is turned into the monthly amount that is
        // kept.
        const double monthly = monthlyFromTyped(typed, allPeriods.value(picker->currentIndex()));
        field->setProperty("monthly", monthly);
        setMonthly(owner, monthly);
    });
    // A field turning red or back changes whether Save is enabled.
    connect(field, &AmountField::refusedChanged, this, [this] { refreshTexts(); });
    // A new period is stored and the same kept amount shown in it; the monthly figure does not
    // change.
    connect(picker, &QComboBox::currentIndexChanged, this, [this, owner, showKept](int index) {
        setPeriod(owner, allPeriods.value(index));
        showKept();
    });
    h->addWidget(FieldNote::under(field), 0, Qt::AlignTop);
    h->addWidget(picker, 0, Qt::AlignTop);
    return box;
}

// True when any amount field in the list is red, not counting those in rows a rebuild is about to
// delete.
bool BudgetEditor::amountsRed() const
{
    // Rows replaced by a rebuild are hidden until they go; rows just made are not shown yet, yet count.
    const auto replaced = [this](const QWidget* field) {
        // Old rows were hidden explicitly in rebuildRows, which sets the explicit show or hide
        // attribute. New rows are hidden only because they have not been shown yet, so they still
        // count.
        for (const QWidget* w = field; w && w != m_list; w = w->parentWidget())
            if (w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide))
                return true;
        return false;
    };
    const QList<AmountField*> fields = m_list->findChildren<AmountField*>();
    return std::any_of(fields.cbegin(), fields.cend(),
                       [&](const AmountField* field) { return field->refused() && !replaced(field); });
}

// The menu is filled each time it opens, so it reflects the current choices and lines without a
// rebuild.
QToolButton* BudgetEditor::categoryMenu(const QStringList& current, const QUuid& owner)
{
    auto* button = new QToolButton;
    button->setPopupMode(QToolButton::InstantPopup);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setMinimumWidth(60);
    const QString title = menuTitle(current);
    button->setToolTip(title);
    button->setText(Texts::asLabel(title));
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* menu = new QMenu(button);
    connect(menu, &QMenu::aboutToShow, this, [this, menu, owner] { fillMenu(menu, owner); });
    button->setMenu(menu);
    m_menuButtons.insert(owner, button);
    // one line: cut what does not fit once the row has its width
    // A "&" in a category is shown, not taken for a keyboard mnemonic.
    QTimer::singleShot(0, button, [button, title] {
        // At least 40 pixels, otherwise 28 pixels less than the button's width once layout has
        // given it one.
        const int room = std::max(40, button->width() - 28);
        button->setText(Texts::asLabel(button->fontMetrics().elidedText(title, Qt::ElideRight, room)));
    });
    return button;
}

// For each category, menuEntry gives the entry's text and whether this owner has it checked.
void BudgetEditor::fillMenu(QMenu* menu, const QUuid& owner)
{
    menu->clear();
    for (const QString& c : m_choices) {
        bool checked = false;
        const QString text = menuEntry(m_lines, c, owner, &checked);
        QAction* a = menu->addAction(Texts::asLabel(text));
        a->setCheckable(true);
        a->setChecked(checked);
        connect(a, &QAction::triggered, this, [this, c, owner] {
            // the menu closes first; rebuilding the row under an open menu would pull it away
            QTimer::singleShot(0, this, [this, c, owner] { toggle(c, owner); });
        });
    }
}

// Only the first line with the focus name is used, even if it has no row yet. The margin of half
// the viewport brings its row towards the middle of the list.
void BudgetEditor::scrollToFocus()
{
    if (!m_focusLine)
        return;
    for (const Line& l : m_lines) {
        if (l.name == *m_focusLine) {
            if (QWidget* row = m_rows.value(l.id)) {
                QTimer::singleShot(0, this, [this, row = QPointer<QWidget>(row)] {
                    if (row)
                        m_scroll->ensureWidgetVisible(row, 0, m_scroll->viewport()->height() / 2);
                });
            }
            return;
        }
    }
}
