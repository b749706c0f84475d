#pragma once

// The tray entry: the effective balance as its title (tooltip and first menu line,
// since trays on Linux show an icon), the checking account and net worth as jumps
// into their pages, where the figures come from, and Refresh, Open, Check for
// Updates and Quit. The menu is a pure function of the engine's state, rebuilt
// whenever the engine publishes a change or the hide flag changes. Where the
// desktop has no tray nothing is shown and the application works on; a tray
// that comes up later (the panel starting after Purslet at login) gets the item
// then.

#include "engine/Engine.h"

#include <QList>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

class QMenu;
class QSystemTrayIcon;
class UserDefaults;

struct TrayItem
{
    enum class Kind
    {
        Button,
        Text,
        Divider
    };
    enum class Action
    {
        None,
        Jump,
        Refresh,
        Open,
        CheckForUpdates,
        Quit
    };

    Kind kind = Kind::Button;
    QString title;
    bool enabled = true;
    Action action = Action::None;
    QVariantMap info; // the jump for Action::Jump

    bool operator==(const TrayItem&) const = default;
};

struct TrayState
{
    std::optional<Engine::Summary> summary;
    bool hideNumbers = true;
    bool busy = false;
    bool linked = false;
    bool hasStatements = false;
    bool updating = false; // a check, download or installation runs
};

namespace MenuBarContent {
// The effective balance in the person's currency without cents, or "Purslet"
// while numbers are hidden or without a summary.
QString menuTitle(const std::optional<Engine::Summary>& summary, bool hideNumbers, const QLocale& locale);
// The whole menu, its first line the title.
QList<TrayItem> items(const TrayState& state, const QLocale& locale);
} // namespace MenuBarContent

class MenuBarExtra : public QObject
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void()> openMain;        // bring the main window forward
        std::function<void()> refresh;         // a refresh, never a fresh pull
        std::function<void()> checkForUpdates; // open "Software Update" and check
        std::function<void()> quit;            // "Quit Purslet"; without one the event loop is told to end
    };

    MenuBarExtra(Engine& engine, UserDefaults& defaults, Actions actions, QObject* parent = nullptr);
    ~MenuBarExtra() override;

    // False where the desktop has no tray (yet).
    bool shown() const;
    TrayState state() const;
    // The entry's menu; kept up to date even where the desktop has no tray.
    QMenu* menu() const { return m_menu; }

    // Bring the main window forward and, 0.3 s later, send it the jump.
    void show(const QVariantMap& info);

public slots:
    void rebuild();

signals:
    // The item went up in a tray that appeared after the entry was made.
    void shownLater();

private:
    void showInTray();

    Engine& m_engine;
    UserDefaults& m_defaults;
    Actions m_actions;
    QSystemTrayIcon* m_tray = nullptr;
    QMenu* m_menu = nullptr;
};
