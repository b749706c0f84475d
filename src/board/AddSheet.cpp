/*
 * Adds one item to the plan file from a modal sheet. A row of segments picks the kind, and the
 * form below it is rebuilt for each kind. Every field writes into a member that all kinds share,
 * so text typed under one kind is still there after switching to another. `valid` enables Add from
 * those members and from the red state of the day and amount fields. `add` reads those fields once
 * more, changes a copy of the store's plan config, saves it, then has the engine render in the
 * background and posts a notice on the main thread.
 */
#include "board/AddSheet.h"

#include "engine/Engine.h"
#include "model/ConfigStore.h"
#include "platform/Notifications.h"
#include "platform/Queues.h"
#include "platform/Texts.h"
#include "platform/gui/AmountField.h"
#include "platform/gui/Appearance.h"
#include "platform/gui/DateField.h"
#include "platform/gui/FieldNote.h"
#include "platform/gui/Segmented.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A wrapped, plain-text help line drawn in the palette's placeholder colour. It carries the object
// name "help".
QLabel* helpText(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setObjectName(QStringLiteral("help"));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, pal.color(QPalette::PlaceholderText));
    label->setPalette(pal);
    return label;
}

// The object name lets a form's fields be found by name.
QLineEdit* field(const QString& placeholder, const QString& value, const char* name, QWidget* parent)
{
    auto* edit = new QLineEdit(value, parent);
    edit->setPlaceholderText(placeholder);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setClearButtonEnabled(false);
    return edit;
}

// An amount as the person's locale writes it: red, with its word under it, while it names none.
AmountField* amountField(const QString& placeholder, const QString& value, const char* name, QWidget* parent)
{
    auto* edit = new AmountField(value, parent);
    edit->setPlaceholderText(placeholder);
    edit->setObjectName(QString::fromLatin1(name));
    // What was typed before another kind was chosen is shown as it was left: red when it names no amount.
    if (!Texts::trimBlanksAndTabs(value).isEmpty() && !edit->amount())
        edit->take();
    return edit;
}

// Always named "date"; the Event and Milestone forms each show one.
DateField* dayPicker(const QDate& date, QWidget* parent)
{
    auto* edit = new DateField(date, parent);
    edit->setObjectName(QStringLiteral("date"));
    return edit;
}

// Reparents the control into the row. The trailing stretch keeps the label and control at their
// natural width on the left.
QWidget* titled(const QString& title, QWidget* control, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(title, row));
    control->setParent(row);
    layout->addWidget(control);
    layout->addStretch(1);
    return row;
}

// A date in files: "yyyy-MM-dd", Gregorian, independent of the person's locale.
QString dayText(const QDate& date)
{
    return QLocale::c().toString(date, QStringLiteral("yyyy-MM-dd"));
}

} // namespace

// The order here fixes the segment ids: a kind's index in this list is its button id in
// `m_kindGroup`.
const QList<AddSheet::Kind>& AddSheet::kinds()
{
    static const QList<Kind> all{Kind::Event, Kind::Watch, Kind::Bill, Kind::Milestone};
    return all;
}

QString AddSheet::rawValue(Kind kind)
{
    switch (kind) {
    case Kind::Event:
        return QStringLiteral("Plan a step");
    case Kind::Watch:
        return QStringLiteral("Watch a balance");
    case Kind::Bill:
        return QStringLiteral("Monthly bill");
    case Kind::Milestone:
        return QStringLiteral("Milestone");
    }
    // Reached only for a value outside the enum.
    return {};
}

// The inverse of `rawValue`. Text that matches no kind gives nothing.
std::optional<AddSheet::Kind> AddSheet::fromRawValue(const QString& text)
{
    for (Kind k : kinds())
        if (rawValue(k) == text)
            return k;
    return std::nullopt;
}

