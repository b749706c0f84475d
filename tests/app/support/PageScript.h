#pragma once

#include <QString>
#include <QVariant>

class LocalPage;

// Runs `script` in the page and waits (up to 10 s) for its value; an invalid value when none came.
QVariant js(LocalPage& page, const QString& script);
