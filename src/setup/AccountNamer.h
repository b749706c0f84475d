#pragma once

#include <QHash>
#include <QMap>
#include <QWidget>

class ConfigStore;
class QCheckBox;
class QLineEdit;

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

signals:
    // A name was typed on the row of `id`, or a tick moved the checking account: what a sheet holding the namer
    // puts back when it is cancelled.
    void nameTyped(const QString& id);
    void checkingTicked();

private:
    void follow();

    ConfigStore& m_store;
    QStringList m_ids;
    QHash<QString, QLineEdit*> m_fields;
    QHash<QString, QCheckBox*> m_ticks;
};