QList<std::pair<QString, QString>> AddSheet::planChoices(const ConfigStore& store)
{
    // "all" always comes first, then one entry per plan in key order. "new" is offered only while
    // there are at most two plans, since `add` picks its key from A, B and C. With plans A and B
    // the list is every plan, A, B, a new plan; with A, B and C it has no "new".
    QList<std::pair<QString, QString>> out{{QStringLiteral("every plan"), QStringLiteral("all")}};
    const auto& plans = store.tav().scenarios; // a map: keys ascend
    for (auto it = plans.constBegin(); it != plans.constEnd(); ++it)
        out.append({it.key() + QStringLiteral(" \u00B7 ") + it.value().label, it.key()});
    if (plans.size() <= 2)
        out.append({QStringLiteral("a new plan\u2026"), QStringLiteral("new")});
    return out;
}

AddSheet::AddSheet(Kind kind, std::function<void(const QString&)> goTo, Engine& engine, ConfigStore& store, CardsStore&,
                   QWidget* parent)
    : QDialog(parent), m_goTo(std::move(goTo)), m_engine(engine), m_store(store), m_kind(kind)
{
    setWindowTitle(rawValue(kind));
    setModal(true);
    setFixedWidth(520);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);

    auto* kindRow = new QHBoxLayout;
    QStringList titles;
    for (Kind k : kinds())
        titles << rawValue(k);
    // The segment checked at the start is the position of the opening kind.
    m_kindGroup = Segmented::make(this, kindRow, titles, int(kinds().indexOf(kind)));
    kindRow->addStretch(1);
    column->addLayout(kindRow);
    // A clicked id maps back to a kind through the same list.
    connect(m_kindGroup, &QButtonGroup::idClicked, this, [this](int id) { setKind(kinds().at(id)); });

    m_formHolder = new QVBoxLayout;
    m_formHolder->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_formHolder);

    // Shown only when adding to a new plan finds no free key. A change of kind hides it again.
    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("problem"));
    m_problem->setWordWrap(true);
    Appearance::setTextRole(m_problem, Appearance::Role::Red);
    m_problem->hide();
    column->addWidget(m_problem);

    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    // Not auto-default, so Return in a field triggers Add, the default button, rather than Cancel.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    footer->addWidget(cancel);
    m_addButton = new QPushButton(QStringLiteral("Add"), this);
    m_addButton->setObjectName(QStringLiteral("add"));
    m_addButton->setDefault(true);
    connect(m_addButton, &QPushButton::clicked, this, &AddSheet::add);
    footer->addWidget(m_addButton);
    column->addLayout(footer);

    // Must come before the focus search, which walks the newly built `m_form`.
    rebuildForm();
    // The sheet opens on its first field, ready for typing (Add, the default button, is disabled until the form is
    // filled, so the window would otherwise open with nothing focused).
    for (QWidget* w = m_form->nextInFocusChain(); w && w != m_form; w = w->nextInFocusChain()) {
        if (m_form->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled()) {
            w->setFocus(Qt::TabFocusReason);
            break;
        }
    }
}

void AddSheet::setKind(Kind kind)
{
    m_kind = kind;
    // `setChecked` does not emit `idClicked`, so this does not loop back into `setKind`. It keeps
    // the segments in step when the kind is set from outside.
    if (QAbstractButton* b = m_kindGroup->button(int(kinds().indexOf(kind))); b && !b->isChecked())
        b->setChecked(true);
    setWindowTitle(rawValue(kind));
    m_problem->hide();
    rebuildForm();
}

bool AddSheet::valid() const
{
    // A day field shown red holds no day to add.
    const bool dayHeld = !(m_dateField && m_dateField->refused());
    // So does an amount field shown red, or one whose text names no amount yet.
    const bool amountHeld = m_amountField && !m_amountField->refused() && m_amountField->amount().has_value();
    switch (m_kind) {
    case Kind::Event:
        return amountHeld && !m_label.isEmpty() && dayHeld;
    case Kind::Bill:
        return amountHeld && !m_label.isEmpty();
    case Kind::Watch:
        return !m_account.isEmpty() && amountHeld;
    case Kind::Milestone:
        return !m_label.isEmpty() && dayHeld;
    }
    return false;
}

void AddSheet::refreshValid()
{
    m_addButton->setEnabled(valid());
}

