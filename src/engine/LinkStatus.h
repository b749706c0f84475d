#pragma once

// What the bank-feed tool's own files tell about the link, read without running
// anything.

#include <QDateTime>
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

} // namespace engine
