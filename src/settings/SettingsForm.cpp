/*
 * Builds the small widgets that the plan-editing settings tabs put in their rows: fields for
 * amounts, free text, account names and row names, a remove button, a caption note and a titled
 * group box. Each field factory connects the widget's edit signal to the given callback, with the
 * field as the connection's context, so the callback stops with the field's destruction. editTav
 * is the one write path into the store: it copies the plan, applies the change, and stores it back
 * with the caller's guard raised.
 */
#include "settings/SettingsForm.h"

#include "model/ConfigStore.h"
#include "platform/Texts.h"
#include "platform/gui/AmountField.h"
#include "platform/gui/Appearance.h"
#include "platform/gui/NameField.h"

#include <QComboBox>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QToolButton>
#include <QVBoxLayout>

namespace SettingsForm {

QString plainNumber(double value)
{
    // Every amount with the currency's decimals, a whole one too: "2350,00" beside "119,90", never "2350".
    QLocale locale;
    // Without this, a locale with grouping would show "2.350,00", which the field would then hand
    // back as typed text.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', Texts::moneyForms(locale).places);
}

AmountField* numberField(double value, const QString& placeholder, std::function<void(double)> changed, QWidget* parent)
{
    auto* field = new AmountField(plainNumber(value), parent);
    field->setPlaceholderText(placeholder);
    field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The field is the context object, so the connection dies with the field; `changed` is moved
    // in because it is not needed again here.
    QObject::connect(field, &AmountField::amountEdited, field, std::move(changed));
    return field;
}

QLineEdit* textField(const QString& value, const QString& placeholder, std::function<void(QString)> changed,
                     QWidget* parent)
{
    auto* field = new QLineEdit(value, parent);
    field->setPlaceholderText(placeholder);
    QObject::connect(field, &QLineEdit::textEdited, field, std::move(changed));
    return field;
}

QComboBox* accountField(const QString& value, const QStringList& choices, const QString& placeholder,
                        std::function<void(QString)> changed, QWidget* parent)
{
    auto* field = new QComboBox(parent);
    field->setEditable(true);
    // A name typed is the floor's account as it stands; it does not join the list.
    field->setInsertPolicy(QComboBox::NoInsert);
    field->addItems(choices);
    // An editable combo box selects its first item once items are added; clearing the index keeps
    // a typed value that matches no choice from leaving that item current.
    field->setCurrentIndex(-1);
    field->setEditText(value);
    field->lineEdit()->setPlaceholderText(placeholder);
    // Typing and choosing from the list both change the text; only the person's own changes are edits.
    QObject::connect(field->lineEdit(), &QLineEdit::textEdited, field, changed);
    QObject::connect(field, &QComboBox::activated, field,
                     [field, changed](int index) { changed(field->itemText(index)); });
    return field;
}

NameField* nameField(const QString& value, const QString& placeholder, std::function<void(QString)> changed,
                     QWidget* parent)
{
    auto* field = new NameField(parent);
    field->setPlaceholderText(placeholder);
    field->showName(value);
    QObject::connect(field, &NameField::nameEdited, field, std::move(changed));
    return field;
}

QToolButton* removeButton(std::function<void()> clicked, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(Appearance::bundledSymbol(QStringLiteral("list-remove")));
    button->setToolTip(QStringLiteral("Remove"));
    button->setAccessibleName(QStringLiteral("Remove"));
    QObject::connect(button, &QToolButton::clicked, button, std::move(clicked));
    return button;
}

QLabel* note(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    QFont caption = label->font();
    // A 10-point font gives an 8.5-point caption.
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    label->setFont(caption);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QVBoxLayout* section(const QString& title, QVBoxLayout* column, QWidget* parent)
{
    auto* box = new QGroupBox(title, parent);
    // The group box owns the returned layout; callers add their rows to it, and the box already
    // sits in `column`.
    auto* inner = new QVBoxLayout(box);
    column->addWidget(box);
    return inner;
}

void editTav(ConfigStore& store, bool& guard, const std::function<void(TavConfig&)>& change)
{
    TavConfig tav = store.tav();
    change(tav);
    // The guard is raised only around setTav, after `change` has run on the copy, so anything the
    // store triggers during the write sees it set.
    guard = true;
    store.setTav(tav);
    guard = false;
}

} // namespace SettingsForm
