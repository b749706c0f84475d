/*
 * Edits the rules of one card in a CardsStore, found by id: emoji, name, colour, match words,
 * categories, date window, budget, note, chart pickers and groups. Each text field commits on
 * every change through commit(), which edits a copy of the card in write() and calls setCard only
 * when the copy differs. The store's cardsChanged runs refresh(), which refills only fields whose
 * stored value moved and that do not hold focus. m_touched lets only fields the person has focused
 * write, so load() never writes back, and m_shown keeps a field from being refilled by its own
 * write. A date or budget text that names nothing stays red and holds the host's save through
 * heldFields() and takeTyped().
 */
#include "board/CardRules.h"

#include "board/ColorDots.h"
#include "model/CardsStore.h"
#include "platform/Texts.h"
#include "platform/gui/AmountField.h"
#include "platform/gui/Appearance.h"
#include "platform/gui/DateField.h"
#include "platform/gui/FieldNote.h"
#include "platform/gui/NameField.h"

#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <functional>

namespace {

// Groups read from the typed lines, each still carrying what the file gave the group of that label beyond its
// label and words.
// A typed group is the group it was before the edit when it has its label, else its words, else its line (the
// same number of lines typed as there were groups): a label or the words edited keep the rest of the group.
QList<ProjectCard::Group> keepingWhatTheyCarry(QList<ProjectCard::Group> typed, const QList<ProjectCard::Group>& had)
{
    // Three passes, each pairing every still unmatched typed group with the first unclaimed old
    // group that passes its test; each old group gives its extra to one typed group at most. With
    // had A: x and B: y and typed A: z and C: y, A: z takes A's extra by label and C: y takes B's
    // by its words.
    QVector<bool> taken(had.size(), false);
    QVector<bool> done(typed.size(), false);
    // Runs one pass with the test `same`, which gets both groups and their indexes; done and taken
    // carry over between passes so later, weaker tests only see what the earlier ones left.
    const auto carry = [&](const std::function<bool(const ProjectCard::Group&, const ProjectCard::Group&, qsizetype,
                                                    qsizetype)>& same) {
        for (qsizetype i = 0; i < typed.size(); ++i) {
            for (qsizetype k = 0; k < had.size() && !done[i]; ++k) {
                if (!taken[k] && same(typed[i], had[k], i, k)) {
                    typed[i].extra = had[k].extra;
                    taken[k] = done[i] = true;
                }
            }
        }
    };
    carry([](const auto& g, const auto& old, qsizetype, qsizetype) { return old.label == g.label; });
    carry([](const auto& g, const auto& old, qsizetype, qsizetype) { return old.match == g.match; });
    // Position is only trusted when the counts match: had A: x and typed X: z, with both label and
    // words changed, still keeps A's extra as the one line.
    if (typed.size() == had.size())
        carry([](const auto&, const auto&, qsizetype i, qsizetype k) { return i == k; });
    return typed;
}

QLabel* caption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A wrapped 11-pixel hint in the placeholder colour, for help text under a field and the id.
QLabel* secondary(const QString& text, QWidget* parent)
{
    auto* label = caption(text, parent);
    label->setWordWrap(true);
    QFont f = label->font();
    f.setPixelSize(11);
    label->setFont(f);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// The day a stored "since" or "until" names as the engine's tools read it: yyyy-MM-dd at its start.
std::optional<QDate> storedDay(const QString& text)
{
    // The pattern only checks the start, so a text with more after its first ten characters still
    // names that day; fromString then rejects digits that make no real date, such as a thirteenth
    // month.
    static const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}"));
    const QString t = Texts::trimBlanksAndTabs(text);
    if (!iso.match(t).hasMatch())
        return std::nullopt;
    const QDate day = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    return day.isValid() ? std::optional<QDate>(day) : std::nullopt;
}

// The order in which load() and refresh() fill the fields.
const QList<CardRules::F> allFields{CardRules::F::Emoji, CardRules::F::Name,  CardRules::F::Match,
                                    CardRules::F::Cats,  CardRules::F::Since, CardRules::F::Until,
                                    CardRules::F::Note,  CardRules::F::Groups};

} // namespace

