/*
 * A settings tab that draws three sections from the ConfigStore (names for the account ids the
 * Bridge found, savings floors to watch and credit cards) and writes each field's edit straight
 * back to the store. It redraws whole on tavChanged or accountsChanged, except while m_editing
 * marks a change made by one of its own fields, so the field being typed into is not replaced
 * under the cursor. Floor and minimum fields are collected to hold the save bar while any is red,
 * and the account lists are refilled with the ledger's current accounts each time the tab is
 * shown.
 */
#include "settings/AccountsTab.h"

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

AccountsTab::AccountsTab(ConfigStore& store, SaveBar* bar, QWidget* parent, std::function<QStringList()> accounts)
    : QWidget(parent), m_store(store), m_bar(bar), m_accounts(std::move(accounts))
{
    setObjectName(QStringLiteral("accountsTab"));
    m_column = scrollingColumn(this, m_content, bar);
    // Adding and removing rows write without m_editing and so redraw; an edit from a field on this
    // tab does not.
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
        // Signals are blocked so that clearing and refilling the list raises no change a handler
        // could write back to the store.
        const QSignalBlocker quiet(field);
        field->clear();
        field->addItems(choices);
        // The index is cleared first so no choice replaces the text. The old text then goes back,
        // whether or not it is still among the choices.
        field->setCurrentIndex(-1);
        field->setEditText(text);
    }
    QWidget::showEvent(event);
}

void AccountsTab::rebuild()
{
    // Emptied before the redraw, so the lists hold only the fields of this drawing.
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
        // An id longer than 240 pixels is cut in the middle; the tooltip keeps the whole id.
        label->setText(label->fontMetrics().elidedText(id, Qt::ElideMiddle, 240));
        label->setToolTip(id);
        row->addWidget(label);
        row->addWidget(textField(
                           m_store.accounts().value(id), QStringLiteral("name"),
                           [this, id](const QString& v) {
                               // The whole map is copied, one entry replaced and set back.
                               // m_editing brackets setAccounts so the accountsChanged it raises
                               // does not redraw the row being typed into.
                               AccountNameMap map = m_store.accounts();
                               map.insert(id, v);
                               m_editing = true;
                               m_store.setAccounts(map);
                               m_editing = false;
                           },
                           m_content),
                       1);
        names->addLayout(row);
    }
    names->addWidget(note(QStringLiteral("After renaming, use Setup → Name accounts… → Save & fetch again, so history "
                                         "moves under the new names."),
                          m_content));

    QVBoxLayout* floors = section(QStringLiteral("Savings floor to watch (optional)"), m_column, m_content);
    const QStringList choices = m_accounts ? m_accounts() : QStringList();
    for (const TavConfig::Watch& watch : tav.watch) {
        // Edits find their watch by UUID, not by position, so they land on the right entry even if
        // the order changes. An id no longer present changes nothing.
        const QUuid id = watch.id;
        auto* row = new QHBoxLayout;
        const auto edit = [this, id](const std::function<void(TavConfig::Watch&)>& change) {
            editTav(m_store, m_editing, [&](TavConfig& t) {
                for (TavConfig::Watch& w : t.watch)
                    if (w.id == id)
                        change(w);
            });
        };
        QComboBox* account = accountField(
            watch.account, choices, QStringLiteral("account name"),
            [edit](const QString& v) { edit([v](TavConfig::Watch& w) { w.account = v; }); }, m_content);
        m_floorAccounts.append(account);
        row->addWidget(account, 1);
        AmountField* floor = numberField(
            watch.floor, QStringLiteral("floor"), [edit](double v) { edit([v](TavConfig::Watch& w) { w.floor = v; }); },
            m_content);
        floor->setFixedWidth(100);
        // Tracked so a refused floor holds the save bar.
        holdSaveWhileRed(floor);
        row->addWidget(floor);
        row->addWidget(textField(
                           watch.label, QStringLiteral("label"),
                           [edit](const QString& v) { edit([v](TavConfig::Watch& w) { w.label = v; }); }, m_content),
                       1);
        row->addWidget(removeButton(
            [this, id] {
                TavConfig t = m_store.tav();
                // Written without m_editing, so tavChanged redraws the tab and the row disappears.
                removeId(t.watch, id);
                m_store.setTav(t);
            },
            m_content));
        floors->addLayout(row);
        floors->addWidget(new FieldNote(floor, m_content));
    }
    auto* addFloor = new QPushButton(QStringLiteral("Add floor"), m_content);
    connect(addFloor, &QPushButton::clicked, this, [this] {
        TavConfig t = m_store.tav();
        // A new watch has a fresh id, an empty account and label, and a floor of 0. The store's
        // change redraws the tab with the new row.
        t.watch.append(TavConfig::Watch{QUuid::createUuid(), QString(), 0, QString(), {}});
        m_store.setTav(t);
    });
    floors->addWidget(addFloor, 0, Qt::AlignLeft);

    QVBoxLayout* cards = section(QStringLiteral("Credit cards (autopay day · minimum)"), m_column, m_content);
    for (const TavConfig::Card& card : tav.cards) {
        const QUuid id = card.id;
        auto* row = new QHBoxLayout;
        // The same lookup by UUID as for floors; every card with this id takes the change.
        const auto edit = [this, id](const std::function<void(TavConfig::Card&)>& change) {
            editTav(m_store, m_editing, [&](TavConfig& t) {
                for (TavConfig::Card& c : t.cards)
                    if (c.id == id)
                        change(c);
            });
        };
        row->addWidget(nameField(
                           card.name, QStringLiteral("card name (as named above)"),
                           [edit](const QString& v) { edit([v](TavConfig::Card& c) { c.name = v; }); }, m_content),
                       1);
        row->addWidget(dayStepper(
            card.autopay_day, QStringLiteral("day "), 110,
            [edit](int v) { edit([v](TavConfig::Card& c) { c.autopay_day = v; }); }, m_content));
        AmountField* min = numberField(
            card.min_payment, QStringLiteral("min"),
            [edit](double v) { edit([v](TavConfig::Card& c) { c.min_payment = v; }); }, m_content);
        min->setFixedWidth(90);
        // Tracked so a refused minimum holds the save bar, as for floors.
        holdSaveWhileRed(min);
        row->addWidget(min);
        row->addWidget(removeButton(
            [this, id] {
                TavConfig t = m_store.tav();
                removeId(t.cards, id);
                m_store.setTav(t);
            },
            m_content));
        cards->addLayout(row);
        cards->addWidget(new FieldNote(min, m_content));
    }
    auto* addCard = new QPushButton(QStringLiteral("Add card"), m_content);
    connect(addCard, &QPushButton::clicked, this, [this] {
        TavConfig t = m_store.tav();
        // A new card starts with autopay day 1 and a minimum of 0.
        t.cards.append(TavConfig::Card{QUuid::createUuid(), QString(), 1, 0, {}});
        m_store.setTav(t);
    });
    cards->addWidget(addCard, 0, Qt::AlignLeft);
    m_column->addStretch(1);
    // Computed once after drawing, because fields that have just been created have raised no
    // refusedChanged yet.
    holdSave();
}

void AccountsTab::holdSaveWhileRed(AmountField* field)
{
    m_amounts.append(field);
    // Any one field's change recomputes the hold across every tracked field.
    connect(field, &AmountField::refusedChanged, this, &AccountsTab::holdSave);
}

void AccountsTab::holdSave()
{
    // A floor or a minimum shown red holds no amount: nothing is saved until it is put right.
    if (m_bar)
        m_bar->holdSave(anyRed(m_amounts));
}
