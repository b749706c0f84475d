#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class AmountField;
class ConfigStore;
class QComboBox;
class QShowEvent;
class QVBoxLayout;
class SaveBar;

// The savings floors, the credit cards and the names of the feed's accounts.
class AccountsTab : public QWidget
{
    Q_OBJECT
public:
    // `accounts` gives the accounts a floor's account field offers (every account the ledger knows); the field
    // takes any name typed as well.
    AccountsTab(ConfigStore& store, SaveBar* bar, QWidget* parent = nullptr,
                std::function<QStringList()> accounts = {});

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void holdSaveWhileRed(AmountField* field);
    void holdSave();

    ConfigStore& m_store;
    SaveBar* m_bar = nullptr;
    std::function<QStringList()> m_accounts;
    QList<QPointer<QComboBox>> m_floorAccounts;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_column = nullptr;
    QList<QPointer<AmountField>> m_amounts;
    bool m_editing = false;
};