CardRules::CardRules(CardsStore& store, const QString& id, std::function<void()> onDelete, QWidget* parent)
    : QWidget(parent), m_store(store), m_id(id), m_onDelete(std::move(onDelete))
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(1, 1);

    auto line = [this](const QString& placeholder) {
        auto* edit = new QLineEdit(this);
        edit->setPlaceholderText(placeholder);
        // The filter marks the field touched on focus in and schedules a refresh on focus out.
        edit->installEventFilter(this);
        return edit;
    };

    // Emoji, name and colour.
    m_emoji = line(QString());
    m_emoji->setFixedWidth(44);
    m_emoji->setAlignment(Qt::AlignCenter);
    m_emoji->setAccessibleName(QStringLiteral("🔥"));
    m_name = new NameField(this);
    m_name->setObjectName(QStringLiteral("name"));
    m_name->installEventFilter(this);
    m_name->setAccessibleName(QStringLiteral("Name"));
    m_dots = new ColorDots(5, this);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(m_emoji);
    top->addWidget(m_name, 1);
    top->addSpacing(6);
    top->addWidget(m_dots);
    // An emptied name says which name the card keeps.
    auto* topColumn = new QVBoxLayout;
    topColumn->setSpacing(2);
    topColumn->addLayout(top);
    topColumn->addWidget(new FieldNote(m_name, this));
    grid->addWidget(caption(QStringLiteral("🔥 Name"), this), 0, 0);
    grid->addLayout(topColumn, 0, 1);

    m_match = line(QStringLiteral("comma-separated bits of payee names, e.g. delta, airbnb"));
    grid->addWidget(caption(QStringLiteral("Match words"), this), 1, 0);
    grid->addWidget(m_match, 1, 1);
    m_cats = line(QStringLiteral("ledger categories that always count, comma-separated (optional)"));
    grid->addWidget(caption(QStringLiteral("Categories"), this), 2, 0);
    grid->addWidget(m_cats, 2, 1);

    auto day = [this](const QString& name) {
        // Each day field starts with no day; its placeholder shows the format it reads.
        auto* field = new DateField(QDate::currentDate(), this);
        field->setObjectName(name);
        field->allowNoDay(QStringLiteral("YYYY-MM-DD"));
        field->setDay(std::nullopt);
        field->installEventFilter(this);
        // The host listens to holdChanged to re-ask holdsSave whenever a day turns red, turns back
        // or changes text.
        connect(field, &DateField::refusedChanged, this, &CardRules::holdChanged);
        connect(field, &QLineEdit::textChanged, this, &CardRules::holdChanged);
        return field;
    };
    m_since = day(QStringLiteral("since"));
    m_until = day(QStringLiteral("until"));
    m_since->setAccessibleName(QStringLiteral("From"));
    m_until->setAccessibleName(QStringLiteral("To"));
    m_budget = new AmountField(QString(), this);
    m_budget->setObjectName(QStringLiteral("budget"));
    m_budget->setAccessibleName(QStringLiteral("Budget"));
    m_budget->setPlaceholderText(QStringLiteral("0"));
    m_budget->setFixedWidth(110);
    // An empty budget is accepted rather than refused; commitBudget then keeps the card's budget.
    m_budget->allowEmpty();
    connect(m_budget, &AmountField::refusedChanged, this, &CardRules::holdChanged);
    auto* window = new QHBoxLayout;
    window->setSpacing(8);
    window->addWidget(m_since);
    window->addSpacing(6);
    window->addWidget(caption(QStringLiteral("To"), this));
    window->addWidget(m_until);
    window->addSpacing(6);
    window->addWidget(caption(QStringLiteral("Budget"), this));
    window->addWidget(m_budget);
    window->addStretch(1);
    // The word on a red From, To or Budget, under the row, where a keyboard user sees it.
    auto* windowColumn = new QVBoxLayout;
    windowColumn->setSpacing(2);
    windowColumn->addLayout(window);
    windowColumn->addWidget(new FieldNote(m_since, this));
    windowColumn->addWidget(new FieldNote(m_until, this));
    windowColumn->addWidget(new FieldNote(m_budget, this));
    grid->addWidget(caption(QStringLiteral("From"), this), 3, 0);
    grid->addLayout(windowColumn, 3, 1);

    m_note = line(QStringLiteral("optional"));
    grid->addWidget(caption(QStringLiteral("Note"), this), 4, 0);
    grid->addWidget(m_note, 4, 1);

    m_stack = new QComboBox(this);
    // The shown label is for the person; the item data is what the card stores in stack, and
    // syncDirect finds it back with findData.
    for (const auto& [label, value] : {std::pair{"by category", "category"},
                                       {"by account", "account"},
                                       {"by payee", "payee"},
                                       {"by group", "group"}})
        m_stack->addItem(QString::fromUtf8(label), QString::fromUtf8(value));
    m_stack->setToolTip(QStringLiteral("What the stacked bands on the card's chart are — e.g. by account to see which "
                                       "ATM the cash came from, or by group for places you define below"));
    m_shape = new QComboBox(this);
    for (const auto& [label, value] :
         {std::pair{"running total", "running"}, {"each row", "rows"}, {"by month", "month"}})
        m_shape->addItem(QString::fromUtf8(label), QString::fromUtf8(value));
    m_shape->setToolTip(QStringLiteral("The same switch sits on the card's page; both remember"));
    auto* pickers = new QHBoxLayout;
    pickers->setSpacing(8);
    pickers->addWidget(m_stack);
    pickers->addSpacing(12);
    pickers->addWidget(caption(QStringLiteral("Chart shape"), this));
    pickers->addWidget(m_shape);
    pickers->addStretch(1);
    grid->addWidget(caption(QStringLiteral("Chart bands"), this), 5, 0);
    grid->addLayout(pickers, 5, 1);

    auto* groupsColumn = new QVBoxLayout;
    groupsColumn->setSpacing(4);
    groupsColumn->addWidget(caption(QStringLiteral("Groups"), this));
    m_groups = new QPlainTextEdit(this);
    m_groups->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_groups->setMinimumHeight(70);
    m_groups->setMaximumHeight(140);
    m_groups->setTabChangesFocus(true);
    m_groups->installEventFilter(this);
    groupsColumn->addWidget(m_groups);
    groupsColumn->addWidget(secondary(
        QStringLiteral("One per line — Label: word, word. Rows go to the first group whose words appear in the payee "
                       "(e.g. Wenatchee: wenatchee, east d). Optional."),
        this));
    grid->addLayout(groupsColumn, 6, 0, 1, 2);

    auto* foot = new QHBoxLayout;
    m_idLabel = secondary(QString(), this);
    m_idLabel->setWordWrap(false);
    m_idLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* remove = new QPushButton(QStringLiteral("Delete card…"), this);
    remove->setProperty("destructive", true);
    Appearance::setTextRole(remove, Appearance::Role::Red);
    // The delete callback may be empty, so the button then does nothing.
    connect(remove, &QPushButton::clicked, this, [this] {
        if (m_onDelete)
            m_onDelete();
    });
    foot->addWidget(m_idLabel);
    foot->addStretch(1);
    foot->addWidget(remove);
    grid->addLayout(foot, 7, 0, 1, 2);

    const QList<QPair<QLineEdit*, F>> lines{{m_emoji, F::Emoji}, {m_name, F::Name},   {m_match, F::Match},
                                            {m_cats, F::Cats},   {m_since, F::Since}, {m_until, F::Until},
                                            {m_note, F::Note}};
    // Every keystroke commits; commit() itself drops changes from fields not yet focused and those
    // made while loading.
    for (const auto& [edit, f] : lines)
        connect(edit, &QLineEdit::textChanged, this, [this, f = f] { commit(f); });
    connect(m_groups, &QPlainTextEdit::textChanged, this, [this] { commit(F::Groups); });
    // The budget is read only once editing ends, so a half-typed amount never writes.
    connect(m_budget, &QLineEdit::editingFinished, this, &CardRules::commitBudget);
    // Colour and the two pickers write with no field, so m_shown is not touched; activated fires
    // only on a person's pick, so syncDirect's setCurrentIndex never writes back.
    connect(m_dots, &ColorDots::picked, this,
            [this](const QString& color) { write([&](ProjectCard& c) { c.color = color; }); });
    connect(m_stack, &QComboBox::activated, this, [this] {
        const QString value = m_stack->currentData().toString();
        write([&](ProjectCard& c) { c.stack = value; });
    });
    connect(m_shape, &QComboBox::activated, this, [this] {
        const QString value = m_shape->currentData().toString();
        write([&](ProjectCard& c) { c.shape = value; });
    });
    connect(&m_store, &CardsStore::cardsChanged, this, &CardRules::refresh);

    // Fills the form from the card at once, before the first show.
    load();
}

