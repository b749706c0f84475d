#include "model/JsonMerge.h"

#include <QJsonArray>
#include <QSet>
#include <QVector>

#include <algorithm>
#include <optional>

namespace {

using Path = JsonRows::Path;

// The path element under which the inside of a row is merged.
const QString rowElement = QStringLiteral("[]");

bool matches(const Path& pattern, const Path& path)
{
    if (pattern.size() != path.size())
        return false;
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (pattern[i] != QLatin1String("*") && pattern[i] != path[i])
            return false;
    }
    return true;
}

// Which row of one side is which row of the base: -1 where none.
struct Pairing
{
    QVector<int> sideOfBase;
    QVector<int> baseOfSide;

    Pairing(qsizetype bases, qsizetype rows) : sideOfBase(bases, -1), baseOfSide(rows, -1) {}
    void pair(int base, int row)
    {
        sideOfBase[base] = row;
        baseOfSide[row] = base;
    }
};

class Merger
{
public:
    Merger(const JsonRows& rules, QStringList* conflicts) : m_rules(rules), m_conflicts(conflicts) {}

    QJsonValue values(const QJsonValue& base, const QJsonValue& disk, const QJsonValue& mine, const Path& path,
                      const QString& where)
    {
        if (mine == base || disk == mine)
            return disk;
        if (disk == base)
            return mine;
        if (isRowList(path) && (base.isArray() || base.isUndefined()) && disk.isArray() && mine.isArray())
            return rows(base.toArray(), disk.toArray(), mine.toArray(), path, where);
        if (disk.isObject() && mine.isObject())
            return objects(base.toObject(), disk.toObject(), mine.toObject(), path, where);
        if (isRow(path) && base.isArray() && disk.isArray() && mine.isArray()) {
            if (const auto merged = arrayRow(base.toArray(), disk.toArray(), mine.toArray(), path, where))
                return *merged;
        }
        conflict(where);
        return mine;
    }

    QJsonObject objects(const QJsonObject& base, const QJsonObject& disk, const QJsonObject& mine, const Path& path,
                        const QString& where)
    {
        QSet<QString> keySet;
        for (const QJsonObject* side : {&base, &disk, &mine}) {
            for (auto it = side->begin(); it != side->end(); ++it)
                keySet.insert(it.key());
        }
        // In order, so the conflicts come out in the order of the file.
        QStringList keys(keySet.begin(), keySet.end());
        keys.sort();
        QJsonObject merged;
        for (const QString& key : keys) {
            const QString at = where.isEmpty() ? key : where + QLatin1Char('.') + key;
            const QJsonValue value = values(base.value(key), disk.value(key), mine.value(key), path + Path{key}, at);
            if (!value.isUndefined())
                merged.insert(key, value);
        }
        return merged;
    }

    // Which row of `side` each row of `base` is: -1 where none.
    QVector<int> sideOfBase(const QJsonArray& base, const QJsonArray& side, const Path& path) const
    {
        return pairUp(base, side, path, nullptr, nullptr).sideOfBase;
    }

private:
    // A row written as an array ([day, amount, label, and whatever follows]) merges value by value, like an object
    // key by key; nothing when the values do not line up (one side took a value out of the middle).
    std::optional<QJsonArray> arrayRow(const QJsonArray& base, const QJsonArray& disk, const QJsonArray& mine,
                                       const Path& path, const QString& where)
    {
        const qsizetype longest = std::max({base.size(), disk.size(), mine.size()});
        QList<QJsonValue> merged;
        QStringList clashes;
        {
            Merger inside(m_rules, &clashes);
            for (qsizetype i = 0; i < longest; ++i) {
                const auto at = [i](const QJsonArray& a) {
                    return i < a.size() ? a.at(i) : QJsonValue(QJsonValue::Undefined);
                };
                merged << inside.values(at(base), at(disk), at(mine), path + Path{QString::number(i)}, where);
            }
        }
        while (!merged.isEmpty() && merged.last().isUndefined())
            merged.removeLast();
        QJsonArray out;
        for (const QJsonValue& v : std::as_const(merged)) {
            if (v.isUndefined())
                return std::nullopt;
            out.append(v);
        }
        if (!clashes.isEmpty())
            conflict(where);
        return out;
    }

