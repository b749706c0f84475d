#pragma once

#include "setup/AccountNamer.h"

#include <QDialog>
#include <QMap>
#include <QPointer>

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

    // Cancel, Escape and closing the window all throw the typed names away: the store reads its files again.
    void reject() override;

private:
    void updateState();

    QMap<QString, QString> m_found;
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