void CardRules::setCardId(const QString& id)
{
    m_id = id;
    // The same id keeps the form as it is, text being typed included.
    if (m_loadedFor != id)
        load();
}

QLineEdit* CardRules::field(F f) const
{
    switch (f) {
    case F::Emoji:
        return m_emoji;
    case F::Name:
        return m_name;
    case F::Match:
        return m_match;
    case F::Cats:
        return m_cats;
    case F::Since:
        return m_since;
    case F::Until:
        return m_until;
    case F::Note:
        return m_note;
    case F::Groups:
        return nullptr;
    }
    return nullptr;
}

DateField* CardRules::dayField(F f) const
{
    return f == F::Since ? m_since : f == F::Until ? m_until : nullptr;
}

void CardRules::load()
{
    // A missing card fills the form blank; m_loading makes the textChanged signals from fill()
    // reach commit() and return.
    const ProjectCard card = m_store.card(m_id).value_or(ProjectCard());
    m_loading = true;
    for (F f : allFields)
        fill(f, card);
    m_loading = false;
    m_loadedFor = m_id;
    // Nothing is touched after a load, so only fields the person focuses from now on can write.
    m_touched.clear();
    if (card.id == m_id)
        showBudget(card.budget); // the card's budget over any text of the last card or before a revert, red or not
    syncDirect();
    emit holdChanged();
}

