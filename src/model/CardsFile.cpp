#include "model/CardsFile.h"

#include "model/JsonFields.h"
#include "model/JsonMerge.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>
#include <limits>

using namespace jsonfields;

namespace {

bool readTags(const QJsonValue& v, const QString& where, CardTags& out, Errors& errors)
{
    if (!v.isObject()) {
        errors.fail(where, QStringLiteral("should be an object"));
        return false;
    }
    const QJsonObject o = v.toObject();
    CardTags tags;
    for (auto it = o.begin(); it != o.end(); ++it) {
        QStringList ids;
        if (!textList(it.value(), at(where, it.key()), ids, errors))
            return false;
        tags.insert(it.key(), ids);
    }
    out = tags;
    return true;
}

QJsonObject tagsJson(const CardTags& tags)
{
    QJsonObject o;
    for (auto it = tags.begin(); it != tags.end(); ++it)
        o.insert(it.key(), textArray(it.value()));
    return o;
}

// A card's place among the cards sharing its id: (id, 0) for the first, (id, 1) for the second, ...
using Slot = std::pair<QString, int>;

QList<Slot> slotsOf(const QList<ProjectCard>& cards)
{
    QHash<QString, int> seen;
    QList<Slot> result;
    result.reserve(cards.size());
    for (const ProjectCard& c : cards)
        result.append({c.id, seen[c.id]++});
    return result;
}

QStringList sortedUnique(const QSet<QString>& ids)
{
    QStringList list(ids.begin(), ids.end());
    std::sort(list.begin(), list.end());
    return list;
}

QSet<QString> setOf(const QStringList& list)
{
    return QSet<QString>(list.begin(), list.end());
}

CardTags mergeMap(const CardTags& base, const CardTags& disk, const CardTags& mine)
{
    CardTags result = disk;
    QSet<QString> keys;
    for (auto it = mine.begin(); it != mine.end(); ++it)
        keys.insert(it.key());
    for (auto it = base.begin(); it != base.end(); ++it)
        keys.insert(it.key());
    for (const QString& key : keys) {
        const QSet<QString> b = setOf(base.value(key));
        const QSet<QString> m = setOf(mine.value(key));
        if (b == m)
            continue;
        QSet<QString> ids = setOf(disk.value(key));
        ids.unite(m - b);
        ids.subtract(b - m);
        if (ids.isEmpty())
            result.remove(key);
        else
            result.insert(key, sortedUnique(ids));
    }
    return result;
}

void strip(CardTags& tags, const QSet<QString>& removed)
{
    for (auto it = tags.begin(); it != tags.end();) {
        it->removeIf([&](const QString& id) { return removed.contains(id); });
        if (it->isEmpty())
            it = tags.erase(it);
        else
            ++it;
    }
}

QStringList stepIds(const QList<ProjectCard::PlanItem>& steps)
{
    QStringList ids;
    ids.reserve(steps.size());
    for (const ProjectCard::PlanItem& step : steps)
        ids << step.id;
    return ids;
}

// How the lists inside a card merge: steps by the id the file gives them, the plain lists of texts (match words,
// categories, accounts) by the texts themselves, and groups, links and the steps the file gives no id by what they
// were (a group renamed is still that group). The steps' ids as this store holds them (also of the steps the file
// gives none) tell which of mine is which of the base's.
JsonRows cardRows(const ProjectCard& base, const ProjectCard& mine)
{
    JsonRows r;
    for (const char* list : {"match", "categories", "accounts", "groups", "todo", "done", "links"})
        r.lists << JsonRows::Path{QString::fromLatin1(list)};
    r.identity = [](const JsonRows::Path& list, const QJsonValue& row) -> QString {
        const QString& key = list.first();
        if (key == QLatin1String("todo") || key == QLatin1String("done"))
            return row.toObject().value(u"id").toString();
        return QString();
    };
    r.name = [](const JsonRows::Path& list, const QJsonValue& row) -> QString {
        if (row.isString())
            return row.toString();
        const QJsonObject o = row.toObject();
        const QString& key = list.first();
        if (key == QLatin1String("groups"))
            return o.value(u"label").toString();
        if (key == QLatin1String("links"))
            return o.value(u"title").toString();
        return o.value(u"text").toString();
    };
    r.baseIds = {{{QStringLiteral("todo")}, stepIds(base.todo)}, {{QStringLiteral("done")}, stepIds(base.done)}};
    r.mineIds = {{{QStringLiteral("todo")}, stepIds(mine.todo)}, {{QStringLiteral("done")}, stepIds(mine.done)}};
    return r;
}

// Two versions of a card that cards.json would hold alike. The ids of steps the file gives none are this store's
// own, and may differ between two versions of one step.
bool sameInFile(const ProjectCard& a, const ProjectCard& b)
{
    return a == b || a.toJson() == b.toJson();
}

// One card both writers hold, changed on both sides since the base: merged field by field (and inside its lists row
// by row), mine winning where both changed one field. The fields that clashed go into `clashed`.
ProjectCard mergeCard(const ProjectCard& base, const ProjectCard& disk, const ProjectCard& mine, QStringList* clashed)
{
    if (mine == base || sameInFile(disk, mine))
        return disk;
    if (sameInFile(disk, base))
        return mine;
    if (sameInFile(mine, base))
        return disk;
    QJsonObject b = base.toJson();
    QJsonObject d = disk.toJson();
    QJsonObject m = mine.toJson();
    // Each writer stamps its own edit: the later stamp stands, and is no clash.
    const QString stamp = QStringLiteral("updated");
    if (d.value(stamp) != b.value(stamp) && m.value(stamp) != b.value(stamp)) {
        const QString later = std::max(d.value(stamp).toString(), m.value(stamp).toString());
        d.insert(stamp, later);
        m.insert(stamp, later);
    }
    QStringList where;
    const QJsonObject merged = mergeJson(b, d, m, &where, cardRows(base, mine));
    const auto card = ProjectCard::fromJson(merged, QString(), nullptr);
    if (!card)
        return mine; // cannot happen for three cards this program wrote; mine is what this writer holds
    for (const QString& w : std::as_const(where)) {
        const QString field = w.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('['), 0, 0);
        if (clashed && !clashed->contains(field))
            clashed->append(field);
    }
    return *card;
}

