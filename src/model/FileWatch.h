#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QFileSystemWatcher;
class QTimer;

// Tells a store that one of the person's files may have changed, for as long as the store asks: the file and its
// folder are both watched, so a file replaced by a rename, removed or made anew is seen as well as one written in
// place. A burst of changes (an editor's save) comes as one call, a moment after the last of them.
class FileWatch : public QObject
{
    Q_OBJECT
public:
    FileWatch(const QString& path, std::function<void()> changed, QObject* parent = nullptr);

    // Starts or stops watching. Nothing is watched (and no watch is held open) while off.
    void setOn(bool on);
    bool isOn() const { return m_watcher != nullptr; }

private:
    void follow();

    QString m_path;
    std::function<void()> m_changed;
    QFileSystemWatcher* m_watcher = nullptr;
    QTimer* m_settle = nullptr;
};
