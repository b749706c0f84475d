#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Started as root, the web engine that draws the pages refuses to start unless its sandbox is turned off, and ends
// the process with a message of its own. Purslet says why and what to do first, in its own words.
namespace RootCheck {

// True when the web engine would refuse to start: the effective user is root (0) and the sandbox is on. The engine's
// own ways to turn it off count: QTWEBENGINE_DISABLE_SANDBOX set, or --no-sandbox among its flags, which come from
// QTWEBENGINE_CHROMIUM_FLAGS when that is set and otherwise from the arguments after --webEngineArgs.
bool refused(uint effectiveUser, const QProcessEnvironment& environment, const QStringList& arguments);

// What Purslet prints before it ends then.
QString message();

} // namespace RootCheck
