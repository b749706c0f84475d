/*
 * Reads and saves budget.json for the editor. load reads the file as it is now and parses it. save
 * takes the data folder's lock, reads the file again, merges the edited lines with the lines the
 * file holds now, and writes the result atomically, but only when the bytes differ. Lines are
 * matched field by field with ids left out, so a line read twice still matches itself.
 */
#include "core/BudgetStore.h"

#include "engine/DataLock.h"
#include "platform/Files.h"

#include <algorithm>

namespace {

// The id is left out, as in sameLine below.
bool samePart(const budget::Part& a, const budget::Part& b)
{
    return a.name == b.name && a.monthly == b.monthly && a.categories == b.categories && a.period == b.period;
}

// The same line, whatever identity each read gave it.
bool sameLine(const budget::Line& a, const budget::Line& b)
{
    // Parts are compared in order, so a line whose parts were reordered counts as a different
    // line.
    return a.name == b.name && a.monthly == b.monthly && a.categories == b.categories && a.kind == b.kind
           && a.period == b.period && a.parts.size() == b.parts.size()
           && std::equal(a.parts.begin(), a.parts.end(), b.parts.begin(), samePart);
}

bool holds(const QList<budget::Line>& lines, const budget::Line& line)
{
    return std::any_of(lines.begin(), lines.end(), [&](const budget::Line& l) { return sameLine(l, line); });
}

// Gives the bytes when the file reads. Gives nothing with the refusal left empty when the file is
// missing. Gives nothing with the refusal set for any other failure.
std::optional<QByteArray> readNow(const QString& path, QString* refusal)
{
    const FileBytes file = readRegularFile(path, kDataFileCap);
    if (file.ok())
        return file.bytes;
    if (!file.missing())
        *refusal = QStringLiteral("budget.json could not be read; fix it in a text editor — nothing was changed");
    return std::nullopt;
}

} // namespace

BudgetStore::BudgetStore(QString dataDir) : m_dataDir(std::move(dataDir))
{
}

QString BudgetStore::path() const
{
    return m_dataDir + QStringLiteral("/budget.json");
}

budget::FileRead BudgetStore::load() const
{
    QString refusal;
    const std::optional<QByteArray> bytes = readNow(path(), &refusal);
    if (!refusal.isEmpty())
        return budget::readBudget(QByteArray("\x01")); // unreadable: read as a broken file, so saving is refused
    return budget::readBudget(bytes);
}

QList<budget::Line> BudgetStore::merged(const QList<budget::Line>& base, const QList<budget::Line>& mine,
                                        const QList<budget::Line>& theirs)
{
    QList<budget::Line> out;
    // Example: base holds Rent, mine holds Rent unchanged, and theirs no longer holds it, so Rent
    // is dropped. Had mine edited Rent, the edited line would not be in base, so it would be kept.
    for (const budget::Line& line : mine) {
        // Left as it was here and removed elsewhere: removed.
        if (holds(base, line) && !holds(theirs, line))
            continue;
        out << line;
    }
    // A line in theirs that base lacks was added elsewhere. The check against out keeps a single
    // copy when mine added the same line too.
    for (const budget::Line& line : theirs) {
        // Added elsewhere since the editor read the file.
        if (!holds(base, line) && !holds(out, line))
            out << line;
    }
    return out;
}

std::optional<QString> BudgetStore::save(const QList<budget::Line>& base, const QList<budget::Line>& lines) const
{
    // The lock lives until save returns, so the budget tool cannot change the file between this
    // read and the write.
    const DataLock lock(m_dataDir, DataLock::kSaveWait);
    if (!lock.held())
        return lock.why();
    QString refusal;
    const std::optional<QByteArray> bytes = readNow(path(), &refusal);
    if (!refusal.isEmpty())
        return refusal;
    // The refusal of the file as it is now decides, not the one load saw.
    const budget::FileRead now = budget::readBudget(bytes);
    if (!now.refusal.isEmpty())
        return now.refusal;
    const QByteArray text = budget::writeBudget(merged(base, lines, now.lines), now.extra);
    if (bytes && *bytes == text)
        return std::nullopt;
    QString error;
    if (!writeFileAtomically(path(), text, &error, 0600))
        return error;
    return std::nullopt;
}
