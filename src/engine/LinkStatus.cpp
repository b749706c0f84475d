/*
 * Builds the bank link's status from three files: whether the tool's access file is there, the
 * last pull time in its state file, and the account count in the newest balances file in the
 * ledger inbox. Each source may be missing, and a missing or unreadable one leaves its field
 * unset.
 */
#include "engine/LinkStatus.h"

#include "engine/LedgerText.h"
#include "platform/Json.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>

#include <algorithm>

namespace engine {

LinkStatus readLinkStatus(const QString& homeDir, const QString& dataDir)
{
    LinkStatus status;
    const QString toolDir = homeDir + QStringLiteral("/.config/purslet");

    // Existence only: the link itself is the tool's secret and never read here.
    const QFileInfo access(toolDir + QStringLiteral("/simplefin_access_url"));
    // exists() follows a symbolic link, so a dangling link alone is caught by isSymLink().
    status.linked = access.exists() || access.isSymLink();

    if (const std::optional<QString> text =
            readUtf8File(toolDir + QStringLiteral("/simplefin_state.json"), kSmallFileCap)) {
        const std::optional<QJsonValue> state = Json::parse(text->toUtf8());
        if (state && state->isObject()) {
            const QJsonValue end = state->toObject().value(QStringLiteral("last_pull_end"));
            if (end.isDouble())
                status.lastPull = QDateTime::fromMSecsSinceEpoch(qint64(end.toDouble() * 1000.0), Qt::UTC);
        }
    }

    const QDir inbox(dataDir + QStringLiteral("/ledger/inbox"));
    QStringList names =
        inbox.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const QString& n) { return !n.endsWith(QStringLiteral("-simplefin-balances.csv")); }),
                names.end());
    if (!names.isEmpty()) {
        // The greatest name by code point is the one taken as newest.
        const QString newest = *std::max_element(names.begin(), names.end(), codePointLess);
        if (const std::optional<QString> text = readUtf8File(inbox.filePath(newest))) {
            int count = 0;
            for (const QString& line : splitLines(*text)) {
                if (!line.startsWith(QLatin1Char('#')))
                    ++count;
            }
            // The first counted line is taken as the header, so three non-comment lines give two
            // accounts, and a header alone gives zero.
            status.accountsFound = count >= 2 ? count - 1 : 0;
        }
    }
    return status;
}

} // namespace engine