    static bool isRow(const Path& path) { return !path.isEmpty() && path.last() == rowElement; }

    bool isRowList(const Path& path) const
    {
        for (const Path& pattern : m_rules.lists) {
            if (matches(pattern, path))
                return true;
        }
        return false;
    }

    void conflict(const QString& where)
    {
        if (m_conflicts)
            m_conflicts->append(where);
    }

    QString identity(const Path& path, const QJsonValue& row) const
    {
        return m_rules.identity ? m_rules.identity(path, row) : QString();
    }

    // A row named in a conflict: by its name, and where rows of `base` share the name, by what tells it apart.
    QString rowWhere(const Path& path, const QString& where, const QJsonValue& row, const QJsonArray& base) const
    {
        const QString name = m_rules.name ? m_rules.name(path, row) : QString();
        QString detail;
        if (m_rules.detail && m_rules.name) {
            const auto sharing = std::count_if(
                base.begin(), base.end(), [&](const QJsonValue& other) { return m_rules.name(path, other) == name; });
            if (sharing > 1)
                detail = m_rules.detail(path, row);
        }
        return where + QLatin1Char('[') + name + (detail.isEmpty() ? QString() : rowDetailMark + detail)
               + QLatin1Char(']');
    }

    // Two texts that share a word: one may be the other edited ("Book" and "Book flat").
    static bool shareAWord(const QString& a, const QString& b)
    {
        const auto words = [](const QString& text) {
            QSet<QString> found;
            QString word;
            for (const QChar c : text + QLatin1Char(' ')) {
                if (c.isLetterOrNumber()) {
                    word += c.toLower();
                } else if (!word.isEmpty()) {
                    found.insert(word);
                    word.clear();
                }
            }
            return found;
        };
        return words(a).intersects(words(b));
    }

    // How much of one value another keeps, in halves: all of it when equal, half for two texts sharing a word.
    static int keptOf(const QJsonValue& a, const QJsonValue& b)
    {
        if (a == b)
            return 2;
        return a.isString() && b.isString() && shareAWord(a.toString(), b.toString()) ? 1 : 0;
    }

    // How much of a row another row keeps, in halves of a value: the values (of an array) or keys (of an object) the
    // two hold alike, out of all either holds. A row of one value (a text) keeps what that value keeps.
    static std::pair<int, int> kept(const QJsonValue& a, const QJsonValue& b)
    {
        if (a.isArray() && b.isArray()) {
            const QJsonArray x = a.toArray();
            const QJsonArray y = b.toArray();
            int same = 0;
            for (qsizetype k = 0; k < std::min(x.size(), y.size()); ++k)
                same += keptOf(x.at(k), y.at(k));
            return {same, 2 * int(std::max(x.size(), y.size()))};
        }
        if (a.isObject() && b.isObject()) {
            const QJsonObject x = a.toObject();
            const QJsonObject y = b.toObject();
            int same = 0;
            int all = int(x.size());
            for (auto it = y.begin(); it != y.end(); ++it) {
                if (!x.contains(it.key()))
                    ++all;
                else
                    same += keptOf(x.value(it.key()), it.value());
            }
            return {same, 2 * all};
        }
        return {keptOf(a, b), 2};
    }

