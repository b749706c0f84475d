#pragma once

#include <QByteArray>
#include <QString>

// Writes `data` to `path` through a temporary file in the same folder: created with `mode` (0600 for data files),
// written, flushed to disk, then renamed over `path`. On any failure the temporary file is removed, the old file at
// `path` stays whole, `error` (when given) says what went wrong, and the result is false.
bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error = nullptr, int mode = 0600);

// Makes the folder and any missing parent, each created with mode 0700; an existing folder keeps its mode.
// True when the folder exists afterwards.
bool makePrivateDir(const QString& path);

// Sets POSIX permission bits (e.g. 0600, 0700). False on failure.
bool setFileMode(const QString& path, int mode);