void AddSheet::rebuildForm()
{
    // Only controls outside the form call this, so the old form can go at once. What its day field shows is kept
    // as the person left it: a day, or a text shown red.
    if (m_dateField)
        m_dateField->blockSignals(true);
    m_dateField = nullptr;
    if (m_amountField)
        m_amountField->blockSignals(true);
    m_amountField = nullptr;
    // Deleting null is a no-op the first time through.
    delete m_form;
    m_form = new QWidget(this);
    m_form->setObjectName(QStringLiteral("form"));
    auto* form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(14);

    // The target is a member, so the reference captured by the slot lives as long as the sheet.
    // Each edit stores the text and re-evaluates Add.
    const auto bindText = [this](QLineEdit* edit, QString& target) {
        connect(edit, &QLineEdit::textChanged, this, [this, &target](const QString& t) {
            target = t;
            refreshValid();
        });
    };
    // Records the field as the one `valid` and `add` read. A change in its red state re-checks Add
    // and resizes on the next event-loop turn, once the note under it has taken its place.
    const auto bindAmount = [this, &bindText](AmountField* edit, QString& target) {
        bindText(edit, target);
        m_amountField = edit;
        connect(edit, &AmountField::refusedChanged, this, &AddSheet::refreshValid);
        connect(edit, &AmountField::refusedChanged, this,
                [this] { QTimer::singleShot(0, this, [this] { adjustSize(); }); });
    };
    // Text carried over from the previous kind replaces the field's day, including text that names
    // no day, so it shows red as it was left.
    const auto bindDate = [this](DateField* edit) {
        if (!m_dateText.isEmpty())
            edit->setText(m_dateText);
        m_dateField = edit;
        connect(edit, &DateField::dateChanged, this, [this](const QDate& d) { m_date = d; });
        connect(edit, &QLineEdit::textChanged, this, [this](const QString& t) { m_dateText = t; });
        connect(edit, &DateField::refusedChanged, this, &AddSheet::refreshValid);
        // The sheet grows by the word under a red day, and back, once the note has its place: the help above
        // keeps its lines.
        connect(edit, &DateField::refusedChanged, this,
                [this] { QTimer::singleShot(0, this, [this] { adjustSize(); }); });
    };

    switch (m_kind) {
    case Kind::Event: {
        form->addWidget(helpText(QStringLiteral("A one-time amount on a date \u2014 a payoff, a purchase, a check you "
                                                "expect. It becomes a step in the plan(s) you add it to; the chart "
                                                "redraws."),
                                 m_form));
        auto* date = dayPicker(m_date, m_form);
        bindDate(date);
        form->addWidget(titled(QStringLiteral("When"), date, m_form));
        form->addWidget(new FieldNote(date, m_form));

        auto* row = new QHBoxLayout;
        auto* segments = new QWidget(m_form);
        segments->setObjectName(QStringLiteral("outflow"));
        segments->setFixedWidth(200);
        auto* segRow = new QHBoxLayout(segments);
        segRow->setContentsMargins(0, 0, 0, 0);
        QButtonGroup* outflow = Segmented::make(
            segments, segRow, {QStringLiteral("Money out"), QStringLiteral("Money in")}, m_outflow ? 0 : 1);
        connect(outflow, &QButtonGroup::idClicked, this, [this](int id) { m_outflow = id == 0; });
        row->addWidget(segments, 0, Qt::AlignTop);
        auto* amount = amountField(QStringLiteral("Amount"), m_amount, "amount", m_form);
        bindAmount(amount, m_amount);
        row->addWidget(FieldNote::under(amount, m_form), 1);
        form->addLayout(row);

        auto* label = field(QStringLiteral("What is it? (e.g. Pay off the Visa)"), m_label, "label", m_form);
        bindText(label, m_label);
        form->addWidget(label);

        auto* plans = new QComboBox(m_form);
        plans->setObjectName(QStringLiteral("scenario"));
        for (const auto& [text, value] : planChoices(m_store))
            plans->addItem(text, value);
        // A remembered choice that is no longer offered falls back to "all" at index 0. For
        // example, "new" after a third plan appeared elsewhere becomes "all".
        int at = plans->findData(m_scenario);
        if (at < 0) {
            m_scenario = QStringLiteral("all");
            at = 0;
        }
        plans->setCurrentIndex(at);
        connect(plans, &QComboBox::currentIndexChanged, this,
                [this, plans](int i) { m_scenario = plans->itemData(i).toString(); });
        form->addWidget(titled(QStringLiteral("Add to"), plans, m_form));
        break;
    }
    case Kind::Watch: {
        form->addWidget(helpText(QStringLiteral("Keep an eye on an account: a card appears on Today and warns "
                                                "\u201Cbelow floor\u201D if the balance drops under it."),
                                 m_form));
        auto* accounts = new QComboBox(m_form);
        accounts->setObjectName(QStringLiteral("account"));
        // The first entry carries an empty value, so choosing it leaves `m_account` empty and Add
        // disabled.
        accounts->addItem(QStringLiteral("choose\u2026"), QString());
        // Every account the ledger knows, whether its figures come from the feed, from statements or from
        // holdings: a folder of statements alone names no account in accounts.json.
        for (const QString& name : m_engine.accountsToWatch(m_store.accounts().values()))
            accounts->addItem(name, name);
        const int at = accounts->findData(m_account);
        accounts->setCurrentIndex(at < 0 ? 0 : at);
        // Brings the member in line with what is shown. An account that is no longer listed
        // becomes the empty "choose…".
        m_account = accounts->currentData().toString();
        connect(accounts, &QComboBox::currentIndexChanged, this, [this, accounts](int i) {
            m_account = accounts->itemData(i).toString();
            refreshValid();
        });
        form->addWidget(titled(QStringLiteral("Account"), accounts, m_form));
        // The example in the locale's own form, as the field reads it.
        auto* floor =
            amountField(QStringLiteral("Floor (e.g. %1)").arg(locale().toString(10000)), m_floor, "floor", m_form);
        bindAmount(floor, m_floor);
        form->addWidget(FieldNote::under(floor, m_form));
        auto* label = field(QStringLiteral("Label (e.g. Emergency fund)"), m_label, "label", m_form);
        bindText(label, m_label);
        form->addWidget(label);
        break;
    }
    case Kind::Bill: {
        form->addWidget(helpText(QStringLiteral("A recurring monthly amount. Days 29\u201331 fall on the last day of "
                                                "shorter months."),
                                 m_form));
        auto* day = new QSpinBox(m_form);
        day->setObjectName(QStringLiteral("day"));
        // Days above a month's length are described by the help text above as falling on its last
        // day.
        day->setRange(1, 31);
        day->setSingleStep(1);
        day->setPrefix(QStringLiteral("Day of month: "));
        day->setValue(m_day);
        connect(day, &QSpinBox::valueChanged, this, [this](int d) { m_day = d; });
        auto* dayRow = new QHBoxLayout;
        dayRow->addWidget(day);
        dayRow->addStretch(1);
        form->addLayout(dayRow);
        auto* amount = amountField(QStringLiteral("Amount"), m_amount, "amount", m_form);
        bindAmount(amount, m_amount);
        form->addWidget(FieldNote::under(amount, m_form));
        auto* label = field(QStringLiteral("Label (e.g. Rent)"), m_label, "label", m_form);
        bindText(label, m_label);
        form->addWidget(label);
        break;
    }
    case Kind::Milestone: {
        form->addWidget(helpText(QStringLiteral("A dated marker on the chart \u2014 not money, just something to see "
                                                "coming."),
                                 m_form));
        auto* date = dayPicker(m_date, m_form);
        bindDate(date);
        form->addWidget(titled(QStringLiteral("When"), date, m_form));
        form->addWidget(new FieldNote(date, m_form));
        auto* row = new QHBoxLayout;
        auto* emoji = field(QStringLiteral("Emoji"), m_emoji, "emoji", m_form);
        emoji->setFixedWidth(60);
        bindText(emoji, m_emoji);
        row->addWidget(emoji);
        auto* label = field(QStringLiteral("Label"), m_label, "label", m_form);
        bindText(label, m_label);
        row->addWidget(label, 1);
        form->addLayout(row);
        break;
    }
    }
    // `show` is needed because the new form is created after the sheet may already be visible, as
    // when switching kinds.
    m_formHolder->addWidget(m_form);
    m_form->show();
    refreshValid();
    // The sheet takes the height of the form it now holds.
    adjustSize();
}