// Brings the form up to the store while keeping what the person is in the middle of typing.
void CardRules::refresh()
{
    // A new id means a whole load, not a merge of the old card's fields.
    if (m_loadedFor != m_id) {
        load();
        return;
    }
    const auto card = m_store.card(m_id);
    if (!card)
        return;
    m_loading = true;
    for (F f : allFields) {
        // A field already showing the stored value is left alone, cursor and all.
        if (m_shown.value(f) == stored(f, *card))
            continue;
        // What the person is typing stays; the field shows the card again once they leave it.
        const QWidget* widget = f == F::Groups ? static_cast<QWidget*>(m_groups) : field(f);
        if (widget->hasFocus())
            continue;
        fill(f, *card);
        // A field refilled from the card must be focused again before its text writes.
        m_touched.remove(f);
    }
    m_loading = false;
    syncDirect();
    emit holdChanged();
}

// Puts the card's value of one field on screen and records its stored form in m_shown, which
// refresh() compares against.
void CardRules::fill(F f, const ProjectCard& card)
{
    switch (f) {
    case F::Emoji:
        m_emoji->setText(card.emoji);
        break;
    case F::Name:
        m_name->showName(card.name);
        break;
    case F::Match:
        m_match->setText(card.match.join(QStringLiteral(", ")));
        break;
    case F::Cats:
        m_cats->setText(card.categories.join(QStringLiteral(", ")));
        break;
    case F::Note:
        m_note->setText(card.note);
        break;
    case F::Groups:
        m_groups->setPlainText(groupsText(card.groups));
        break;
    case F::Since:
    case F::Until: {
        DateField* day = dayField(f);
        const QString text = f == F::Since ? card.since : card.until;
        if (Texts::trimBlanksAndTabs(text).isEmpty()) {
            day->setDay(std::nullopt);
        } else if (const auto date = storedDay(text)) {
            day->setDay(*date);
        } else {
            // Kept as it is, and said: the card's window has no such end until a day is typed here.
            day->setText(text);
            day->refuse(QStringLiteral("Saved as “%1”, which is not a day, so the card has no %2. Type the day.")
                            .arg(Texts::trimBlanksAndTabs(text),
                                 f == F::Since ? QStringLiteral("start") : QStringLiteral("end")));
        }
        // m_filled remembers the text the card itself put in the day field, so heldFields() can
        // tell a red text saved in the card from one the person typed.
        m_filled[f] = day->text();
        break;
    }
    }
    m_shown[f] = stored(f, card);
}