QString clashOf(const ProjectCard& card, const QStringList& fields = {})
{
    const QString name = QStringLiteral("the card “%1”").arg(card.name);
    return fields.isEmpty() ? name : name + QStringLiteral(" (") + fields.join(QStringLiteral(", ")) + QLatin1Char(')');
}

} // namespace

std::optional<CardsFile> CardsFile::fromJson(const QByteArray& bytes, QString* error)
{
    const auto top = parseObject(bytes, error);
    if (!top)
        return std::nullopt;
    const QJsonObject o = *top;
    Errors errors;
    CardsFile file;

    const QJsonValue cards = o.value(u"cards");
    if (!absent(cards)) {
        if (!cards.isArray()) {
            errors.fail(QStringLiteral("cards"), QStringLiteral("should be a list"));
        } else {
            const QJsonArray array = cards.toArray();
            for (qsizetype i = 0; i < array.size() && errors.ok(); ++i) {
                QString cardError;
                const auto card = ProjectCard::fromJson(array.at(i), at(QStringLiteral("cards"), i), &cardError);
                if (!card)
                    errors.fail(QString(), cardError);
                else if (card->name.isEmpty())
                    file.unread.append({file.cards.size(), array.at(i).toObject()});
                else
                    file.cards.append(*card);
                if (card && !card->name.isEmpty() && absent(array.at(i).toObject().value(u"id")))
                    file.idsFromNames.insert(card->id);
            }
        }
    }
    if (const QJsonValue v = o.value(u"tags"); errors.ok() && !absent(v))
        readTags(v, QStringLiteral("tags"), file.tags, errors);
    if (const QJsonValue v = o.value(u"untags"); errors.ok() && !absent(v))
        readTags(v, QStringLiteral("untags"), file.untags, errors);
    file.extra = unknownKeys(o, {"cards", "tags", "untags"});

    if (!errors.ok()) {
        if (error)
            *error = errors.message();
        return std::nullopt;
    }
    return file;
}

