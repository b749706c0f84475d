/*
 * Builds one row per found account id, holding a fixed-width id label, a name field and a
 * "checking" tick, and writes each edit straight into the store. typeName() stores a row's name
 * and setTicked() makes that row's name the checking account. The store's accountsChanged and
 * tavChanged signals both run follow(), which copies every name and tick back from the store, so
 * after each store change the rows show the store's state rather than their own. A tick is on only
 * when its row's name is non-empty and equals the checking account, so two rows with the same name
 * are ticked together.
 */
#include "setup/AccountNamer.h"

#include "model/ConfigStore.h"
#include "setup/SetupWidgets.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

AccountNamer::AccountNamer(const QMap<QString, QString>& found, ConfigStore& store, QWidget* parent)
    : QWidget(parent), m_store(store)
{
    m_ids = found.keys(); // QMap keeps its keys sorted
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // One point smaller than the widget's own font, with a floor of 7: a 9 pt font gives 8 pt, and
    // a 7.5 pt font gives 7 pt.
    mono.setPointSizeF(std::max(7.0, font().pointSizeF() - 1));
    for (const QString& id : m_ids) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        auto* idLabel = new QLabel(this);
        idLabel->setFont(mono);
        idLabel->setFixedWidth(260);
        idLabel->setToolTip(id);
        // Long ids are cut in the middle to fit the label's fixed 260 pixels; the tooltip set
        // above keeps the full id readable.
        idLabel->setText(QFontMetrics(mono).elidedText(id, Qt::ElideMiddle, 260));
        SetupLook::style(idLabel, SetupLook::secondary(), 0);
        // Set again after the styling call, so the label ends up in the monospace font whatever
        // that call changed.
        idLabel->setFont(mono);
        row->addWidget(idLabel);

        auto* field = new QLineEdit(this);
        field->setPlaceholderText(QStringLiteral("Name"));
        field->setText(m_store.accounts().value(id));
        // textEdited fires only for a person's edits and not for setText(), so follow() refilling
        // the field does not write back into the store.
        connect(field, &QLineEdit::textEdited, this, [this, id](const QString& text) { typeName(id, text); });
        row->addWidget(field, 1);
        m_fields.insert(id, field);

        auto* tick = new QCheckBox(QStringLiteral("checking"), this);
        connect(tick, &QCheckBox::clicked, this, [this, id](bool on) { setTicked(id, on); });
        row->addWidget(tick);
        m_ticks.insert(id, tick);
        column->addLayout(row);
    }
    connect(&m_store, &ConfigStore::accountsChanged, this, &AccountNamer::follow);
    connect(&m_store, &ConfigStore::tavChanged, this, &AccountNamer::follow);
    // Sets the ticks at the start: the loop above fills the names but leaves every tick off.
    follow();
}

void AccountNamer::typeName(const QString& id, const QString& name)
{
    AccountNameMap accounts = m_store.accounts();
    accounts.insert(id, name); // kept exactly as typed; an emptied field leaves an empty name
    m_store.setAccounts(accounts);
    // typeName() can also be called directly, not only from typing, so the field is brought in
    // line with the name. When the call came from the field, the text already matches and nothing
    // is set.
    if (QLineEdit* field = m_fields.value(id); field && field->text() != name)
        field->setText(name);
    emit nameTyped(id);
}

void AccountNamer::setTicked(const QString& id, bool on)
{
    if (on) {
        TavConfig tav = m_store.tav();
        // The checking account is stored by the row's name, not its id: ticking a row named "Visa"
        // sets checking_account to "Visa", and ticking an unnamed row sets it empty.
        tav.checking_account = m_store.accounts().value(id);
        m_store.setTav(tav);
        emit checkingTicked();
    }
    follow(); // unticking changes nothing: the tick goes back on
}

void AccountNamer::follow()
{
    // Rows are compared by name. With names {a: "Main", b: ""} and checking "Main", only row a is
    // ticked; with checking "", no row is ticked, because empty names never match.
    const QString checking = m_store.tav().checking_account;
    for (const QString& id : m_ids) {
        const QString name = m_store.accounts().value(id);
        if (QLineEdit* field = m_fields.value(id); field && field->text() != name)
            field->setText(name);
        if (QCheckBox* tick = m_ticks.value(id))
            tick->setChecked(!name.isEmpty() && name == checking);
    }
}