// The value of one field as a comparable key; lists are joined with separator characters rather
// than ", " so that lists that would join to the same text still give different keys, and groups
// use three distinct separators so labels, words and groups cannot run together.
QString CardRules::stored(F f, const ProjectCard& card)
{
    const QChar apart(0x1f);
    switch (f) {
    case F::Emoji:
        return card.emoji;
    case F::Name:
        return card.name;
    case F::Match:
        return card.match.join(apart);
    case F::Cats:
        return card.categories.join(apart);
    case F::Since:
        return card.since;
    case F::Until:
        return card.until;
    case F::Note:
        return card.note;
    case F::Groups: {
        QStringList parts;
        for (const ProjectCard::Group& g : card.groups)
            parts << g.label + QChar(0x1e) + g.match.join(apart);
        return parts.join(QChar(0x1d));
    }
    }
    return {};
}

// Builds the red note for a held field as rich text, so every inserted text is escaped; the link's
// target is #held. With others at 2 it ends " 2 more fields like it.", with 1 " 1 more field like
// it."
QString CardRules::heldNote(const QString& card, const QLineEdit* field, qsizetype others)
{
    const bool budget = field->objectName() == QLatin1String("budget");
    QString text =
        QStringLiteral("<a href=\"#held\">%1 › %2</a>: “%3” is not %4, so the card keeps its last one.")
            .arg(card.toHtmlEscaped(), field->accessibleName().toHtmlEscaped(), field->text().toHtmlEscaped(),
                 budget ? QStringLiteral("an amount") : QStringLiteral("a day"));
    if (others > 0)
        text += QStringLiteral(" %1 more field%2 like it.").arg(others).arg(others > 1 ? "s" : "");
    return text;
}

bool CardRules::holdsSave() const
{
    return !heldFields().isEmpty();
}

// Lists the day and budget fields whose red text came from the person, in the order Since, Until,
// Budget.
QList<QLineEdit*> CardRules::heldFields() const
{
    QList<QLineEdit*> held;
    // A stored text that is not a day is red too, but it is the card's: only the person's own text is held.
    for (F f : {F::Since, F::Until}) {
        DateField* day = dayField(f);
        if (day->refused() && day->text() != m_filled.value(f))
            held << day;
    }
    // A red budget is always the person's text: the card only ever holds a number.
    if (m_budget->refused())
        held << m_budget;
    return held;
}

// Reads what the person left in the focused day field and in the budget, as if they had left them,
// then says whether nothing holds the save.
bool CardRules::takeTyped()
{
    for (DateField* day : {m_since, m_until})
        if (day->hasFocus())
            day->take();
    commitBudget();
    return !holdsSave();
}

