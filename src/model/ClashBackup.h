#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// Where a save keeps its own version of something another writer changed in the same file, the file as the other
// writer left it is kept for the person to look at: in a copy of its own, named with the day and time of the clash
// (UTC), "tav.json.clash-2026-03-01T140509Z.bak", so that no later save writes over it before the person has seen it.
// The most recent copies of each file are kept; older ones go, and only files named exactly so, as regular files,
// are ever removed.
namespace clashbackup {

constexpr int kept = 10;

struct Result
{
    bool ok = false;
    QString name;    // the copy's file name, in the same folder as the file
    QString problem; // why it could not be written
};

// Writes `bytes` as a new clash copy of `fileName` in `folder`, stamped `at`, then removes the oldest copies beyond
// the last `kept`. A clash in the same second gets "-2", "-3", … after the stamp.
Result keep(const QString& folder, const QString& fileName, const QByteArray& bytes, const QDateTime& at);

// The clash copies of `fileName` in `folder`, oldest first.
QStringList copies(const QString& folder, const QString& fileName);

} // namespace clashbackup
