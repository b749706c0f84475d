#pragma once

// One running copy per data folder. Two copies on one folder would write the same
// files behind each other's back, so a second start on the folder asks the running
// copy to bring its window forward and ends; copies on different folders (another
// PURSLET_DEMO_ROOT) run side by side.
//
// The copies meet at a local socket in the user's private runtime folder, named
// from a hash of the data folder's canonical path. A lock file beside it makes the
// look-then-listen step one at a time, so two copies started together cannot both
// end up running, and a socket left behind by a copy that crashed is taken over.
// The runtime folder depends on the environment (a terminal, ssh or su may set
// none, and another is used), so the running copy also holds a lock on a file in
// the data folder for as long as it runs, naming its socket there: a start that
// finds the folder held tells the copy at that socket, whatever its own
// environment.

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(const QString& dataDir, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process now answers for the folder, and also when no check
    // can be made (no private runtime folder, a socket that cannot be set up, a
    // data folder where no lock can be held): the application then runs without
    // the guard rather than not at all. False when a copy already running on the
    // folder was asked to come forward, or holds the folder and never answers;
    // this process should then end.
    bool claim();

    // claim() in two steps, for a start that looks before its application object
    // exists: knock() takes the turn and asks a running copy to come forward (same
    // answer as claim()); listen(), once the application object exists, sets up
    // the socket when knock() found no copy, and gives the turn back.
    bool knock();
    void listen();

    // The socket for a data folder; empty when there is no private runtime folder.
    static QString socketPath(const QString& dataDir);

signals:
    // Another start on the same folder asked this copy to come forward.
    void activationRequested();

private:
    enum class Peer
    {
        Told,
        Absent,
        Unknown
    };
    Peer tellRunningCopy(const QString& path) const;
    bool holdFolder();
    void serve(const QString& path);

    QString m_dataDir;
    QString m_path;                    // the socket, while knock() holds the turn
    std::unique_ptr<QLockFile> m_turn; // held from knock() to listen()
    bool m_serve = false;              // knock() found no copy: listen() sets up the socket
    QLocalServer* m_server = nullptr;
    int m_peers = 0; // connections open on the socket
    int m_hold = -1; // the data folder's hold, locked for as long as this copy runs
};
