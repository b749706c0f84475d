#pragma once

#include <QString>

// The data folder's lock: the exclusive lock (flock) on <data>/ledger/.lock that every engine tool holds while it
// changes the data folder. A writer of the application takes the same lock, so that it and a tool never write one
// file at the same time. Held while this lives.
class DataLock
{
public:
    // How long a save of the application waits for a tool that holds the lock: a tool's change is short, and the
    // person is waiting on the save.
    static constexpr double kSaveWait = 5.0;

    // Waits up to `seconds` for the lock.
    DataLock(const QString& dataDir, double seconds);
    ~DataLock();
    DataLock(const DataLock&) = delete;
    DataLock& operator=(const DataLock&) = delete;

    bool held() const { return m_fd >= 0; }
    // Why the lock is not held, for the person: busy, or the lock file could not be opened.
    QString why() const { return m_why; }

private:
    int m_fd = -1;
    QString m_why;
};