void CardRules::syncDirect()
{
    const auto card = m_store.card(m_id);
    if (!card)
        return;
    m_dots->setCurrent(card->color);
    // A stored value the combo does not offer, where findData gives -1, shows the first item.
    m_stack->setCurrentIndex(std::max(0, m_stack->findData(card->stack)));
    m_shape->setCurrentIndex(std::max(0, m_shape->findData(card->shape)));
    // The budget being typed, or shown red, stays as the person left it.
    if (!m_budget->hasFocus() && !m_budget->refused())
        showBudget(card->budget);
    // The id is shown selectable, as "id " and the card's id.
    m_idLabel->setText(QStringLiteral("id ") + card->id);
}

QString CardRules::text(F f) const
{
    if (f == F::Groups)
        return m_groups->toPlainText();
    return field(f)->text();
}

void CardRules::commit(F f)
{
    // Ignored while fill() sets the text, and for fields the person has not focused since the last
    // load or refill.
    if (m_loading || !m_touched.contains(f))
        return;
    QString value = text(f);
    // An emptied name writes nothing: the card keeps its name until another is typed.
    if (f == F::Name && NameField::blank(value))
        return;
    // Only Since and Until have a day field, so this branch only shapes dates.
    if (DateField* day = dayField(f)) {
        // A day is kept as yyyy-MM-dd, an emptied field as nothing; a text that names no day (yet) writes nothing.
        if (const auto date = day->day())
            value = date->toString(QStringLiteral("yyyy-MM-dd"));
        else if (Texts::trimBlanksAndTabs(value).isEmpty())
            value.clear();
        else
            return;
    }
    // Passing f makes write() record the new stored form, so the cardsChanged that follows does
    // not refill this field.
    write(f, [&](ProjectCard& c) {
        switch (f) {
        case F::Emoji:
            c.emoji = Texts::trimBlanksAndTabs(value);
            break;
        case F::Name:
            c.name = value;
            break;
        case F::Match:
            c.match = words(value, true);
            break;
        case F::Cats:
            c.categories = words(value, false);
            break;
        case F::Since:
            c.since = Texts::trimBlanksAndTabs(value);
            break;
        case F::Until:
            c.until = Texts::trimBlanksAndTabs(value);
            break;
        case F::Note:
            c.note = value;
            break;
        case F::Groups:
            // The groups from before this stretch of typing are matched against, so extras dropped
            // while a line was half typed come back; with no such snapshot the card's current
            // groups are used.
            c.groups = keepingWhatTheyCarry(parseGroups(value), m_groupsBefore.isEmpty() ? c.groups : m_groupsBefore);
            break;
        }
    });
}

void CardRules::commitBudget()
{
    // With no card there is nothing to compare against, and the field is left as typed.
    const auto card = m_store.card(m_id);
    if (!card)
        return;
    // The budget as shown stands for itself; only a typed change is read. An emptied field keeps the budget; a text
    // that names no amount stays as typed, red, writes nothing and holds the host's save.
    if (m_budget->text() != budgetText(card->budget)) {
        // take() failing leaves the text red and returns without restoring, so heldFields()
        // reports it.
        if (!m_budget->take())
            return;
        if (const std::optional<double> value = m_budget->amount())
            write([&](ProjectCard& c) { c.budget = *value; });
    }
    // Puts the card's budget back in the field, now also after an emptied field or a write that
    // changed nothing.
    if (const auto now = m_store.card(m_id))
        showBudget(now->budget);
}

QString CardRules::budgetText(double budget)
{
    // Every digit it has, grouped as the locale writes it, so that it reads back as the same budget.
    return QLocale().toString(budget, 'f', QLocale::FloatingPointShortest);
}

// Setting only a different text avoids a textChanged and a cursor jump when the field already
// reads right.
void CardRules::showBudget(double budget)
{
    const QString shown = budgetText(budget);
    if (m_budget->text() != shown)
        m_budget->setText(shown);
}

