#pragma once

#include <QWidget>

#include <functional>

class ConfigStore;
class Engine;
class LoginItem;
class QCheckBox;
class QComboBox;
class QSpinBox;
class QLineEdit;
class QPushButton;
class SaveBar;
class Updater;
class UserDefaults;

// The first settings tab: the page title, the checking account and the projection horizon of the plan (saved by the
// save bar), the options that take effect at once (hidden numbers, the ticker, the refresh time), the login item,
// the version with the update check, and where the data folder is.
class GeneralTab : public QWidget
{
    Q_OBJECT
public:
    struct Hooks
    {
        UserDefaults* defaults = nullptr;               // UserDefaults::shared() when unset
        LoginItem* loginItem = nullptr;                 // LoginItem::shared() when unset
        std::function<void()> checkForUpdates;          // opens the update window and checks
        std::function<void(const QString&)> showFolder; // the file browser; QDesktopServices when unset
        Updater* updater = nullptr;                     // Updater::shared() when unset
    };

    GeneralTab(ConfigStore& store, Engine& engine, SaveBar* bar, Hooks hooks, QWidget* parent = nullptr);

    // The checking-account choices: the known names in order, then the stored value when it is not among them.
    static QStringList checkingChoices(const QStringList& known, const QString& current);

    QComboBox* checkingPicker() const { return m_checking; }
    QCheckBox* loginToggle() const { return m_login; }
    QPushButton* checkForUpdatesButton() const { return m_checkUpdates; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fillFromStore();
    void fillChecking();
    void fillDefaults();

    ConfigStore& m_store;
    Engine& m_engine;
    Hooks m_hooks;
    bool m_editing = false;
    QLineEdit* m_title = nullptr;
    QComboBox* m_checking = nullptr;
    QSpinBox* m_horizon = nullptr;
    QCheckBox* m_hide = nullptr;
    QCheckBox* m_ticker = nullptr;
    QComboBox* m_tickerMinutes = nullptr;
    QComboBox* m_hour = nullptr;
    QComboBox* m_minute = nullptr;
    QCheckBox* m_login = nullptr;
    QPushButton* m_checkUpdates = nullptr;
};
