#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>
#include <QVector>

#include <functional>

// How a merge reads the lists of one kind of file. A list not named here is a single value: when both sides
// changed it, mine wins whole.
struct JsonRows
{
    // The path of a list from the top ("monthly", or "scenarios", "*", "events" where "*" stands for any key).
    using Path = QStringList;

    // Lists merged row by row.
    QList<Path> lists;
    // The identity a row carries in the file itself (a step's "id"); empty where rows carry none. Rows with an
    // identity are the same row on every side exactly when their identities agree.
    std::function<QString(const Path& list, const QJsonValue& row)> identity;
    // What a person calls a row (a bill's label, a credit card's name): names the row in the conflicts, and counts
    // for a match. Rows without an identity are matched by what they were: equal rows first, then each row with the
    // row of the other side that keeps the most of its values (a name shared counting, the place breaking ties), so
    // a row renamed and changed otherwise is still that row, and two rows of one name are told apart by the rest.
    std::function<QString(const Path& list, const QJsonValue& row)> name;
    // Tells rows that share a name apart in the conflicts (a bill's day); empty where nothing does.
    std::function<QString(const Path& list, const QJsonValue& row)> detail;
    // Identities known only to this writer (the editors' row ids, never written), one per row in order, for the
    // base and for mine; keyed by the list's actual path ("scenarios", "A", "events"). A row of mine whose identity
    // is one of the base's is that row, changed or not.
    QHash<Path, QStringList> baseIds;
    QHash<Path, QStringList> mineIds;
};

// The three-way merge of a JSON file that has other writers (hand edits, an assistant, the tools): `base` is the file
// as this writer last read or wrote it, `disk` the file as it is now, `mine` this writer's values.
//
// A key that only one side changed since the base takes that side's value, its removal included; objects merge key by
// key. A list named in `rows` merges row by row: a row added on either side is kept (once, when both added the same),
// a row removed on one side and untouched on the other goes, a row changed on one side only takes that change, and a
// row changed on both (or changed on one side and removed on the other) is a conflict that mine wins. Rows that are
// objects merge key by key again, and rows that are arrays value by value (the values a record does not model
// included), so a conflict there is one key or value of one row, which mine wins. A row renamed on one side and
// changed on the other is one row, and a conflict that mine wins whole: the two sides no longer name it alike. Rows
// come out in the disk's order, rows kept only here after them in my order.
//
// A row without an identity is matched by all it was: its values and its place. A row that keeps at least half of
// its values, its name, or its place together with one value, may be the base's row changed; among such matches the
// one keeping the most values wins, then the one in the same place, then the nearer. A text that shares a word with
// the other's counts half a value kept, so a row of one text ("Book" and "Book flat") may be the other edited.
//
// Anything else both sides changed to different values (a text, a number, a list not named) takes mine. Each conflict
// goes into `conflicts` as its path, rows named in brackets: "title", "monthly[Yoga]", "cards[Visa].min_payment"; where
// rows of the base share the name, `detail` follows it after rowDetailMark: "monthly[Loan\x1fday 1]".
QJsonObject mergeJson(const QJsonObject& base, const QJsonObject& disk, const QJsonObject& mine,
                      QStringList* conflicts = nullptr, const JsonRows& rows = {});

// The rows of `side` (one writer's list as it is now) that are the rows of `base` (the list as it was), as the merge
// pairs them: for each row of `base`, its place in `side`, or -1 where none is that row.
QVector<int> matchRows(const QJsonArray& base, const QJsonArray& side, const JsonRows& rows,
                       const JsonRows::Path& list = {});

// Separates a row's name from what tells it apart from rows of the same name, in a conflict's path.
inline constexpr QChar rowDetailMark = QChar(0x1f);

// What a save that kept its own version of things both writers changed tells the person: `what` (as a person reads
// it: "the bill “Yoga”"), and where the file's version went: `backup`, or why it could not be kept there.
QString clashNote(const QString& fileName, const QStringList& what, const QString& backup, bool backedUp,
                  const QString& backupProblem);
