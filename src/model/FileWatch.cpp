/*
 * Calls a callback when a file may have changed, only while switched on, and only after 100 ms
 * with no further event. setOn(true) watches the file's folder, so a file created or renamed into
 * place is seen, and also the file once it exists. Every event goes through follow, which restarts
 * the timer, so a burst of events gives one call.
 */
#include "model/FileWatch.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

FileWatch::FileWatch(const QString& path, std::function<void()> changed, QObject* parent)
    : QObject(parent), m_path(path), m_changed(std::move(changed))
{
    m_settle = new QTimer(this);
    m_settle->setSingleShot(true);
    m_settle->setInterval(100);
    connect(m_settle, &QTimer::timeout, this, [this] {
        if (m_watcher && m_changed)
            m_changed();
    });
}

void FileWatch::setOn(bool on)
{
    if (on == isOn())
        return;
    if (!on) {
        m_settle->stop();
        delete m_watcher;
        m_watcher = nullptr;
        return;
    }
    m_watcher = new QFileSystemWatcher(this);
    m_watcher->addPath(QFileInfo(m_path).absolutePath());
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &FileWatch::follow);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &FileWatch::follow);
    follow();
    // Switching on does not itself count as a change.
    m_settle->stop();
}

void FileWatch::follow()
{
    // A rename over the file ends the watch on the old one; the new file is watched from here on.
    if (!m_watcher->files().contains(m_path) && QFileInfo::exists(m_path))
        m_watcher->addPath(m_path);
    m_settle->start();
}
