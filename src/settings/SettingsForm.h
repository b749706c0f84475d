#pragma once

// Small pieces shared by the settings tabs that edit the plan store.

#include "model/TavConfig.h"

#include <QString>

#include <functional>
#include <optional>

class AmountField;
class ConfigStore;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;
class QWidget;
class NameField;

namespace SettingsForm {

// An amount in the locale's plain number format: no currency sign, no grouping, and the currency's decimals
// whether or not the value has any ("2350.00", "119.90"; "2350" for the yen).
QString plainNumber(double value);

// A field that shows `value` and hands every typed text that reads as a number to `changed`; other texts leave the
// stored value alone and, once taken, show red with a word on what to type.
AmountField* numberField(double value, const QString& placeholder, std::function<void(double)> changed,
                         QWidget* parent);
// A field that hands every typed text to `changed`.
QLineEdit* textField(const QString& value, const QString& placeholder, std::function<void(QString)> changed,
                     QWidget* parent);
// A field for an account's name that offers `choices` in its list and takes any name typed too; it hands every
// change, chosen or typed, to `changed`.
QComboBox* accountField(const QString& value, const QStringList& choices, const QString& placeholder,
                        std::function<void(QString)> changed, QWidget* parent);
// The field of a name a row cannot be without: `changed` gets every name typed, never a blank one; emptied, the row
// keeps its last name and the field says so.
NameField* nameField(const QString& value, const QString& placeholder, std::function<void(QString)> changed,
                     QWidget* parent);
// The borderless remove button of a row.
QToolButton* removeButton(std::function<void()> clicked, QWidget* parent);
// A note in caption size and the secondary colour.
QLabel* note(const QString& text, QWidget* parent);
// A titled section appended to `column`.
QVBoxLayout* section(const QString& title, QVBoxLayout* column, QWidget* parent);

// Changes the store's plan through `change` (a copy, then setTav), with `guard` set meanwhile so that the tab making
// the change does not rebuild its own rows under the person's cursor.
void editTav(ConfigStore& store, bool& guard, const std::function<void(TavConfig&)>& change);

} // namespace SettingsForm
