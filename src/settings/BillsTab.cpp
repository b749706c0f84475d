/*
 * Builds the bills tab's form from the store's plan and writes each edit straight back into it.
 * rebuild tears down and recreates every row whenever the plan changes from outside an edit of
 * this tab, so rows find their record by its id, never by position. Each row's edit copies the
 * plan, changes the record carrying that id inside editTav, and add and remove buttons store a
 * whole new plan through setTav. Red amount and date fields are tracked in two lists of guarded
 * pointers, and holdSave tells the save bar to refuse saving while any of them is red.
 */
#include "settings/BillsTab.h"

#include "model/ConfigStore.h"
#include "platform/Texts.h"
#include "platform/gui/AmountField.h"
#include "platform/gui/NameField.h"
#include "platform/gui/DateField.h"
#include "platform/gui/FieldNote.h"
#include "platform/gui/Typing.h"
#include "settings/SaveBar.h"
#include "settings/PlanTabParts.h"
#include "settings/SettingsForm.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace SettingsForm;

using namespace PlanTabParts;

// The scrolling column and save bar are laid out once here; only the rows inside the column are
// redone by rebuild.
BillsTab::BillsTab(ConfigStore& store, SaveBar* bar, QWidget* parent) : QWidget(parent), m_store(store), m_bar(bar)
{
    setObjectName(QStringLiteral("billsTab"));
    m_column = scrollingColumn(this, m_content, bar);
    // Skipped while m_editing is set (the flag handed to editTav), so a change typed into a field
    // of this tab does not destroy and recreate that very field under the cursor.
    connect(&m_store, &ConfigStore::tavChanged, this, [this] {
        if (!m_editing)
            rebuild();
    });
    rebuild();
}

