#include "settings/BillsTab.h"

#include "model/ConfigStore.h"
#include "platform/Texts.h"
#include "platform/gui/AmountField.h"
#include "platform/gui/NameField.h"
#include "platform/gui/DateField.h"
#include "platform/gui/FieldNote.h"
#include "platform/gui/Typing.h"
#include "settings/SaveBar.h"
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

namespace {

// Removes exactly the record with `id`, even when others hold the same values.
template<class T>
void removeId(QList<T>& list, const QUuid& id)
{
    list.removeIf([&id](const T& item) { return item.id == id; });
}

QSpinBox* dayStepper(qint64 day, const QString& prefix, int width, std::function<void(int)> changed, QWidget* parent)
{
    auto* box = new QSpinBox(parent);
    box->setRange(1, 31);
    box->setPrefix(prefix);
    box->setValue(int(std::clamp<qint64>(day, 1, 31)));
    box->setFixedWidth(width);
    QObject::connect(box, &QSpinBox::valueChanged, box, std::move(changed));
    return box;
}

// The scrolling column every plan tab is: sections, then the save bar last.
QVBoxLayout* scrollingColumn(QWidget* tab, QWidget*& content, SaveBar* bar)
{
    auto* outer = new QVBoxLayout(tab);
    auto* scroll = new QScrollArea(tab);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll, 1);
    if (bar) {
        bar->setParent(tab);
        outer->addWidget(bar);
    }
    content = new QWidget;
    scroll->setWidget(content);
    auto* column = new QVBoxLayout(content);
    return column;
}

// Whether any of the fields is shown red, holding no value.
template<class Field>
bool anyRed(const QList<QPointer<Field>>& fields)
{
    return std::any_of(fields.cbegin(), fields.cend(),
                       [](const QPointer<Field>& field) { return field && field->refused(); });
}

void clear(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        else if (QLayout* child = item->layout())
            clear(child);
        delete item;
    }
}

} // namespace

BillsTab::BillsTab(ConfigStore& store, SaveBar* bar, QWidget* parent) : QWidget(parent), m_store(store), m_bar(bar)
{
    setObjectName(QStringLiteral("billsTab"));
    m_column = scrollingColumn(this, m_content, bar);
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
    for (const QPointer<DateField>& field : std::as_const(m_incomeDates)) {
        if (field && field->hasFocus()) {
            typingFor = field->property("income").toString();
            typing = Typing::of(field);
        }
        if (field)
            field->blockSignals(true);
    }
    m_incomeDates.clear();
    m_amounts.clear();
    clear(m_column);
    const TavConfig& tav = m_store.tav();

    QVBoxLayout* bills = section(QStringLiteral("Monthly bills (day of month · amount · label)"), m_column, m_content);
    for (const TavConfig::Bill& bill : tav.monthly) {
        const QUuid id = bill.id;
        auto* row = new QHBoxLayout;
        const auto edit = [this, id](const std::function<void(TavConfig::Bill&)>& change) {
            editTav(m_store, m_editing, [&](TavConfig& t) {
                for (TavConfig::Bill& b : t.monthly)
                    if (b.id == id)
                        change(b);
            });
        };
        row->addWidget(dayStepper(bill.day, {}, 90, [edit](int v) { edit([v](TavConfig::Bill& b) { b.day = v; }); },
                                  m_content));
        AmountField* amount = numberField(bill.amount, QStringLiteral("amount"),
                                          [edit](double v) { edit([v](TavConfig::Bill& b) { b.amount = v; }); },
                                          m_content);
        amount->setFixedWidth(100);
        holdSaveWhileRed(amount);
        row->addWidget(amount);
        row->addWidget(textField(bill.label, QStringLiteral("label"),
                                 [edit](const QString& v) { edit([v](TavConfig::Bill& b) { b.label = v; }); },
                                 m_content), 1);
        row->addWidget(removeButton([this, id] {
            TavConfig t = m_store.tav();
            removeId(t.monthly, id);
            m_store.setTav(t);
        }, m_content));
        bills->addLayout(row);
        bills->addWidget(new FieldNote(amount, m_content));
    }
    auto* addBill = new QPushButton(QStringLiteral("Add bill"), m_content);
    connect(addBill, &QPushButton::clicked, this, [this] {
        TavConfig t = m_store.tav();
        t.monthly.append(TavConfig::Bill{QUuid::createUuid(), 1, 0, QString(), {}});
        m_store.setTav(t);
    });
    bills->addWidget(addBill, 0, Qt::AlignLeft);

    QVBoxLayout* daily = section(QStringLiteral("Everyday spending, per day"), m_column, m_content);
    const auto rateRow = [&](const QString& title, double value, std::function<void(TavConfig&, double)> set) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(title, m_content), 1);
        AmountField* field = numberField(value, title, [this, set](double v) {
            editTav(m_store, m_editing, [&](TavConfig& t) { set(t, v); });
        }, m_content);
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
        auto* date = new DateField(QDate::currentDate(), m_content);
        date->setObjectName(QStringLiteral("incomeDate"));
        date->allowNoDay(QStringLiteral("No date"));
        date->setDay(QDate::fromString(income.date, QStringLiteral("yyyy-MM-dd")));
        date->setFixedWidth(std::max(130, date->sizeHint().width())); // the longest day in the locale's form
        date->setProperty("income", id.toString());
        connect(date, &DateField::dateChanged, this, [edit](const QDate& day) {
            const QString text = day.isValid() ? day.toString(QStringLiteral("yyyy-MM-dd")) : QString();
            edit([text](TavConfig::Event& e) { e.date = text; });
        });
        connect(date, &DateField::refusedChanged, this, &BillsTab::holdSave);
        m_incomeDates.append(date);
        row->addWidget(date);
        AmountField* amount = numberField(income.amount, QStringLiteral("amount"),
                                          [edit](double v) { edit([v](TavConfig::Event& e) { e.amount = v; }); },
                                          m_content);
        amount->setFixedWidth(100);
        holdSaveWhileRed(amount);
        row->addWidget(amount);
        row->addWidget(textField(income.label, QStringLiteral("label"),
                                 [edit](const QString& v) { edit([v](TavConfig::Event& e) { e.label = v; }); },
                                 m_content), 1);
        row->addWidget(removeButton([this, id] {
            TavConfig t = m_store.tav();
            removeId(t.incomes, id);
            m_store.setTav(t);
        }, m_content));
        incomes->addLayout(row);
        incomes->addWidget(new FieldNote(date, m_content));
        incomes->addWidget(new FieldNote(amount, m_content));
    }
    auto* addIncome = new QPushButton(QStringLiteral("Add income"), m_content);
    connect(addIncome, &QPushButton::clicked, this, [this] {
        TavConfig t = m_store.tav();
        t.incomes.append(TavConfig::Event{QUuid::createUuid(), QString(), 0, QString(), {}});
        m_store.setTav(t);
    });
    incomes->addWidget(addIncome, 0, Qt::AlignLeft);
    m_column->addStretch(1);

    for (const QPointer<DateField>& field : std::as_const(m_incomeDates))
        if (!typingFor.isEmpty() && field->property("income").toString() == typingFor) {
            field->setFocus();
            typing.into(field);
        }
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

