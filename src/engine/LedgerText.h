#pragma once

// Small readers for the ledger files the engine tools write: UTF-8 text, its
// lines, CSV cells, and the account names a ledger file lists.

#include "platform/Files.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace engine {

// The file as UTF-8 text; absent when it is missing, no regular file, larger than `cap` bytes, unreadable or not
// valid UTF-8 (readRegularFile: never waited on).
std::optional<QString> readUtf8File(const QString& path, qint64 cap = kDataFileCap);

// The non-empty pieces of a text cut at every line-break character (LF, VT, FF,
// CR, U+0085, U+2028, U+2029, each on its own). Pieces are not trimmed.
QStringList splitLines(const QString& text);

// Plain comparison by Unicode scalar values.
bool codePointLess(const QString& a, const QString& b);

// Names without duplicates (canonically equivalent names count as one; the first
// spelling met is kept), sorted by the scalar values of their composed form.
QStringList uniqueSorted(const QStringList& names);

// The cells of one CSV line: carriage returns dropped, double quotes honoured
// anywhere in a cell ("" inside quotes is one quote), cells not trimmed.
QStringList csvCells(const QString& line);

// The names in the column headed exactly "account" of one CSV file, without
// duplicates, sorted; empty for a missing or unreadable file or no such column.
QStringList knownAccountsIn(const QString& path);

// Every account the ledger knows: the linked feed accounts' names (empty names
// dropped), the "account" columns of ledger/balances.csv and ledger/statements.csv,
// and the accounts of the summary the last render wrote (today.json), where the
// feed's accounts stand under the names they are filed by. Sorted, once each.
QStringList knownAccounts(const QString& dataDir, const QStringList& linked);

// The investment accounts of holdings.json, sorted; empty when it is missing or
// cannot be read.
QStringList holdingsAccounts(const QString& dataDir);

// The accounts a balance can be watched on: those the ledger knows and the
// investment accounts.
QStringList accountsToWatch(const QString& dataDir, const QStringList& linked);

// The accounts that have statements (ledger/statements.csv) but no balance
// (ledger/balances.csv), sorted.
QStringList accountsWithoutBalance(const QString& dataDir);

} // namespace engine
