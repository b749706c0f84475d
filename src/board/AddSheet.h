#pragma once

#include <QDate>
#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class AmountField;
class CardsStore;
class DateField;
class ConfigStore;
class Engine;
class QButtonGroup;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

// The small sheet that adds one thing to the plan file: a plan step, a watched balance, a monthly bill or a
// milestone. It writes through the plan store, closes, and has every page redrawn in the background.
class AddSheet : public QDialog
{
    Q_OBJECT
public:
    enum class Kind
    {
        Event,
        Watch,
        Bill,
        Milestone
    };
    static const QList<Kind>& kinds();
    static QString rawValue(Kind kind);
    static std::optional<Kind> fromRawValue(const QString& text);

    AddSheet(Kind kind, std::function<void(const QString& tab)> goTo, Engine& engine, ConfigStore& store,
             CardsStore& cards, QWidget* parent = nullptr);

    Kind kind() const { return m_kind; }
    void setKind(Kind kind);
    // Whether "Add" is enabled for the form shown.
    bool valid() const;

    // The "Add to" choices of a plan step: (text, value) in order.
    static QList<std::pair<QString, QString>> planChoices(const ConfigStore& store);

private:
    void rebuildForm();
    void refreshValid();
    void add();

    std::function<void(const QString&)> m_goTo;
    Engine& m_engine;
    ConfigStore& m_store;

    // One set of fields for every kind: switching kinds keeps what was typed.
    Kind m_kind;
    QDate m_date = QDate::currentDate();
    QString m_dateText; // what the day field showed, carried into the next kind's form
    QString m_amount;
    QString m_label;
    bool m_outflow = true;
    QString m_scenario = QStringLiteral("all");
    QString m_account;
    QString m_floor;
    int m_day = 1;
    QString m_emoji = QStringLiteral("\U0001F4CC");

    QButtonGroup* m_kindGroup = nullptr;
    QVBoxLayout* m_formHolder = nullptr;
    QWidget* m_form = nullptr;
    DateField* m_dateField = nullptr;     // the form's day, for the kinds that have one
    AmountField* m_amountField = nullptr; // the form's amount or floor, for the kinds that have one
    QLabel* m_problem = nullptr;
    QPushButton* m_addButton = nullptr;
};
