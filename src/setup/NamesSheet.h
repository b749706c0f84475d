#pragma once

#include "setup/AccountNamer.h"

#include <QDialog>
#include <QMap>
#include <QPointer>
#include <QSet>

#include <optional>

#include <functional>

class ConfigStore;
class Engine;
class QLabel;
class QPushButton;

// The sheet that names the accounts the feed found, saves them, pulls again and redraws every page.
class NamesSheet : public QDialog
{
    Q_OBJECT
public:
    NamesSheet(const QMap<QString, QString>& found, std::function<void()> done, Engine& engine, ConfigStore& store,
               QWidget* parent = nullptr);

    bool namesOK() const;
    QString hint() const;
    void save();

    // Where the message of a failed pull goes once the sheet has closed (the opener's message line).
    void setPullNote(std::function<void(const QString&)> note) { m_pullNote = std::move(note); }

    bool working() const { return m_working; }
    QString message() const { return m_msg; }
    AccountNamer* namer() const { return m_namer; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }
    QString statusText() const;

    // Cancel, Escape and closing the window all throw away what was typed here, and only that: the names typed in
    // the sheet and the checking account it ticked go back to what they were when it opened. Edits made elsewhere
    // and not yet saved (the settings window's) stay as they are; nothing is read again.
    void reject() override;

private:
    void updateState();

    QMap<QString, QString> m_found;
    // As the sheet found them: the name of each account it names (none where there was none), the checking account.
    QMap<QString, std::optional<QString>> m_namesAtOpen;
    QString m_checkingAtOpen;
    QSet<QString> m_typed;
    bool m_ticked = false;
    std::function<void()> m_done;
    std::function<void(const QString&)> m_pullNote;
    Engine& m_engine;
    ConfigStore& m_store;
    bool m_working = false;
    QString m_msg;

    AccountNamer* m_namer = nullptr;
    QLabel* m_msgLabel = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_save = nullptr;
};