    // Pairs the rows of one side with the base's: by the identity the file carries, then by this writer's own
    // identities (mine only), then rows without either by equal content, then (without own identities) by what they
    // kept of each other.
    Pairing pairUp(const QJsonArray& base, const QJsonArray& side, const Path& path, const QStringList* baseIds,
                   const QStringList* sideIds) const
    {
        Pairing p(base.size(), side.size());
        QVector<QString> baseIdentity(base.size());
        QVector<QString> sideIdentity(side.size());
        for (qsizetype i = 0; i < base.size(); ++i)
            baseIdentity[i] = identity(path, base[i]);
        for (qsizetype j = 0; j < side.size(); ++j)
            sideIdentity[j] = identity(path, side[j]);

        const auto pairWhere = [&](const std::function<bool(int, int)>& same) {
            for (int i = 0; i < base.size(); ++i) {
                if (p.sideOfBase[i] >= 0)
                    continue;
                for (int j = 0; j < side.size(); ++j) {
                    if (p.baseOfSide[j] < 0 && same(i, j)) {
                        p.pair(i, j);
                        break;
                    }
                }
            }
        };
        pairWhere([&](int i, int j) { return !baseIdentity[i].isEmpty() && baseIdentity[i] == sideIdentity[j]; });
        const bool ownIds = baseIds && sideIds && baseIds->size() == base.size() && sideIds->size() == side.size();
        if (ownIds)
            pairWhere([&](int i, int j) { return baseIds->at(i) == sideIds->at(j); });
        const auto plain = [&](int i, int j) { return baseIdentity[i].isEmpty() && sideIdentity[j].isEmpty(); };
        pairWhere([&](int i, int j) { return plain(i, j) && base[i] == side[j]; });
        if (!ownIds)
            pairByWhatTheyKept(base, side, path, plain, p);
        return p;
    }