void BillsTab::rebuild()
{
    // A day being typed goes on in the new field as it stands; the old one says nothing more as it goes.
    QString typingFor;
    Typing typing;
    // Before the old fields are discarded, the focused income date is remembered by its record id
    // and its half-typed text captured; blocking signals keeps the dying fields from sending edits
    // or refusals while they wait for deleteLater.
    for (const QPointer<DateField>& field : std::as_const(m_incomeDates)) {
        if (field && field->hasFocus()) {
            typingFor = field->property("income").toString();
            typing = Typing::of(field);
        }
        if (field)
            field->blockSignals(true);
    }
    // Emptied before clear because the old widgets live on until deleteLater runs; left in the
    // lists, their red state would still hold the save after the rebuild.
    m_incomeDates.clear();
    m_amounts.clear();
    clear(m_column);
    const TavConfig& tav = m_store.tav();

    QVBoxLayout* bills = section(QStringLiteral("Monthly bills (day of month · amount · label)"), m_column, m_content);
    // Every lambda in a row captures the record's id, not a reference or an index, because the
    // list may be rebuilt, reordered or shortened before the lambda runs.
    for (const TavConfig::Bill& bill : tav.monthly) {
        const QUuid id = bill.id;
        auto* row = new QHBoxLayout;
        // Applies change to each bill carrying the id; if that bill has been removed meanwhile,
        // the loop matches nothing and no record is touched.
        const auto edit = [this, id](const std::function<void(TavConfig::Bill&)>& change) {
            editTav(m_store, m_editing, [&](TavConfig& t) {
                for (TavConfig::Bill& b : t.monthly)
                    if (b.id == id)
                        change(b);
            });
        };
        // The stepper shows the stored day clamped to 1..31, so a stored 0 shows as 1 and a stored
        // 40 as 31; it is connected after its value is set, so nothing is written back until the
        // person steps it.
        row->addWidget(dayStepper(
            bill.day, {}, 90, [edit](int v) { edit([v](TavConfig::Bill& b) { b.day = v; }); }, m_content));
        AmountField* amount = numberField(
            bill.amount, QStringLiteral("amount"),
            [edit](double v) { edit([v](TavConfig::Bill& b) { b.amount = v; }); }, m_content);
        amount->setFixedWidth(100);
        // Listed so a red amount holds the save, and connected so each later change of its red
        // state reruns holdSave.
        holdSaveWhileRed(amount);
        row->addWidget(amount);
        row->addWidget(textField(
                           bill.label, QStringLiteral("label"),
                           [edit](const QString& v) { edit([v](TavConfig::Bill& b) { b.label = v; }); }, m_content),
                       1);
        row->addWidget(removeButton(
            [this, id] {
                // Works on a copy and stores it whole; removeId drops only the record with this
                // id, even when another bill has the same day, amount and label.
                TavConfig t = m_store.tav();
                removeId(t.monthly, id);
                m_store.setTav(t);
            },
            m_content));
        bills->addLayout(row);
        bills->addWidget(new FieldNote(amount, m_content));
    }
    auto* addBill = new QPushButton(QStringLiteral("Add bill"), m_content);
    connect(addBill, &QPushButton::clicked, this, [this] {
        TavConfig t = m_store.tav();
        // A new bill gets a fresh id, day 1, amount 0 and an empty label, with the last member
        // left at its default.
        t.monthly.append(TavConfig::Bill{QUuid::createUuid(), 1, 0, QString(), {}});
        m_store.setTav(t);
    });
    bills->addWidget(addBill, 0, Qt::AlignLeft);

    QVBoxLayout* daily = section(QStringLiteral("Everyday spending, per day"), m_column, m_content);
    // Builds one labelled amount row; the setter passed in picks which rate of the plan the typed
    // value goes to.
    const auto rateRow = [&](const QString& title, double value, std::function<void(TavConfig&, double)> set) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(title, m_content), 1);
        AmountField* field = numberField(
            value, title, [this, set](double v) { editTav(m_store, m_editing, [&](TavConfig& t) { set(t, v); }); },
            m_content);
        field->setFixedWidth(120);
        holdSaveWhileRed(field);
        row->addWidget(field);
        daily->addLayout(row);
        daily->addWidget(new FieldNote(field, m_content));
    };
    // The rates are in the person's currency: "(€/day)" in Germany.
    const QString perDay = QStringLiteral(" (") + Texts::currencySymbol() + QStringLiteral("/day)");
    rateRow(QStringLiteral("Subscriptions & small recurring") + perDay, tav.daily_subs,
            [](TavConfig& t, double v) { t.daily_subs = v; });
    rateRow(QStringLiteral("Groceries, gas, misc") + perDay, tav.daily_variable,
            [](TavConfig& t, double v) { t.daily_variable = v; });

    QVBoxLayout* incomes = section(QStringLiteral("Known incomes (date · amount · label)"), m_column, m_content);
    for (const TavConfig::Event& income : tav.incomes) {
        const QUuid id = income.id;
        auto* row = new QHBoxLayout;
        const auto edit = [this, id](const std::function<void(TavConfig::Event&)>& change) {
            editTav(m_store, m_editing, [&](TavConfig& t) {
                for (TavConfig::Event& e : t.incomes)
                    if (e.id == id)
                        change(e);
            });
        };
        // Today is only a starting value; setDay then puts in the stored day, and an empty or
        // malformed stored text parses to an invalid QDate.
        auto* date = new DateField(QDate::currentDate(), m_content);
        date->setObjectName(QStringLiteral("incomeDate"));
        date->allowNoDay(QStringLiteral("No date"));
        date->setDay(QDate::fromString(income.date, QStringLiteral("yyyy-MM-dd")));
        date->setFixedWidth(std::max(130, date->sizeHint().width())); // the longest day in the locale's form
        // The record's id stored on the widget is how the refocus pass at the end of rebuild finds
        // the new field for the same income.
        date->setProperty("income", id.toString());
        connect(date, &DateField::dateChanged, this, [edit](const QDate& day) {
            // An invalid day is stored as an empty string; any other day is stored as yyyy-MM-dd
            // text, the same form it is parsed from above.
            const QString text = day.isValid() ? day.toString(QStringLiteral("yyyy-MM-dd")) : QString();
            edit([text](TavConfig::Event& e) { e.date = text; });
        });
        // A date that turns red or back holds or frees the save just as an amount does.
        connect(date, &DateField::refusedChanged, this, &BillsTab::holdSave);
        m_incomeDates.append(date);
        row->addWidget(date);
        AmountField* amount = numberField(
            income.amount, QStringLiteral("amount"),
            [edit](double v) { edit([v](TavConfig::Event& e) { e.amount = v; }); }, m_content);
        amount->setFixedWidth(100);
        holdSaveWhileRed(amount);
        row->addWidget(amount);
        row->addWidget(textField(
                           income.label, QStringLiteral("label"),
                           [edit](const QString& v) { edit([v](TavConfig::Event& e) { e.label = v; }); }, m_content),
                       1);
        row->addWidget(removeButton(
            [this, id] {
                TavConfig t = m_store.tav();
                removeId(t.incomes, id);
                m_store.setTav(t);
            },
            m_content));
        incomes->addLayout(row);
        // Each income row gets two notes under it, one for the date and one for the amount.
        incomes->addWidget(new FieldNote(date, m_content));
        incomes->addWidget(new FieldNote(amount, m_content));
    }
    auto* addIncome = new QPushButton(QStringLiteral("Add income"), m_content);
    connect(addIncome, &QPushButton::clicked, this, [this] {
        TavConfig t = m_store.tav();
        // A new income gets a fresh id, an empty date, amount 0 and an empty label.
        t.incomes.append(TavConfig::Event{QUuid::createUuid(), QString(), 0, QString(), {}});
        m_store.setTav(t);
    });
    incomes->addWidget(addIncome, 0, Qt::AlignLeft);
    m_column->addStretch(1);

    // Puts the focus and the half-typed text back into the new date field of the same income; when
    // that income was removed, no field matches and the focus is not restored.
    for (const QPointer<DateField>& field : std::as_const(m_incomeDates))
        if (!typingFor.isEmpty() && field->property("income").toString() == typingFor) {
            field->setFocus();
            typing.into(field);
        }
    // Recomputed on every rebuild because every red field it counted has just been replaced.
    holdSave();
}

void BillsTab::holdSaveWhileRed(AmountField* field)
{
    m_amounts.append(field);
    connect(field, &AmountField::refusedChanged, this, &BillsTab::holdSave);
}

void BillsTab::holdSave()
{
    // A known income's day or an amount shown red holds no value: nothing is saved until it is put right.
    if (m_bar)
        m_bar->holdSave(anyRed(m_incomeDates) || anyRed(m_amounts));
}
