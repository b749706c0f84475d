#pragma once

// What the bank-feed tool's own files tell about the link, read without running
// anything, and the new accounts a pull reports.

#include <QDateTime>
#include <QMap>
#include <QString>

#include <optional>

namespace engine {

struct LinkStatus
{
    bool linked = false;               // the tool's access-link file exists
    std::optional<QDateTime> lastPull; // end of the last pull (UTC)
    int accountsFound = 0;             // data lines of the newest feed balances file

    bool operator==(const LinkStatus&) const = default;
};

// Reads `<home>/.config/purslet/` and `<data>/ledger/inbox/`; each field falls
// back to its default on its own.
LinkStatus readLinkStatus(const QString& homeDir, const QString& dataDir);

// The accounts a pull's output reports after "NEW ACCOUNTS FOUND": the JSON
// object from the first "{" to the last "}" after the marker, when it is an
// object of texts; the empty map otherwise.
QMap<QString, QString> newAccountsIn(const QString& output);

// True when the link-status tool's answer says a link exists.
bool statusSaysLinked(const QString& output);

} // namespace engine
