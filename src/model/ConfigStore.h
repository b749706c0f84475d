#pragma once

#include "model/TavConfig.h"

#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QString>

class Engine;
class FileWatch;

using AccountNameMap = QMap<QString, QString>;

// The one plan store: the plan (tav.json) and the account names (accounts.json) of the data folder. Views edit its
// published values, then call save(). Main thread only.
//
// A file that exists but cannot be read is never saved over: tav.json blocks every save until a later load() reads
// it (the plan in memory would replace it with blanks), and accounts.json is left alone by every save until it reads
// again. Keys of tav.json that the plan record does not model are carried through every save unchanged.
//
// tav.json has other writers (hand edits, an assistant pointed at the data folder), so a save merges three versions:
// the file as this store last read or wrote it, the file on disk now, and the store's values, down to the rows of
// each list (a bill, an income, a plan step). Only what both changed (one row, one key) is a clash: what changed here
// wins, the file it replaced is kept in a copy of its own named with the day and time (no later save writes over it),
// and clashed() says which and names the copy. Rows keep the keys and values they do not model, through every save.
// A row is known by all it was when read (its values and its place), not by its name alone. A save that would write
// a file exactly as it stands leaves it untouched.
//
// Edits made while tav.json cannot be read stay in memory: once it reads again (a save, refresh(), or the watch the
// store keeps on the file meanwhile notices), the next save merges them over it.
class ConfigStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(TavConfig tav READ tav WRITE setTav NOTIFY tavChanged)
    Q_PROPERTY(AccountNameMap accounts READ accounts WRITE setAccounts NOTIFY accountsChanged)
    Q_PROPERTY(QString error READ error WRITE setError NOTIFY errorChanged)

public:
    // The store of the engine's data folder; loads at once.
    explicit ConfigStore(Engine& engine, QObject* parent = nullptr);
    // The store of a given data folder; loads at once.
    explicit ConfigStore(const QString& dataDir, QObject* parent = nullptr);

    const TavConfig& tav() const { return m_tav; }
    void setTav(const TavConfig& tav);
    // Bank-feed account id -> short name, without accounts.json's "_comment".
    const AccountNameMap& accounts() const { return m_accounts; }
    void setAccounts(const AccountNameMap& accounts);
    // The last failure of a load or save; empty when the last one succeeded. Other views (the settings window) put
    // their own messages here to show them beside the save controls.
    QString error() const { return m_error; }
    void setError(const QString& error);

    // The top-level keys of tav.json other than the thirteen modelled ones, exactly as read.
    const QJsonObject& passthrough() const { return m_passthrough; }
    // tav.json existed but could not be read at the last load: every save is refused until a load reads it.
    bool loadFailed() const { return m_loadFailed; }
    // accounts.json existed but could not be read at the last load: saves leave it as it is.
    bool accountsLoadFailed() const { return m_accountsLoadFailed; }

    QString dataDir() const { return m_dataDir; }
    QString tavPath() const;
    QString accountsPath() const;

    // Rereads both files; throws away unsaved edits ("Revert"). The outcome shows in error().
    void load();
    // Rereads tav.json without losing an edit: with nothing unsaved the plan becomes the file's; with unsaved edits
    // they stay as they are, for the next save to merge over the file. Either way a file that reads again ends the
    // refusal to save.
    void refresh();
    // Writes both files, tav.json merged with the file on disk; publishes what was written. error() is cleared on
    // success, set on failure.
    void save();
    // Writes only the plans into tav.json, merged with the plans on disk, leaving every other key of the file as it is.
    bool saveScenarios();
    // The plan in memory differs from tav.json as last read or written: edits not saved yet.
    bool hasUnsavedEdits() const;

signals:
    void tavChanged();
    void accountsChanged();
    void errorChanged();
    // tav.json, which could not be read, reads again.
    void fileReadsAgain();
    // A save found a row or key changed both here and in the file, and kept this store's version: `note` says which,
    // and names the copy that holds the file's version.
    void clashed(const QString& note);

private:
    void loadAccounts();
    bool loadPlan(bool keepEdits);
    bool readableAgain();
    bool accountsOnDiskAre(const AccountNameMap& names) const;
    // Keeps the file a save overrides in a clash copy of its own; what to tell the person about the clash.
    QString keepBackup(const QByteArray& replaced, const QStringList& conflicts);
    void publish(const QJsonObject& plan);

    QString m_dataDir;
    TavConfig m_tav;
    AccountNameMap m_accounts;
    QString m_error;
    QJsonObject m_passthrough;
    // The plan as last read or written, as the store writes it: the base of the merge.
    QJsonObject m_snapshot;
    // The same plan as a record, its rows under the identities m_tav's rows keep while they are edited.
    TavConfig m_base;
    FileWatch* m_watch = nullptr;
    bool m_loadFailed = false;
    bool m_accountsLoadFailed = false;
    QString m_accountsProblem;
};
