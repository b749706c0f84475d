#pragma once

// The application: the shared engine and the two stores, made once and handed to
// the windows; the main window, the "Software Update" window, the settings window
// and the tray entry; the application menu and the "Actions" menu; the daily
// automatic refresh.

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class CardsStore;
class ConfigStore;
class DailyRefresh;
class Engine;
class MenuBarExtra;
#include <QMainWindow>
#include <QMenu>
class QMenuBar;
#include "settings/SettingsView.h"
class QWidget;

// One entry of the "Actions" menu, decided from the engine's state.
struct ActionEntry
{
    enum class Kind
    {
        Item,
        Divider
    };
    enum class Act
    {
        Post,
        Refresh,
        OpenDataFolder
    };

    Kind kind = Kind::Item;
    QString title;
    QKeySequence shortcut;
    bool enabled = true;
    Act act = Act::Post;
    QString notice; // the request posted, for Act::Post

    bool operator==(const ActionEntry&) const = default;
};

struct ActionsState
{
    bool linked = false;
    bool hasStatements = false;
    bool busy = false;
    bool budgetExists = false; // budget.json in the data folder
};

class PursletApp : public QObject
{
    Q_OBJECT
public:
    // Makes the engine (already made by main when it answered nothing else) and the
    // two stores on it; no window yet.
    explicit PursletApp(QObject* parent = nullptr);
    ~PursletApp() override;

    // Shows the main window and puts up the tray entry.
    void start();

    Engine& engine() const { return m_engine; }
    ConfigStore& store() const { return *m_store; }
    CardsStore& cards() const { return *m_cards; }
    QMainWindow* mainWindow() const { return m_main; }

    // Brings the main window forward, making it again when it was taken down.
    void openMain();
    // Opens the "Software Update" window and starts a check.
    void checkForUpdates();
    void openSettings();
    // A refresh as the menu starts it: never a fresh pull.
    void refreshNow();

    // "Quit Purslet" (the menu, Ctrl+Q, the tray): what is being typed and every save waiting for its quiet time are
    // saved first; edits that quitting would drop are named, and the person may stay.
    void quit();
    // Before any way of ending: completes and saves the pending edits, then, when edits would be dropped, asks whether
    // to go on (only where `mayAsk`; otherwise they are named on standard error). True to end.
    bool readyToQuit(bool mayAsk);

    // The "Actions" menu for a state of the engine.
    static QList<ActionEntry> actionsMenu(const ActionsState& state);
    ActionsState actionsState() const;

    // Fills a menu bar with the application menu and the "Actions" menu.
    void installMenus(QMenuBar* bar);

    static constexpr int kMinWidth = 900;
    static constexpr int kMinHeight = 620;

private:
    void makeMainWindow();
    void rebuildActions();
    void runAction(const ActionEntry& entry);
    void showAbout();

    Engine& m_engine;
    std::unique_ptr<ConfigStore> m_store;
    std::unique_ptr<CardsStore> m_cards;
    std::unique_ptr<DailyRefresh> m_refresh;
    QPointer<QMainWindow> m_main;
    QPointer<QWidget> m_update;
    QPointer<SettingsView> m_settings;
    QPointer<QMenu> m_actions;
    MenuBarExtra* m_tray = nullptr;
};