void AddSheet::add()
{
    // The day as its field shows it; while the field holds no day, nothing is added.
    if (m_dateField && !m_dateField->take())
        return;
    // The amount likewise: read whole as the person's locale writes it, or red and nothing added.
    if (m_amountField && !m_amountField->take())
        return;
    // Checked after both reads, since they can change what `valid` sees.
    if (!valid())
        return;
    // The store's config is copied, changed, and written back whole by `setTav`.
    TavConfig tav = m_store.tav();
    const Kind kind = m_kind;
    switch (kind) {
    case Kind::Event: {
        const double typed = *m_amountField->amount();
        TavConfig::Event step;
        step.date = dayText(m_date);
        // For example, 250 with "Money out" becomes -250, and with "Money in" stays 250.
        step.amount = m_outflow ? -typed : typed;
        step.label = m_label;
        if (m_scenario == QLatin1String("all")) {
            // "every plan" with no plans yet creates plan A, labelled "my plan", so the step still
            // has somewhere to go.
            if (tav.scenarios.isEmpty())
                tav.scenarios.insert(QStringLiteral("A"), TavConfig::Scenario{QStringLiteral("my plan"), {}, {}});
            for (auto it = tav.scenarios.begin(); it != tav.scenarios.end(); ++it)
                it->events.append(step);
        } else if (m_scenario == QLatin1String("new")) {
            QString key;
            // The first free key among A, B and C. The new plan is labelled with the step's own
            // label.
            for (const QString& candidate : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}) {
                if (!tav.scenarios.contains(candidate)) {
                    key = candidate;
                    break;
                }
            }
            if (key.isEmpty()) {
                // Plans were added elsewhere while the sheet was open: never replace one.
                m_problem->setText(QStringLiteral("There are already three plans \u2014 choose one to add the "
                                                  "step to."));
                m_problem->show();
                // Rebuilding lists the plans again without "new", so the choice falls back to
                // "all" and the person picks again.
                rebuildForm();
                return;
            }
            tav.scenarios.insert(key, TavConfig::Scenario{m_label, {step}, {}});
        } else if (tav.scenarios.contains(m_scenario)) {
            tav.scenarios[m_scenario].events.append(step);
        }
        break;
    }
    case Kind::Watch: {
        TavConfig::Watch watch;
        watch.account = m_account;
        watch.floor = *m_amountField->amount();
        // An empty label falls back to the account's name.
        watch.label = m_label.isEmpty() ? m_account : m_label;
        tav.watch.append(watch);
        break;
    }
    case Kind::Bill: {
        TavConfig::Bill bill;
        bill.day = m_day;
        bill.amount = *m_amountField->amount();
        bill.label = m_label;
        tav.monthly.append(bill);
        break;
    }
    case Kind::Milestone: {
        TavConfig::Milestone milestone;
        milestone.date = dayText(m_date);
        // A blank emoji field falls back to the pin.
        milestone.emoji = m_emoji.isEmpty() ? QStringLiteral("\U0001F4CC") : m_emoji;
        milestone.label = m_label;
        tav.milestones.append(milestone);
        break;
    }
    }
    m_store.setTav(tav);
    m_store.save();

    // The redraw outlives the sheet: it holds only the engine and the tab switch.
    Engine* engine = &m_engine;
    auto goTo = m_goTo;
    inBackground([engine, goTo, kind] {
        engine->render();
        // The notice and the tab switch run on the main thread. Only a plan step moves to "plans",
        // and only when a callback was given.
        onMain([goTo, kind] {
            NotificationHub::instance().post(Notice::Rendered);
            if (kind == Kind::Event && goTo)
                goTo(QStringLiteral("plans"));
        });
    });
    accept();
}