// A write that no field owns, such as colour, pickers or budget.
void CardRules::write(const std::function<void(ProjectCard&)>& change)
{
    write(std::nullopt, change);
}

void CardRules::write(std::optional<F> f, const std::function<void(ProjectCard&)>& change)
{
    const qsizetype index = m_store.indexOf(m_id);
    // A card that left the store takes no write.
    if (index < 0)
        return;
    ProjectCard card = m_store.cards().at(index);
    change(card);
    // The field wrote this: the card's change that follows is no reason to show the field again.
    if (f)
        m_shown[*f] = stored(*f, card);
    // An unchanged card is not set again, which spares a cardsChanged and the refresh it brings.
    if (card == m_store.cards().at(index))
        return;
    m_store.setCard(index, card);
}

void CardRules::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The card as it is when the person comes to it.
    refresh();
}

// The event is always passed on, never eaten.
bool CardRules::eventFilter(QObject* watched, QEvent* event)
{
    // Deferred to the event loop so that refresh() runs once the field has lost focus and can be
    // refilled.
    if (event->type() == QEvent::FocusOut)
        QTimer::singleShot(0, this, &CardRules::refresh);
    if (event->type() == QEvent::FocusIn) {
        if (watched == m_groups) {
            m_touched.insert(F::Groups);
            // The groups as the person starts to type: a line half typed drops its group for a moment, and the
            // group takes back what it carries once its line reads again.
            m_groupsBefore = m_store.card(m_id).value_or(ProjectCard()).groups;
        } else {
            for (F f : {F::Emoji, F::Name, F::Match, F::Cats, F::Since, F::Until, F::Note})
                if (watched == field(f))
                    m_touched.insert(f);
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Splits on commas, trims and drops empty pieces; " Delta, ,AirBnB" with lower set gives delta and
// airbnb.
QStringList CardRules::words(const QString& text, bool lower)
{
    QStringList out;
    for (const QString& piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        QString word = Texts::trimBlanksAndTabs(piece);
        if (lower)
            word = word.toLower();
        if (!word.isEmpty())
            out << word;
    }
    return out;
}

// Reads lines of the form Label: word, word; leading colons are skipped, so "::A: x, y" names
// group A with words x and y. Lines with no colon after them, nothing after the colon or a blank
// label are dropped; each group starts with an empty extra.
QList<ProjectCard::Group> CardRules::parseGroups(const QString& text)
{
    QList<ProjectCard::Group> groups;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        qsizetype start = 0;
        while (start < line.size() && line[start] == QLatin1Char(':'))
            ++start;
        const qsizetype colon = line.indexOf(QLatin1Char(':'), start);
        if (colon < 0)
            continue;
        const QString rest = line.mid(colon + 1);
        if (rest.isEmpty())
            continue;
        const QString label = Texts::trimBlanksAndTabs(line.mid(start, colon - start));
        if (label.isEmpty())
            continue;
        groups.append({label, words(rest, true), {}});
    }
    return groups;
}

QString CardRules::groupsText(const QList<ProjectCard::Group>& groups)
{
    QStringList lines;
    // Writes the groups in the form parseGroups() reads, one per line.
    for (const auto& g : groups)
        lines << g.label + QStringLiteral(": ") + g.match.join(QStringLiteral(", "));
    return lines.join(QLatin1Char('\n'));
}

// Copies every rule field from one card to another; id and any other member it does not name stay
// as they are in `into`.
void CardRules::takeRules(ProjectCard& into, const ProjectCard& from)
{
    into.emoji = from.emoji;
    into.name = from.name;
    into.color = from.color;
    into.match = from.match;
    into.categories = from.categories;
    into.since = from.since;
    into.until = from.until;
    into.budget = from.budget;
    into.note = from.note;
    into.stack = from.stack;
    into.shape = from.shape;
    into.groups = from.groups;
}