QJsonObject CardsFile::toJson() const
{
    QJsonArray cardsJson;
    qsizetype next = 0;
    const auto unreadUpTo = [&](qsizetype position) {
        for (; next < unread.size() && unread[next].position <= position; ++next)
            cardsJson.append(unread[next].card);
    };
    for (qsizetype i = 0; i < cards.size(); ++i) {
        unreadUpTo(i);
        cardsJson.append(cards[i].toJson());
    }
    unreadUpTo(std::numeric_limits<qsizetype>::max());
    return withUnknown(
        QJsonObject{
            {QStringLiteral("cards"), cardsJson},
            {QStringLiteral("tags"), tagsJson(tags)},
            {QStringLiteral("untags"), tagsJson(untags)},
        },
        extra);
}

QStringList CardsFile::unreadDescribed() const
{
    QStringList out;
    for (qsizetype k = 0; k < unread.size(); ++k) {
        // Its place in the file's list counts the cards set aside before it too.
        const QString place = QStringLiteral("the card at place %1").arg(unread[k].position + k + 1);
        const QJsonValue id = unread[k].card.value(u"id");
        out << (id.isString() && !id.toString().isEmpty() ? place + QStringLiteral(" (id “%1”)").arg(id.toString())
                                                          : place);
    }
    return out;
}

CardTags withoutEmptyLists(CardTags tags)
{
    for (auto it = tags.begin(); it != tags.end();) {
        if (it->isEmpty())
            it = tags.erase(it);
        else
            ++it;
    }
    return tags;
}

QString freeCardId(const QString& base, const QSet<QString>& taken)
{
    QString id = base;
    for (int n = 2; taken.contains(id); ++n)
        id = base + QLatin1Char('-') + QString::number(n);
    return id;
}

namespace {

// A card as far as it tells itself apart: the keys it holds other than its id and other than a new card's defaults.
QJsonObject likeness(const ProjectCard& card)
{
    static const QJsonObject blank = ProjectCard().toJson();
    QJsonObject o = card.toJson();
    o.remove(QStringLiteral("id"));
    for (auto it = blank.begin(); it != blank.end(); ++it) {
        if (o.value(it.key()) == it.value())
            o.remove(it.key());
    }
    return o;
}

// The disk with each card the file gives no id, and that is a card of the base renamed or changed otherwise, under
// the id the base knows it by.
CardsFile withBaseIds(const CardsFile& base, CardsFile disk)
{
    if (disk.idsFromNames.isEmpty())
        return disk;
    QSet<QString> diskIds;
    for (const ProjectCard& c : std::as_const(disk.cards))
        diskIds.insert(c.id);
    QSet<QString> baseIds;
    QList<qsizetype> baseRows;
    QJsonArray was;
    for (qsizetype i = 0; i < base.cards.size(); ++i) {
        baseIds.insert(base.cards[i].id);
        if (!diskIds.contains(base.cards[i].id)) {
            baseRows << i;
            was.append(likeness(base.cards[i]));
        }
    }
    QList<qsizetype> diskRows;
    QJsonArray now;
    for (qsizetype j = 0; j < disk.cards.size(); ++j) {
        if (disk.idsFromNames.contains(disk.cards[j].id) && !baseIds.contains(disk.cards[j].id)) {
            diskRows << j;
            now.append(likeness(disk.cards[j]));
        }
    }
    if (was.isEmpty() || now.isEmpty())
        return disk;
    JsonRows rows;
    rows.name = [](const JsonRows::Path&, const QJsonValue& card) { return card.toObject().value(u"name").toString(); };
    const QVector<int> pairs = matchRows(was, now, rows);
    for (qsizetype k = 0; k < pairs.size(); ++k) {
        if (pairs[k] < 0)
            continue;
        ProjectCard& card = disk.cards[diskRows[pairs[k]]];
        disk.idsFromNames.remove(card.id);
        card.id = base.cards[baseRows[k]].id;
    }
    return disk;
}

} // namespace

