#pragma once

// The budget as the editor holds it: lines of income, spending and saving, split spending lines with their parts,
// and every operation on them that needs no window. budget.json is read tolerantly and written whole; keys the
// editor does not model ride along in `extra`.

#include "engine/CategoryRecords.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace budget {

enum class Kind
{
    Spend,
    Saving,
    Income
};
enum class Period
{
    Month,
    Year,
    Week
};

QString kindRaw(Kind kind); // "spend", "saving", "income"
std::optional<Kind> kindFromRaw(const QString& raw);
QString kindTitle(Kind kind);       // "Spending", "Saving", "Income"
QString periodText(Period period);  // "a month", "a year", "a week"
double periodFactor(Period period); // 1, 12, 12/52
inline const QList<Kind> allKinds = {Kind::Spend, Kind::Saving, Kind::Income};
inline const QList<Period> allPeriods = {Period::Month, Period::Year, Period::Week};

struct Part
{
    QUuid id = QUuid::createUuid();
    QString name;
    double monthly = 0;
    QStringList categories;
    Period period = Period::Month;
    bool operator==(const Part&) const = default;
};

struct Line
{
    QUuid id = QUuid::createUuid();
    QString name;
    double monthly = 0;
    QStringList categories;
    Kind kind = Kind::Spend;
    Period period = Period::Month;
    QList<Part> parts;
    bool operator==(const Line&) const = default;

    bool isSplit() const { return kind == Kind::Spend && !parts.isEmpty(); }
    double total() const;              // a split line's parts added up, else its own amount
    QStringList allCategories() const; // a split line's parts' categories, else its own
};

// To 2 decimals, halves away from zero, as the tools round (Texts::roundedAmount).
double round2(double value);
// The amount shown in a period, and the monthly amount a typed value in that period keeps.
double shownAmount(double monthly, Period period);
double monthlyFromTyped(double typed, Period period);

// What reading budget.json gave.
struct FileRead
{
    QList<Line> lines;
    QJsonObject extra; // the top level without "lines" and "income"
    // Set when saving would lose something the editor could not read: the file exists but is not a readable JSON
    // object, or it holds lines or parts the editor cannot read. Saving is refused while it is set.
    QString refusal;
};

// `bytes` is nothing when the file does not exist.
FileRead readBudget(const std::optional<QByteArray>& bytes);
// The file's bytes for these lines: pretty-printed, keys sorted.
QByteArray writeBudget(const QList<Line>& lines, const QJsonObject& extra);

// The first reason the lines cannot be saved, or nothing.
std::optional<QString> problem(const QList<Line>& lines);
double totalOf(const QList<Line>& lines, Kind kind);

// Starting points. Each returns the message for the message line.
std::optional<QString> fillFromSpending(QList<Line>& lines, const std::optional<engine::Spending>& spending);
QString addTypical(QList<Line>& lines, QStringList& choices);

// Rows.
std::optional<QString> split(QList<Line>& lines, const QUuid& id, const std::optional<engine::Spending>& spending);
void join(QList<Line>& lines, const QUuid& id);
// Sets a line's kind; true when it changed (the caller then asks for a forced guess unless it became saving).
bool setKind(QList<Line>& lines, const QUuid& id, Kind kind);
void removeLine(QList<Line>& lines, const QUuid& id);
void removePart(QList<Line>& lines, const QUuid& id);
void addPart(QList<Line>& lines, const QUuid& lineId);

// The category menu: a category is counted by one line or part at most.
void toggle(QList<Line>& lines, const QString& category, const QUuid& owner);
std::optional<QString> whereIs(const QList<Line>& lines, const QString& category, const QUuid& owner);
QString menuTitle(const QStringList& current);
// The entry text of `category` in the menu of `owner` (without the check mark of a counted one).
QString menuEntry(const QList<Line>& lines, const QString& category, const QUuid& owner, bool* checked);

// Guesses.
QStringList takenForLine(const QList<Line>& lines, const QUuid& lineId);
QStringList takenForPart(const QList<Line>& lines, const QUuid& partId);
bool isGenericPartWord(const QString& lowerWord);
// A part's query: the line's name before a generic part word; nothing when the part's trimmed name is empty.
std::optional<QString> partQuery(const Line& line, const Part& part);
// Applies a line's guess reply; false when it was dropped (the line is gone, renamed or given categories).
bool applyLineGuess(QList<Line>& lines, QStringList& choices, const QUuid& id, const QString& askedName, bool keepKind,
                    const QStringList& taken, const std::optional<engine::BudgetGuess>& reply);
bool applyPartGuess(QList<Line>& lines, QStringList& choices, const QUuid& id, const QString& word,
                    const std::optional<engine::BudgetGuess>& reply);

Line* findLine(QList<Line>& lines, const QUuid& id);
// The first line holding a part with this id, and the part.
std::pair<Line*, Part*> findPart(QList<Line>& lines, const QUuid& id);

} // namespace budget
