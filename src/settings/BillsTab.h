#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class AmountField;
class ConfigStore;
class DateField;
class Engine;
class QComboBox;
class QVBoxLayout;
class SaveBar;

// Monthly bills, the two everyday rates per day and the known incomes of the plan, edited in the shared plan store;
// the save bar at the foot writes them.
class BillsTab : public QWidget
{
    Q_OBJECT
public:
    BillsTab(ConfigStore& store, SaveBar* bar, QWidget* parent = nullptr);

private:
    void rebuild();
    void holdSaveWhileRed(AmountField* field);
    void holdSave();

    ConfigStore& m_store;
    SaveBar* m_bar = nullptr;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_column = nullptr;
    QList<QPointer<DateField>> m_incomeDates;
    QList<QPointer<AmountField>> m_amounts;
    bool m_editing = false;
};
