#pragma once

#include <QDialog>
#include <QIcon>
#include <QStringList>

class CardsStore;
class ConfigStore;
class Engine;
class QTabWidget;
class UserDefaults;

// The settings window: seven tabs over the shared engine and stores. General, Bills & income and Accounts edit the
// plan store in memory and end in the save bar; Plans, Cards, Categories and Appearance keep or save their own.
// It wears the themed window dressing like the main and update windows.
class SettingsView : public QDialog
{
    Q_OBJECT
public:
    SettingsView(Engine& engine, ConfigStore& store, CardsStore& cards, QWidget* parent = nullptr);

    QTabWidget* tabs() const { return m_tabs; }

    // A tab's icon: the first of the freedesktop names the icon theme has, else the style's own picture, so a tab
    // never shows a blank icon whatever the desktop installs.
    static QIcon tabIcon(const QStringList& themeNames, int standardPixmap, const QWidget* widget);

    // What closing would drop: each field, in any tab, whose typed text was not taken (shown red).
    QStringList redTexts() const;

signals:
    // "Check for Updates" on the General tab: the application opens its update window.
    void checkForUpdatesRequested();

protected:
    // Escape, the close button, Ctrl+W: a tab holding a text that cannot be saved (a red field) asks first.
    void reject() override;

private:
    Engine& m_engine;
    ConfigStore& m_store;
    CardsStore& m_cards;
    QTabWidget* m_tabs = nullptr;
};
