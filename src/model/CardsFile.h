#pragma once

#include "model/ProjectCard.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// Ledger row key -> card ids. Row keys are the engine tools' own and opaque here.
using CardTags = QMap<QString, QStringList>;

// A card in cards.json that the board cannot take for one of its own (one without a name, typed by hand): kept in the
// file exactly as it stands, in its place among the cards, and never shown, changed or dropped here.
struct UnreadCard
{
    // How many readable cards stood before it in the file.
    qsizetype position = 0;
    QJsonObject card;
    bool operator==(const UnreadCard&) const = default;
};

// The content of cards.json: the cards in board order and the rows hand-tagged into ("tags") and out of ("untags")
// cards. Known to the rest of the application as CardsStore::File.
struct CardsFile
{
    QList<ProjectCard> cards;
    CardTags tags;
    CardTags untags;
    // The top-level keys other than those three, as they stand.
    QJsonObject extra;
    // The cards the board cannot take as its own, kept as they stand.
    QList<UnreadCard> unread;
    // The ids of the cards the file gives none (made from their names as read).
    QSet<QString> idsFromNames;

    bool operator==(const CardsFile&) const = default;

    // Decodes the file: the top level must be an object, each of its three keys optional; cards without a name are
    // set aside in `unread`. Nothing, with `error` set, when anything has the wrong type.
    static std::optional<CardsFile> fromJson(const QByteArray& bytes, QString* error = nullptr);
    // The three keys, always; every card with all its keys; the cards set aside in their places; the other keys.
    QJsonObject toJson() const;
    // The cards set aside, as a person finds them in the file: "the card at place 3 (id “trip”)".
    QStringList unreadDescribed() const;
};

// The three-way merge of a save. `base` is the file as this store last read or wrote it, `disk` the file on disk
// now, `mine` the store's current values.
//
// Cards: disk order first; a card both sides hold takes the side that changed it since the base, and where both did,
// merges field by field (its steps, links, groups and lists of texts row by row), mine winning a field both changed;
// a disk card I no longer hold is dropped when the base had it (removed here) and kept otherwise (added elsewhere);
// my cards not placed that way follow in my order. Each clash (a field both changed, a card changed on one side and
// removed on the other) goes into `conflicts` as a person reads it: the card "Trip" (note, budget). Tag maps: for every row key whose ids I changed since
// the base, my additions and removals are applied to the disk's ids. The ids of cards removed here leave every list.
// Lists come out sorted; empty lists are removed.
//
// A card of the disk that the file gives no id (so its id follows its name) and that no card of the base shares an id
// with is matched by what it was, as rows without an identity are (its values, its name and its place): a card
// renamed in the file is still that card, and keeps the id it had.
//
// Cards that share an id (a hand edit can make them) are matched by their order among the cards with that id, so
// nothing is lost or doubled on their account. When both sides added different cards under one id, the disk's keeps
// its place and mine follows at the end under a free id.
//
// The other top-level keys merge key by key. The cards set aside as unreadable are the file's own: the disk's stand.
CardsFile mergeCards(const CardsFile& base, const CardsFile& disk, const CardsFile& mine,
                     QStringList* conflicts = nullptr);

// Drops every row key whose id list is empty.
// `base`, or the first of base-2, base-3, … that no card in `taken` holds.
QString freeCardId(const QString& base, const QSet<QString>& taken);

CardTags withoutEmptyLists(CardTags tags);