CardsFile mergeCards(const CardsFile& base, const CardsFile& diskAsRead, const CardsFile& mine, QStringList* conflicts)
{
    const auto clash = [conflicts](const QString& what) {
        if (conflicts)
            conflicts->append(what);
    };
    const CardsFile disk = withBaseIds(base, diskAsRead);
    QHash<Slot, const ProjectCard*> baseBySlot;
    const QList<Slot> baseSlots = slotsOf(base.cards);
    for (qsizetype i = 0; i < base.cards.size(); ++i)
        baseBySlot.insert(baseSlots[i], &base.cards[i]);

    QHash<Slot, const ProjectCard*> mineBySlot;
    const QList<Slot> mineSlots = slotsOf(mine.cards);
    for (qsizetype i = 0; i < mine.cards.size(); ++i)
        mineBySlot.insert(mineSlots[i], &mine.cards[i]);

    CardsFile result;
    QSet<Slot> placed;
    QList<ProjectCard> addedOnBothSides;
    const QList<Slot> diskSlots = slotsOf(disk.cards);
    for (qsizetype i = 0; i < disk.cards.size(); ++i) {
        const Slot& slot = diskSlots[i];
        const ProjectCard& theirs = disk.cards[i];
        if (const ProjectCard* ours = mineBySlot.value(slot)) {
            const ProjectCard* was = baseBySlot.value(slot);
            if (!was && !sameInFile(*ours, theirs)) {
                // Two writers each added a card under one id: neither may be lost.
                result.cards.append(theirs);
                addedOnBothSides.append(*ours);
                placed.insert(slot);
                continue;
            }
            // Changed on one side: that side's version. Changed on both: merged field by field.
            QStringList fields;
            result.cards.append(mergeCard(was ? *was : theirs, theirs, *ours, &fields));
            if (!fields.isEmpty())
                clash(clashOf(was ? *was : theirs, fields));
            placed.insert(slot);
        } else if (const ProjectCard* was = baseBySlot.value(slot)) {
            // Removed here: dropped, also when the other writer changed it meanwhile.
            if (!sameInFile(*was, theirs))
                clash(clashOf(*was));
        } else {
            // Added by another writer.
            result.cards.append(theirs);
            placed.insert(slot);
        }
    }
    for (qsizetype i = 0; i < mine.cards.size(); ++i) {
        if (placed.contains(mineSlots[i]))
            continue;
        // Made here, or removed by the other writer and still held here: written back.
        const ProjectCard* was = baseBySlot.value(mineSlots[i]);
        if (was && !sameInFile(*was, mine.cards[i]))
            clash(clashOf(*was));
        result.cards.append(mine.cards[i]);
    }
    if (!addedOnBothSides.isEmpty()) {
        QSet<QString> taken;
        for (const ProjectCard& c : result.cards)
            taken.insert(c.id);
        for (const ProjectCard& c : mine.cards)
            taken.insert(c.id);
        for (ProjectCard card : addedOnBothSides) {
            card.id = freeCardId(card.id, taken);
            taken.insert(card.id);
            result.cards.append(card);
        }
    }

    // The cards set aside are never changed here: the file's stand. The other top-level keys merge like any object.
    result.unread = disk.unread;
    result.extra = mergeJson(base.extra, disk.extra, mine.extra);
    result.tags = mergeMap(base.tags, disk.tags, mine.tags);
    result.untags = mergeMap(base.untags, disk.untags, mine.untags);

    QSet<QString> mineIds;
    for (const ProjectCard& c : mine.cards)
        mineIds.insert(c.id);
    QSet<QString> removedHere;
    for (const ProjectCard& c : base.cards) {
        if (!mineIds.contains(c.id))
            removedHere.insert(c.id);
    }
    if (!removedHere.isEmpty()) {
        strip(result.tags, removedHere);
        strip(result.untags, removedHere);
    }
    return result;
}
