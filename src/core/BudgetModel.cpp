/*
 * Holds the budget's line model and the operations on it. These read and write budget.json, check
 * a set of lines, seed lines from observed spending or a typical list, split lines into parts and
 * join them back, move categories between owners, and apply category guesses. Amounts are stored
 * per month; periodFactor converts them to a shown period and back. readBudget keeps unknown
 * top-level keys in extra so that writeBudget can put them back. It sets refusal when part of the
 * file cannot be read. split, join, setKind and addPart change nothing when the given id is not
 * found.
 */
#include "core/BudgetModel.h"

#include "engine/Amounts.h"
#include "platform/Json.h"
#include "platform/Texts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QMap>
#include <QSet>

#include <cmath>

namespace budget {

// Spend is handled after the switch, so any Kind value outside the two named cases is written as
// "spend".
QString kindRaw(Kind kind)
{
    switch (kind) {
    case Kind::Saving:
        return QStringLiteral("saving");
    case Kind::Income:
        return QStringLiteral("income");
    case Kind::Spend:
        break;
    }
    return QStringLiteral("spend");
}

// Inverse of kindRaw, found by trying each kind in turn. An unknown or empty string gives nullopt,
// so callers can pick their own fallback.
std::optional<Kind> kindFromRaw(const QString& raw)
{
    for (Kind k : allKinds)
        if (kindRaw(k) == raw)
            return k;
    return std::nullopt;
}

QString kindTitle(Kind kind)
{
    switch (kind) {
    case Kind::Saving:
        return QStringLiteral("Saving");
    case Kind::Income:
        return QStringLiteral("Income");
    case Kind::Spend:
        break;
    }
    return QStringLiteral("Spending");
}

QString periodText(Period period)
{
    switch (period) {
    case Period::Year:
        return QStringLiteral("a year");
    case Period::Week:
        return QStringLiteral("a week");
    case Period::Month:
        break;
    }
    return QStringLiteral("a month");
}

// Turns a monthly amount into the period's amount. A year is 12 months and a week is 12/52 of a
// month, so 100 a month shows as about 23.08 a week.
double periodFactor(Period period)
{
    switch (period) {
    case Period::Year:
        return 12.0;
    case Period::Week:
        return 12.0 / 52.0;
    case Period::Month:
        break;
    }
    return 1.0;
}

// A split line's amount is the sum of its parts; its own monthly field is not read then.
double Line::total() const
{
    if (!isSplit())
        return monthly;
    double sum = 0;
    for (const Part& p : parts)
        sum += p.monthly;
    return sum;
}

// A split line keeps its categories on its parts, so they are gathered here in part order,
// duplicates kept.
QStringList Line::allCategories() const
{
    if (!isSplit())
        return categories;
    QStringList out;
    for (const Part& p : parts)
        out += p.categories;
    return out;
}

double round2(double value)
{
    return Texts::roundedAmount(value);
}

// monthlyFromTyped is the reverse: 1200 typed for a year gives 100 a month, and that result is not
// rounded.
double shownAmount(double monthly, Period period)
{
    return round2(monthly * periodFactor(period));
}

double monthlyFromTyped(double typed, Period period)
{
    return typed / periodFactor(period);
}

// ---------------------------------------------------------------------------------------------------------------
// The file

static const QString kUnreadableLines = QStringLiteral(
    "budget.json holds lines the editor cannot read — fix the file in a text editor, then open the budget again. "
    "Nothing is saved until then (it would drop those lines).");

// True only for an array whose every element is an object; an empty array passes.
static bool arrayOfObjects(const QJsonValue& v)
{
    if (!v.isArray())
        return false;
    for (const QJsonValue& e : v.toArray())
        if (!e.isObject())
            return false;
    return true;
}

FileRead readBudget(const std::optional<QByteArray>& bytes)
{
    FileRead out;
    // No bytes gives a default FileRead with no lines and no refusal.
    if (!bytes)
        return out;
    QByteArray data = *bytes;
    // A UTF-8 byte order mark is stripped so the parser sees the object first.
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    QString error;
    const auto top = Json::parse(data, &error);
    // A parse error or a top level that is not an object yields only a refusal and no lines.
    if (!top || !top->isObject()) {
        const QString why = top ? QStringLiteral("it is not a JSON object") : error;
        out.refusal = QStringLiteral("budget.json could not be read (") + why
                      + QStringLiteral(") — fix it in a text editor, then open the budget again. Nothing is saved "
                                       "until then (it would replace your budget with blanks).");
        return out;
    }
    const QJsonObject obj = top->toObject();
    // A number under the top-level "income" key becomes an Income line further down, but only when
    // no line already has kind Income.
    const double legacy =
        obj.value(QStringLiteral("income")).isDouble() ? obj.value(QStringLiteral("income")).toDouble() : 0;
    bool unreadable = false;

    const QJsonValue entries = obj.value(QStringLiteral("lines"));
    // A "lines" value that is present but not an array of objects marks the file unreadable; a
    // missing key just means there are no lines.
    if (!entries.isUndefined() && !arrayOfObjects(entries))
        unreadable = true;
    QList<Line> lines;
    if (arrayOfObjects(entries)) {
        for (const QJsonValue& ev : entries.toArray()) {
            const QJsonObject e = ev.toObject();
            const QJsonValue name = e.value(QStringLiteral("name"));
            // An entry without a non-empty string name is skipped and marks the file unreadable,
            // so the refusal keeps it from being dropped silently on save.
            if (!name.isString() || name.toString().isEmpty()) {
                unreadable = true;
                continue;
            }
            Line line;
            line.name = name.toString();
            const auto kind = kindFromRaw(e.value(QStringLiteral("kind")).toString());
            // A missing or unknown kind falls back to the "saving": true flag, and otherwise to
            // Spend.
            line.kind =
                kind ? *kind : (e.value(QStringLiteral("saving")) == QJsonValue(true) ? Kind::Saving : Kind::Spend);
            line.monthly =
                e.value(QStringLiteral("monthly")).isDouble() ? e.value(QStringLiteral("monthly")).toDouble() : 0;
            const QJsonValue cats = e.value(QStringLiteral("categories"));
            // toTextList runs twice: once to flag a present but invalid value, and once to take
            // the list, which is empty when the value is absent or invalid.
            if (!cats.isUndefined() && !Json::toTextList(cats))
                unreadable = true;
            line.categories = Json::toTextList(cats).value_or(QStringList());
            // Parts are read only for Spend lines; parts found on other kinds are ignored.
            if (line.kind == Kind::Spend) {
                const QJsonValue parts = e.value(QStringLiteral("parts"));
                if (!parts.isUndefined() && !arrayOfObjects(parts))
                    unreadable = true;
                if (arrayOfObjects(parts)) {
                    for (const QJsonValue& pv : parts.toArray()) {
                        const QJsonObject p = pv.toObject();
                        const QJsonValue pn = p.value(QStringLiteral("name"));
                        if (!pn.isString() || pn.toString().isEmpty()) {
                            unreadable = true;
                            continue;
                        }
                        Part part;
                        part.name = pn.toString();
                        part.monthly = p.value(QStringLiteral("monthly")).isDouble()
                                           ? p.value(QStringLiteral("monthly")).toDouble()
                                           : 0;
                        const QJsonValue pc = p.value(QStringLiteral("categories"));
                        if (!pc.isUndefined() && !Json::toTextList(pc))
                            unreadable = true;
                        part.categories = Json::toTextList(pc).value_or(QStringList());
                        line.parts << part;
                    }
                }
                // Each line-level category that no part claims becomes an extra part of its own,
                // named after it. For example, categories {Gas, Auto} with one part holding {Gas}
                // add a part "Auto". The line's own list is then emptied, so the categories live
                // only on the parts.
                if (!line.parts.isEmpty()) {
                    QSet<QString> counted;
                    for (const Part& p : line.parts)
                        for (const QString& c : p.categories)
                            counted.insert(c);
                    for (const QString& c : line.categories) {
                        if (counted.contains(c))
                            continue;
                        Part extra;
                        extra.name = c;
                        extra.categories = {c};
                        line.parts << extra;
                        counted.insert(c);
                    }
                    line.categories.clear();
                }
            }
            lines << line;
        }
    }
    if (legacy > 0 && std::none_of(lines.begin(), lines.end(), [](const Line& l) { return l.kind == Kind::Income; })) {
        Line income;
        income.name = QStringLiteral("Income");
        income.monthly = legacy;
        income.categories = {QStringLiteral("Income")};
        income.kind = Kind::Income;
        lines.prepend(income);
    }
    out.lines = lines;
    // Every other top-level key is kept in extra; lines and income are rebuilt when written.
    out.extra = obj;
    out.extra.remove(QStringLiteral("lines"));
    out.extra.remove(QStringLiteral("income"));
    // The lines that could be read are still returned alongside the refusal.
    if (unreadable)
        out.refusal = kUnreadableLines;
    return out;
}

QByteArray writeBudget(const QList<Line>& lines, const QJsonObject& extra)
{
    QJsonObject top = extra;
    // The top-level income is recomputed on each write from the Income lines, rounded.
    top.insert(QStringLiteral("income"), round2(totalOf(lines, Kind::Income)));
    QJsonArray written;
    for (const Line& line : lines) {
        // Lines whose name is empty after trimming horizontal space are not written at all.
        const QString name = Texts::trimHorizontalSpace(line.name);
        if (name.isEmpty())
            continue;
        QJsonArray partObjects;
        QList<double> partAmounts;
        QStringList partCategories;
        if (line.kind == Kind::Spend) {
            for (const Part& p : line.parts) {
                const QString pn = Texts::trimHorizontalSpace(p.name);
                if (pn.isEmpty())
                    continue;
                // A part without categories is written with its own name as its only category.
                const QStringList cats = p.categories.isEmpty() ? QStringList{pn} : p.categories;
                partObjects.append(QJsonObject{
                    {"name", pn}, {"monthly", round2(p.monthly)}, {"categories", QJsonArray::fromStringList(cats)}});
                partAmounts << round2(p.monthly);
                // The line's categories become the union of its parts' categories, in the order
                // they are first seen.
                for (const QString& c : cats)
                    if (!partCategories.contains(c))
                        partCategories << c;
            }
        }
        QJsonObject o{{"name", name}};
        // With no named part (always the case for non-Spend lines), the line is written unsplit
        // with its total. Saving lines are written with no categories; other lines fall back to
        // their own name.
        if (partObjects.isEmpty()) {
            o.insert(QStringLiteral("monthly"), round2(line.total()));
            o.insert(QStringLiteral("kind"), kindRaw(line.kind));
            const QStringList cats = line.kind == Kind::Saving   ? QStringList()
                                     : line.categories.isEmpty() ? QStringList{name}
                                                                 : line.categories;
            o.insert(QStringLiteral("categories"), QJsonArray::fromStringList(cats));
            // The "saving" flag is written alongside "kind", matching the fallback readBudget uses
            // when kind is missing.
            o.insert(QStringLiteral("saving"), line.kind == Kind::Saving);
        } else {
            // A split line's monthly is the sum of the rounded part amounts, not the rounded sum
            // of the raw ones, so it agrees with the parts as written.
            double sum = 0;
            for (double a : partAmounts)
                sum += a;
            o.insert(QStringLiteral("monthly"), round2(sum));
            o.insert(QStringLiteral("kind"), QStringLiteral("spend"));
            o.insert(QStringLiteral("categories"), QJsonArray::fromStringList(partCategories));
            o.insert(QStringLiteral("saving"), false);
            o.insert(QStringLiteral("parts"), partObjects);
        }
        written.append(o);
    }
    top.insert(QStringLiteral("lines"), written);
    // An existing source is kept; otherwise the file is marked as typed in the app.
    if (!top.contains(QStringLiteral("source")))
        top.insert(QStringLiteral("source"), QStringLiteral("typed in the app"));
    return QJsonDocument(top).toJson(QJsonDocument::Indented); // QJsonObject keeps its keys sorted
}

std::optional<QString> problem(const QList<Line>& lines)
{
    // Returns the first rule broken, in this order: duplicate line names (trimmed,
    // case-insensitive, blanks ignored), a negative amount on a line or part, duplicate part names
    // within a Spend line, and an unnamed Income line with a nonzero total. Returns nullopt when
    // all pass.
    QSet<QString> names;
    for (const Line& l : lines) {
        const QString n = Texts::trimHorizontalSpace(l.name).toLower();
        if (n.isEmpty())
            continue;
        if (names.contains(n))
            return QStringLiteral("Two lines have the same name.");
        names.insert(n);
    }
    for (const Line& l : lines) {
        if (l.monthly < 0)
            return QStringLiteral("An amount is negative.");
        for (const Part& p : l.parts)
            if (p.monthly < 0)
                return QStringLiteral("An amount is negative.");
    }
    for (const Line& l : lines) {
        if (l.kind != Kind::Spend)
            continue;
        QSet<QString> parts;
        for (const Part& p : l.parts) {
            const QString n = Texts::trimHorizontalSpace(p.name).toLower();
            if (n.isEmpty())
                continue;
            if (parts.contains(n))
                return QStringLiteral("Two parts of ") + l.name + QStringLiteral(" have the same name.");
            parts.insert(n);
        }
    }
    // An unnamed line is not written, so its amount would count in the income without any line to show for it.
    for (const Line& l : lines)
        if (l.kind == Kind::Income && Texts::trimHorizontalSpace(l.name).isEmpty() && l.total() != 0)
            return QStringLiteral("An income line has an amount but no name.");
    return std::nullopt;
}

double totalOf(const QList<Line>& lines, Kind kind)
{
    // Sums total() over the lines of one kind, so split lines count by their parts.
    double sum = 0;
    for (const Line& l : lines)
        if (l.kind == kind)
            sum += l.total();
    return sum;
}

// ---------------------------------------------------------------------------------------------------------------
// Starting points

static double upToFive(double x)
{
    // Rounds the amount, then up to the next multiple of 5: 212.3 gives 215, and 215 stays 215.
    return std::ceil(Texts::roundedAmount(x) / 5.0) * 5.0;
}
static double downToTen(double x)
{
    // Rounds the amount, then down to a multiple of 10: 1234.56 gives 1230.
    return std::floor(Texts::roundedAmount(x) / 10.0) * 10.0;
}

static QString plural(qint64 n, const QString& word)
{
    return QString::number(n) + QLatin1Char(' ') + word + (n == 1 ? QString() : QStringLiteral("s"));
}

std::optional<QString> fillFromSpending(QList<Line>& lines, const std::optional<engine::Spending>& spending)
{
    if (!spending)
        return std::nullopt;
    // Spending is summed per category because a category can appear more than once. sumOf marks
    // each category it looks at as covered, even one with no spending.
    QMap<QString, double> table;
    for (const auto& c : spending->categories)
        table[c.category] += c.monthly;
    QSet<QString> covered;
    auto sumOf = [&](const QStringList& cats) {
        double s = 0;
        for (const QString& c : cats) {
            s += table.value(c, 0);
            covered.insert(c);
        }
        return s;
    };
    for (Line& l : lines) {
        if (l.kind != Kind::Spend)
            continue;
        if (l.parts.isEmpty()) {
            const double s = sumOf(l.categories);
            // Only a positive sum overwrites, so a line or part whose categories had no spending
            // keeps its amount.
            if (s > 0)
                l.monthly = upToFive(s);
        } else {
            for (Part& p : l.parts) {
                const double s = sumOf(p.categories);
                if (s > 0)
                    p.monthly = upToFive(s);
            }
        }
    }
    static const QStringList never = {QStringLiteral("Income"), QStringLiteral("Transfer"),
                                      QStringLiteral("CC Payment")};
    // Each spending category that no line covered gets a line of its own, but only when it
    // averages at least 10 a month and is not Income, Transfer or CC Payment.
    for (const auto& c : spending->categories) {
        if (covered.contains(c.category) || c.monthly < 10 || never.contains(c.category))
            continue;
        Line l;
        l.name = c.category;
        l.categories = {c.category};
        l.monthly = upToFive(c.monthly);
        lines << l;
    }
    // Income lines come from the income categories only when no Income line exists yet, rounded
    // down to ten. Because each is prepended, they end up at the top in reverse order.
    if (std::none_of(lines.begin(), lines.end(), [](const Line& l) { return l.kind == Kind::Income; })) {
        for (const auto& c : spending->income_categories.value_or(QList<engine::Spending::Cat>())) {
            if (c.monthly < 10)
                continue;
            Line l;
            l.name = c.category;
            l.categories = {c.category};
            l.kind = Kind::Income;
            l.monthly = downToTen(c.monthly);
            lines.prepend(l);
        }
    }
    // Counts complete months when there is at least one, otherwise partial months; plural adds "s"
    // unless the count is 1.
    const QString span = spending->complete >= 1 ? plural(spending->complete, QStringLiteral("complete month"))
                                                 : plural(spending->months, QStringLiteral("partial month"));
    // Uncategorized spending is mentioned only from 10 a month upward.
    const QString note = spending->uncategorized >= 10
                             ? QStringLiteral(" (plus ") + Texts::localeMoney(spending->uncategorized)
                                   + QStringLiteral("/mo nobody has sorted yet — the Budget tab lists it)")
                             : QString();
    return QStringLiteral("Filled from what you spent over ") + span + note
           + QStringLiteral(". Now set each line to what you'd like it to be.");
}

QString addTypical(QList<Line>& lines, QStringList& choices)
{
    struct Row
    {
        const char* name;
        QStringList cats;
        Kind kind;
    };
    static const QList<Row> rows = {
        {"Take-home pay", {"Income"}, Kind::Income},
        {"Housing", {"Housing"}, Kind::Spend},
        {"Utilities", {"Utilities"}, Kind::Spend},
        {"Phone & internet", {"Phone & Internet"}, Kind::Spend},
        {"Groceries", {"Groceries"}, Kind::Spend},
        {"Dining out", {"Dining", "Coffee"}, Kind::Spend},
        {"Getting around", {"Gas", "Auto", "Transit"}, Kind::Spend},
        {"Insurance", {"Insurance"}, Kind::Spend},
        {"Health", {"Health"}, Kind::Spend},
        {"Subscriptions", {"Subscriptions"}, Kind::Spend},
        {"Shopping & home", {"Shopping", "Home"}, Kind::Spend},
        {"Fun & travel", {"Entertainment", "Travel"}, Kind::Spend},
        {"Savings", {}, Kind::Saving},
    };
    // A typical row is added only when its name is unused (case-insensitive), and take-home pay
    // only when no Income line exists. Each new line gets just those of its row's categories that
    // no existing line holds, so it may get none. Every row's categories are then offered in
    // choices, whether or not the row was added.
    QSet<QString> takenCats, takenNames;
    for (const Line& l : lines) {
        for (const QString& c : l.allCategories())
            takenCats.insert(c);
        takenNames.insert(l.name.toLower());
    }
    for (const Row& r : rows) {
        const QString name = QString::fromUtf8(r.name);
        if (takenNames.contains(name.toLower()))
            continue;
        if (r.kind == Kind::Income
            && std::any_of(lines.begin(), lines.end(), [](const Line& l) { return l.kind == Kind::Income; }))
            continue;
        Line l;
        l.name = name;
        l.kind = r.kind;
        for (const QString& c : r.cats)
            if (!takenCats.contains(c))
                l.categories << c;
        lines << l;
    }
    for (const Row& r : rows)
        for (const QString& c : r.cats)
            if (!choices.contains(c))
                choices << c;
    return QStringLiteral("Put an amount on each line you use; remove the ones you don't.");
}

// ---------------------------------------------------------------------------------------------------------------
// Rows

Line* findLine(QList<Line>& lines, const QUuid& id)
{
    for (Line& l : lines)
        if (l.id == id)
            return &l;
    return nullptr;
}

std::pair<Line*, Part*> findPart(QList<Line>& lines, const QUuid& id)
{
    // Returns the owning line together with the part, or two nulls.
    for (Line& l : lines)
        for (Part& p : l.parts)
            if (p.id == id)
                return {&l, &p};
    return {nullptr, nullptr};
}

std::optional<QString> split(QList<Line>& lines, const QUuid& id, const std::optional<engine::Spending>& spending)
{
    Line* line = findLine(lines, id);
    if (!line)
        return std::nullopt;
    const QString name = Texts::trimHorizontalSpace(line->name);
    QStringList cats = line->categories;
    if (cats.isEmpty() && !name.isEmpty())
        cats = {name};
    // Each category is weighted by its spending, with negatives clamped to 0. When nothing was
    // spent, every category weighs 1, so the amount divides evenly.
    QMap<QString, double> table;
    if (spending)
        for (const auto& c : spending->categories)
            table[c.category] += c.monthly;
    QList<double> weights;
    double sum = 0;
    for (const QString& c : cats) {
        const double w = std::max(0.0, table.value(c, 0));
        weights << w;
        sum += w;
    }
    if (sum <= 0) {
        sum = 0;
        for (double& w : weights) {
            w = 1;
            sum += 1;
        }
    }
    QList<Part> parts;
    // A line with neither categories nor a name gets one unnamed part carrying the whole amount.
    if (cats.isEmpty()) {
        Part p;
        p.monthly = line->monthly;
        p.period = line->period;
        parts << p;
    } else {
        double given = 0;
        int largest = 0;
        for (int i = 0; i < cats.size(); ++i) {
            Part p;
            p.name = cats[i];
            // Each share is floored, and the remainder goes to the heaviest category (the first
            // one on ties). Example: 100 over weights 2 and 1 gives 66 and 33, given is 99, and
            // the first part becomes 67.
            p.monthly = std::floor(weights[i] * line->monthly / std::max(sum, 0.000000001));
            p.categories = {cats[i]};
            p.period = line->period;
            given += p.monthly;
            if (weights[i] > weights[largest])
                largest = i;
            parts << p;
        }
        parts[largest].monthly += round2(line->monthly - given);
    }
    // The categories move onto the parts. The line's own monthly is left as it was, but total()
    // now reads the parts.
    line->parts = parts;
    line->categories.clear();
    return (name.isEmpty() ? QStringLiteral("The line") : name)
           + QStringLiteral(" is split by what each of its categories actually spent. Set each part to what you want, "
                            "rename one to say it your way, or add a part.");
}

void join(QList<Line>& lines, const QUuid& id)
{
    Line* line = findLine(lines, id);
    if (!line)
        return;
    // Folds the parts back into the line: it takes their total and the union of their categories
    // in first-seen order.
    line->monthly = line->total();
    QStringList cats;
    for (const Part& p : line->parts)
        for (const QString& c : p.categories)
            if (!cats.contains(c))
                cats << c;
    line->categories = cats;
    line->parts.clear();
}

bool setKind(QList<Line>& lines, const QUuid& id, Kind kind)
{
    Line* line = findLine(lines, id);
    // Returns false when the line is missing or already of that kind. Otherwise the amount is kept
    // (a split line's total), while categories and parts are cleared.
    if (!line || line->kind == kind)
        return false;
    if (line->isSplit())
        line->monthly = line->total();
    line->kind = kind;
    line->categories.clear();
    line->parts.clear();
    return true;
}

void removeLine(QList<Line>& lines, const QUuid& id)
{
    lines.removeIf([&](const Line& l) { return l.id == id; });
}

void removePart(QList<Line>& lines, const QUuid& id)
{
    for (Line& l : lines) {
        const auto before = l.parts.size();
        l.parts.removeIf([&](const Part& p) { return p.id == id; });
        // When a line loses its last part, it is zeroed and its categories cleared, because its
        // own monthly still holds the amount from before the split.
        if (before != l.parts.size() && l.parts.isEmpty()) {
            l.monthly = 0;
            l.categories.clear();
        }
    }
}

void addPart(QList<Line>& lines, const QUuid& lineId)
{
    // Appends a default part; nothing happens when the line is not found.
    if (Line* line = findLine(lines, lineId))
        line->parts << Part();
}

// ---------------------------------------------------------------------------------------------------------------
// The category menu

void toggle(QList<Line>& lines, const QString& category, const QUuid& owner)
{
    // Keeps each category on at most one owner. The line or part whose id is owner gains or loses
    // it, and every other line and part loses it.
    auto flip = [&](const QUuid& id, QStringList& cats) {
        if (id == owner) {
            if (cats.contains(category))
                cats.removeAll(category);
            else
                cats << category;
        } else {
            cats.removeAll(category);
        }
    };
    for (Line& l : lines) {
        flip(l.id, l.categories);
        for (Part& p : l.parts)
            flip(p.id, p.categories);
    }
}

std::optional<QString> whereIs(const QList<Line>& lines, const QString& category, const QUuid& owner)
{
    for (const Line& l : lines) {
        // A split line is searched only through its parts, an unsplit line through its own list.
        // The first other holder is returned as "Line › Part" or as the line name.
        if (l.isSplit()) {
            for (const Part& p : l.parts)
                if (p.id != owner && p.categories.contains(category))
                    return l.name + QStringLiteral(" \u203a ") + p.name;
        } else if (l.id != owner && l.categories.contains(category)) {
            return l.name;
        }
    }
    return std::nullopt;
}

QString menuTitle(const QStringList& current)
{
    return current.isEmpty() ? QStringLiteral("choose\u2026") : current.join(QStringLiteral(", "));
}

QString menuEntry(const QList<Line>& lines, const QString& category, const QUuid& owner, bool* checked)
{
    // Finds the owner's current list among lines and parts and sets *checked from it, so checked
    // must not be null. An unchecked category is labelled with where it sits now, e.g. "Gas  (on
    // Getting around)".
    QStringList current;
    for (const Line& l : lines) {
        if (l.id == owner)
            current = l.categories;
        for (const Part& p : l.parts)
            if (p.id == owner)
                current = p.categories;
    }
    *checked = current.contains(category);
    if (*checked)
        return category;
    if (const auto place = whereIs(lines, category, owner))
        return category + QStringLiteral("  (on ") + *place + QLatin1Char(')');
    return category;
}

// ---------------------------------------------------------------------------------------------------------------
// Guesses

QStringList takenForLine(const QList<Line>& lines, const QUuid& lineId)
{
    // Collects the categories of every line except lineId, split lines included through their
    // parts.
    QStringList out;
    for (const Line& l : lines)
        if (l.id != lineId)
            out += l.allCategories();
    return out;
}

QStringList takenForPart(const QList<Line>& lines, const QUuid& partId)
{
    QStringList out;
    for (const Line& l : lines) {
        // Non-Spend lines and unsplit lines count with their own categories. For split Spend
        // lines, every part except partId counts, including the other parts of the same line.
        if (l.kind != Kind::Spend || l.parts.isEmpty()) {
            out += l.categories;
            continue;
        }
        for (const Part& p : l.parts)
            if (p.id != partId)
                out += p.categories;
    }
    return out;
}

bool isGenericPartWord(const QString& lowerWord)
{
    static const QSet<QString> words = {"repair",    "repairs",      "maintenance", "service",  "upkeep", "parts",
                                        "insurance", "registration", "payment",     "payments", "loan",   "loans",
                                        "fee",       "fees",         "supplies",    "other",    "misc"};
    return words.contains(lowerWord);
}

std::optional<QString> partQuery(const Line& line, const Part& part)
{
    const QString word = Texts::trimHorizontalSpace(part.name);
    if (word.isEmpty())
        return std::nullopt;
    // A generic word says little alone, so it is prefixed with the line name: the part "repairs"
    // on line "Car" asks about "Car repairs".
    if (isGenericPartWord(word.toLower()))
        return line.name + QLatin1Char(' ') + word;
    return word;
}

static void addChoices(QStringList& choices, const QStringList& cats)
{
    for (const QString& c : cats)
        if (!choices.contains(c))
            choices << c;
}

bool applyLineGuess(QList<Line>& lines, QStringList& choices, const QUuid& id, const QString& askedName, bool keepKind,
                    const QStringList& taken, const std::optional<engine::BudgetGuess>& reply)
{
    Line* line = findLine(lines, id);
    // The guess is dropped when there is no reply, the line is gone, its name has changed since
    // the question was asked, or it already has categories. Unless keepKind is set, the kind comes
    // from reply->kind, or else from the saving flag.
    if (!reply || !line || line->name != askedName || !line->categories.isEmpty())
        return false;
    if (!keepKind) {
        const auto kind = kindFromRaw(reply->kind.value_or(QString()));
        if (kind)
            line->kind = *kind;
        else if (reply->saving)
            line->kind = Kind::Saving;
    }
    // An Income line whose reply was not "income" gets the category Income, or its own name when
    // Income is already taken. Saving lines get no categories, and other kinds take the reply's
    // categories. The reply's categories join choices in every case.
    if (line->kind == Kind::Income && reply->kind != QStringLiteral("income"))
        line->categories = {taken.contains(QStringLiteral("Income")) ? askedName : QStringLiteral("Income")};
    else if (line->kind != Kind::Saving)
        line->categories = reply->categories;
    addChoices(choices, reply->categories);
    return true;
}

bool applyPartGuess(QList<Line>& lines, QStringList& choices, const QUuid& id, const QString& word,
                    const std::optional<engine::BudgetGuess>& reply)
{
    auto [line, part] = findPart(lines, id);
    // The guess applies only while the part still has the asked word as its name and has no
    // categories.
    if (!part || Texts::trimHorizontalSpace(part->name) != word || !part->categories.isEmpty())
        return false;
    QStringList cats;
    // Only a "spend" reply's categories are used. Otherwise, or when that list is empty, the word
    // itself becomes the part's category.
    if (reply && reply->kind == QStringLiteral("spend"))
        cats = reply->categories;
    if (cats.isEmpty())
        cats = {word};
    part->categories = cats;
    addChoices(choices, cats);
    return true;
}

} // namespace budget
