#pragma once

#include "engine/LinkStatus.h"
#include "setup/LinkSheet.h"
#include "setup/NamesSheet.h"
#include "core/SetupModel.h"
#include "setup/SetupWidgets.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class ConfigStore;
class Engine;
class LinkSheet;
class LoginItem;
class NamesSheet;
class QComboBox;
class QVBoxLayout;
class UserDefaults;

// The Setup tab's content: what would stop the morning refresh, and the two checklists that fix each item.
class SetupView : public QWidget
{
    Q_OBJECT
public:
    // What tests replace: the login item, the opener of sites and folders, and the settings window's opener.
    struct Hooks
    {
        LoginItem* loginItem = nullptr;     // LoginItem::shared() when null
        SetupLook::Opener open;             // the desktop's opener when empty
        std::function<void()> openSettings; // emits settingsRequested() when empty
    };

    SetupView(Engine& engine, ConfigStore& store, QWidget* parent = nullptr);
    SetupView(Engine& engine, ConfigStore& store, Hooks hooks, QWidget* parent = nullptr);

    SetupModel model() const;
    void refresh();
    void pull();
    void redraw();
    void copyPrompt();

    // The actions of the rows' buttons, as the tab answers them.
    void trigger(SetupModel::Action action);
    void setLoginItem(bool on);

    engine::LinkStatus status() const { return m_status; }
    bool working() const { return m_working; }
    QString message() const { return m_msg; }
    bool copied() const { return m_copied; }
    bool loginItem() const { return m_loginItem; }
    LinkSheet* linkSheet() const { return m_linkSheet; }
    NamesSheet* namesSheet() const { return m_namesSheet; }

signals:
    // After every rebuild of the tab's content (tests wait for it).
    void redrawn();
    // "Open Settings" was chosen; the window that holds the tab opens the settings window.
    void settingsRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void scheduleRebuild();
    void rebuild();
    QWidget* statusCard(const SetupModel& model, QWidget* parent);
    QWidget* warningBox(const SetupModel& model, QWidget* parent);
    QWidget* checklist(const QString& title, const QList<SetupModel::Row>& rows, const SetupModel& model,
                       QWidget* parent);
    QWidget* row(const SetupModel::Row& row, const SetupModel& model, QWidget* parent);
    QComboBox* checkingPicker(const SetupModel& model, QWidget* parent);
    void checkingChanged();
    void showLinkSheet();
    void showNamesSheet();
    LoginItem& loginItemService() const;

    Engine& m_engine;
    ConfigStore& m_store;
    UserDefaults& m_defaults;
    Hooks m_hooks;

    engine::LinkStatus m_status;
    bool m_working = false;
    QString m_msg;
    bool m_loginItem = false;
    bool m_copied = false;
    QString m_seenChecking;
    bool m_rebuildPending = false;

    QVBoxLayout* m_column = nullptr;
    QWidget* m_content = nullptr;
    QPointer<LinkSheet> m_linkSheet;
    QPointer<NamesSheet> m_namesSheet;
};