AccountsTab::AccountsTab(ConfigStore& store, SaveBar* bar, QWidget* parent, std::function<QStringList()> accounts)
    : QWidget(parent), m_store(store), m_bar(bar), m_accounts(std::move(accounts))
{
    setObjectName(QStringLiteral("accountsTab"));
    m_column = scrollingColumn(this, m_content, bar);
    const auto follow = [this] {
        if (!m_editing)
            rebuild();
    };
    connect(&m_store, &ConfigStore::tavChanged, this, follow);
    connect(&m_store, &ConfigStore::accountsChanged, this, follow);
    rebuild();
}

void AccountsTab::showEvent(QShowEvent* event)
{
    // The ledger's accounts may have changed since the rows were drawn: the lists offer them as they are now, and
    // what each field holds stays.
    const QStringList choices = m_accounts ? m_accounts() : QStringList();
    for (QComboBox* field : std::as_const(m_floorAccounts)) {
        if (!field)
            continue;
        const QString text = field->currentText();
        const QSignalBlocker quiet(field);
        field->clear();
        field->addItems(choices);
        field->setCurrentIndex(-1);
        field->setEditText(text);
    }
    QWidget::showEvent(event);
}

void AccountsTab::rebuild()
{
    m_amounts.clear();
    m_floorAccounts.clear();
    clear(m_column);
    const TavConfig& tav = m_store.tav();

    QVBoxLayout* names = section(QStringLiteral("Names for the accounts the Bridge found"), m_column, m_content);
    QStringList ids = m_store.accounts().keys();
    // Plain character-code order, not the locale's.
    std::sort(ids.begin(), ids.end(), [](const QString& a, const QString& b) { return a.compare(b) < 0; });
    for (const QString& id : ids) {
        auto* row = new QHBoxLayout;
        auto* label = new QLabel(m_content);
        QFont mono(QStringLiteral("monospace"));
        mono.setStyleHint(QFont::Monospace);
        mono.setPointSizeF(label->font().pointSizeF() * 0.85);
        label->setFont(mono);
        label->setForegroundRole(QPalette::PlaceholderText);
        label->setFixedWidth(240);
        label->setText(label->fontMetrics().elidedText(id, Qt::ElideMiddle, 240));
        label->setToolTip(id);
        row->addWidget(label);
        row->addWidget(textField(m_store.accounts().value(id), QStringLiteral("name"), [this, id](const QString& v) {
            AccountNameMap map = m_store.accounts();
            map.insert(id, v);
            m_editing = true;
            m_store.setAccounts(map);
            m_editing = false;
        }, m_content), 1);
        names->addLayout(row);
    }
    names->addWidget(note(QStringLiteral("After renaming, use Setup → Name accounts… → Save & fetch again, so history "
                                         "moves under the new names."), m_content));

    QVBoxLayout* floors = section(QStringLiteral("Savings floor to watch (optional)"), m_column, m_content);
    const QStringList choices = m_accounts ? m_accounts() : QStringList();
    for (const TavConfig::Watch& watch : tav.watch) {
        const QUuid id = watch.id;
        auto* row = new QHBoxLayout;
        const auto edit = [this, id](const std::function<void(TavConfig::Watch&)>& change) {
            editTav(m_store, m_editing, [&](TavConfig& t) {
                for (TavConfig::Watch& w : t.watch)
                    if (w.id == id)
                        change(w);
            });
        };
        QComboBox* account = accountField(watch.account, choices, QStringLiteral("account name"),
                                          [edit](const QString& v) { edit([v](TavConfig::Watch& w) { w.account = v; }); },
                                          m_content);
        m_floorAccounts.append(account);
        row->addWidget(account, 1);
        AmountField* floor = numberField(watch.floor, QStringLiteral("floor"),
                                         [edit](double v) { edit([v](TavConfig::Watch& w) { w.floor = v; }); },
                                         m_content);
        floor->setFixedWidth(100);
        holdSaveWhileRed(floor);
        row->addWidget(floor);
        row->addWidget(textField(watch.label, QStringLiteral("label"),
                                 [edit](const QString& v) { edit([v](TavConfig::Watch& w) { w.label = v; }); },
                                 m_content), 1);
        row->addWidget(removeButton([this, id] {
            TavConfig t = m_store.tav();
            removeId(t.watch, id);
            m_store.setTav(t);
        }, m_content));
        floors->addLayout(row);
        floors->addWidget(new FieldNote(floor, m_content));
    }
    auto* addFloor = new QPushButton(QStringLiteral("Add floor"), m_content);
    connect(addFloor, &QPushButton::clicked, this, [this] {
        TavConfig t = m_store.tav();
        t.watch.append(TavConfig::Watch{QUuid::createUuid(), QString(), 0, QString(), {}});
        m_store.setTav(t);
    });
    floors->addWidget(addFloor, 0, Qt::AlignLeft);

    QVBoxLayout* cards = section(QStringLiteral("Credit cards (autopay day · minimum)"), m_column, m_content);
    for (const TavConfig::Card& card : tav.cards) {
        const QUuid id = card.id;
        auto* row = new QHBoxLayout;
        const auto edit = [this, id](const std::function<void(TavConfig::Card&)>& change) {
            editTav(m_store, m_editing, [&](TavConfig& t) {
                for (TavConfig::Card& c : t.cards)
                    if (c.id == id)
                        change(c);
            });
        };
        row->addWidget(nameField(card.name, QStringLiteral("card name (as named above)"),
                                 [edit](const QString& v) { edit([v](TavConfig::Card& c) { c.name = v; }); },
                                 m_content), 1);
        row->addWidget(dayStepper(card.autopay_day, QStringLiteral("day "), 110,
                                  [edit](int v) { edit([v](TavConfig::Card& c) { c.autopay_day = v; }); }, m_content));
        AmountField* min = numberField(card.min_payment, QStringLiteral("min"),
                                       [edit](double v) { edit([v](TavConfig::Card& c) { c.min_payment = v; }); },
                                       m_content);
        min->setFixedWidth(90);
        holdSaveWhileRed(min);
        row->addWidget(min);
        row->addWidget(removeButton([this, id] {
            TavConfig t = m_store.tav();
            removeId(t.cards, id);
            m_store.setTav(t);
        }, m_content));
        cards->addLayout(row);
        cards->addWidget(new FieldNote(min, m_content));
    }
    auto* addCard = new QPushButton(QStringLiteral("Add card"), m_content);
    connect(addCard, &QPushButton::clicked, this, [this] {
        TavConfig t = m_store.tav();
        t.cards.append(TavConfig::Card{QUuid::createUuid(), QString(), 1, 0, {}});
        m_store.setTav(t);
    });
    cards->addWidget(addCard, 0, Qt::AlignLeft);
    m_column->addStretch(1);
    holdSave();
}

void AccountsTab::holdSaveWhileRed(AmountField* field)
{
    m_amounts.append(field);
    connect(field, &AmountField::refusedChanged, this, &AccountsTab::holdSave);
}

void AccountsTab::holdSave()
{
    // A floor or a minimum shown red holds no amount: nothing is saved until it is put right.
    if (m_bar)
        m_bar->holdSave(anyRed(m_amounts));
}