    // The rows left unpaired, paired where one may be the other changed: the match that keeps the most of both wins.
    void pairByWhatTheyKept(const QJsonArray& base, const QJsonArray& side, const Path& path,
                            const std::function<bool(int, int)>& plain, Pairing& p) const
    {
        struct Match
        {
            int same;
            bool samePlace;
            int distance;
            int base;
            int row;
        };
        QVector<Match> matches;
        for (int i = 0; i < base.size(); ++i) {
            if (p.sideOfBase[i] >= 0)
                continue;
            for (int j = 0; j < side.size(); ++j) {
                if (p.baseOfSide[j] >= 0 || !plain(i, j))
                    continue;
                const auto [same, all] = kept(base[i], side[j]);
                const bool sameName = m_rules.name && base[i].type() == side[j].type()
                                      && !m_rules.name(path, base[i]).isEmpty()
                                      && m_rules.name(path, base[i]) == m_rules.name(path, side[j]);
                const bool samePlace = i == j;
                // At least one value kept whole; a row of one value (a step written as a text) that shares a word.
                if (same < (all == 2 ? 1 : 2) || !(2 * same >= all || sameName || samePlace))
                    continue;
                // A shared name weighs one value more than any other value kept.
                matches.append({same + (sameName ? 2 : 0), samePlace, std::abs(i - j), i, j});
            }
        }
        std::stable_sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) {
            if (a.same != b.same)
                return a.same > b.same;
            if (a.samePlace != b.samePlace)
                return a.samePlace;
            return a.distance < b.distance;
        });
        for (const Match& m : std::as_const(matches)) {
            if (p.sideOfBase[m.base] < 0 && p.baseOfSide[m.row] < 0)
                p.pair(m.base, m.row);
        }
    }

    // One side renamed a row the other changed: the two no longer agree on which row it is, so this is not a merge
    // of fields but a clash, which mine wins whole (the file's version goes to the backup).
    bool renamedOnOneSide(const Path& path, const QJsonValue& base, const QJsonValue& disk,
                          const QJsonValue& mine) const
    {
        if (!m_rules.name || !identity(path, base).isEmpty())
            return false;
        if (disk == base || mine == base || disk == mine)
            return false;
        return m_rules.name(path, disk) != m_rules.name(path, mine);
    }

    QJsonArray rows(const QJsonArray& base, const QJsonArray& disk, const QJsonArray& mine, const Path& path,
                    const QString& where)
    {
        const auto ids = [&path](const QHash<Path, QStringList>& known) -> const QStringList* {
            const auto it = known.constFind(path);
            return it == known.constEnd() ? nullptr : &it.value();
        };
        const QStringList* baseIds = ids(m_rules.baseIds);
        const QStringList* mineIds = ids(m_rules.mineIds);
        const Pairing onDisk = pairUp(base, disk, path, nullptr, nullptr);
        const Pairing here = pairUp(base, mine, path, baseIds, mineIds);
        const Path inside = path + Path{rowElement};

        // What becomes of the base's row i.
        const auto resolve = [&](int i) -> std::optional<QJsonValue> {
            const QJsonValue& b = base[i];
            const int d = onDisk.sideOfBase[i];
            const int m = here.sideOfBase[i];
            if (d >= 0 && m >= 0) {
                if (renamedOnOneSide(path, b, disk[d], mine[m])) {
                    conflict(rowWhere(path, where, b, base));
                    return mine[m];
                }
                return values(b, disk[d], mine[m], inside, rowWhere(path, where, b, base));
            }
            if (m >= 0) {
                // Gone from the file: it goes, unless it was changed here.
                if (mine[m] == b)
                    return std::nullopt;
                conflict(rowWhere(path, where, b, base));
                return mine[m];
            }
            if (d >= 0 && disk[d] != b)
                conflict(rowWhere(path, where, b, base)); // changed in the file, removed here
            return std::nullopt;
        };

        QJsonArray merged;
        QVector<bool> placed(mine.size(), false);
        for (int j = 0; j < disk.size(); ++j) {
            if (const int i = onDisk.baseOfSide[j]; i >= 0) {
                if (const auto value = resolve(i))
                    merged.append(*value);
                continue;
            }
            // Added in the file; maybe the same row was added here too.
            const QString id = identity(path, disk[j]);
            QJsonValue row = disk[j];
            for (int k = 0; k < mine.size(); ++k) {
                if (placed[k] || here.baseOfSide[k] >= 0)
                    continue;
                const bool same = id.isEmpty() ? mine[k] == disk[j] : identity(path, mine[k]) == id;
                if (!same)
                    continue;
                placed[k] = true;
                if (mine[k] != disk[j]) {
                    conflict(rowWhere(path, where, mine[k], base));
                    row = mine[k];
                }
                break;
            }
            merged.append(row);
        }
        for (int k = 0; k < mine.size(); ++k) {
            const int i = here.baseOfSide[k];
            if (i >= 0 && onDisk.sideOfBase[i] < 0) {
                if (const auto value = resolve(i))
                    merged.append(*value);
            } else if (i < 0 && !placed[k]) {
                merged.append(mine[k]);
            }
        }
        return merged;
    }

    const JsonRows& m_rules;
    QStringList* m_conflicts;
};

} // namespace

QJsonObject mergeJson(const QJsonObject& base, const QJsonObject& disk, const QJsonObject& mine, QStringList* conflicts,
                      const JsonRows& rows)
{
    return Merger(rows, conflicts).objects(base, disk, mine, Path(), QString());
}

QVector<int> matchRows(const QJsonArray& base, const QJsonArray& side, const JsonRows& rows, const JsonRows::Path& list)
{
    return Merger(rows, nullptr).sideOfBase(base, side, list);
}

QString clashNote(const QString& fileName, const QStringList& what, const QString& backup, bool backedUp,
                  const QString& backupProblem)
{
    return QStringLiteral("%1 was changed elsewhere too; where both changed the same thing, the change made here was "
                          "kept: %2. %3")
        .arg(fileName, what.join(QStringLiteral(", ")),
             backedUp ? QStringLiteral("The file's version is in %1.").arg(backup)
                      : QStringLiteral("The file's version could not be kept in %1 (%2).").arg(backup, backupProblem));
}
