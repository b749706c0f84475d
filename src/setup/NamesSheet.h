#pragma once

#include <QDialog>
#include <QHash>
#include <QMap>
#include <QPointer>
#include <QWidget>

#include <functional>

class ConfigStore;
class Engine;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// One row per feed account id: the id, a name field and a "checking" tick. Edits go straight into the plan store's
// names and checking account; saving is the container's job. Follows the store as it changes.
class AccountNamer : public QWidget
{
    Q_OBJECT
public:
    AccountNamer(const QMap<QString, QString>& found, ConfigStore& store, QWidget* parent = nullptr);

    QStringList ids() const { return m_ids; }
    QLineEdit* field(const QString& id) const { return m_fields.value(id); }
    QCheckBox* tick(const QString& id) const { return m_ticks.value(id); }

    // What a person does on a row.
    void typeName(const QString& id, const QString& name);
    void setTicked(const QString& id, bool on);

private:
    void follow();

    ConfigStore& m_store;
    QStringList m_ids;
    QHash<QString, QLineEdit*> m_fields;
    QHash<QString, QCheckBox*> m_ticks;
};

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
