#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Writes `data` to `path` through a temporary file in the same folder: created with `mode` (0600 for data files),
// written, flushed to disk, then renamed over `path`. On any failure the temporary file is removed, the old file at
// `path` stays whole, `error` (when given) says what went wrong, and the result is false.
bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error = nullptr, int mode = 0600);

// Makes the folder and any missing parent, each created with mode 0700; an existing folder keeps its mode.
// True when the folder exists afterwards.
bool makePrivateDir(const QString& path);

// Sets POSIX permission bits (e.g. 0600, 0700). False on failure.
bool setFileMode(const QString& path, int mode);

// A new temporary file (mode 0600) in `folder` that is to become the file `fileName` there, named as the engine tools
// name theirs: ".<fileName>.purslet-<process id>-<16 hex digits>.tmp" (its leading dots dropped). The descriptor holds
// a lock (flock) on it for as long as it stays open, which tells whoever clears up that its writer is still there.
// -1 with errno set on failure; `path` gets the file's path.
int openPrivateTemp(const QString& folder, const QString& fileName, QString* path);

// Whether `name` is exactly a name openPrivateTemp gives; `target` gets the file it was to become.
bool isPrivateTempName(const QString& name, QString* target = nullptr);

// Removes the regular file at `path` when no one holds its lock (and, with `untouchedSeconds` >= 0, when nothing
// changed it for that long). Whether it was removed.
bool removeUnheld(const QString& path, qint64 untouchedSeconds = -1);

// Removes from `folder` the temporary files named as openPrivateTemp names them that no writer holds any more (and the
// engine tools' older names, untouched for an hour), but none for a file whose name starts with one of `keep`. Nothing
// else in the folder is touched, whatever its name. The names removed.
QStringList clearPrivateTemps(const QString& folder, const QStringList& keep = {});
