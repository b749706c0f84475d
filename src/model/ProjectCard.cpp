/*
 * Reads and writes the board's cards as JSON objects, and makes the ids that cards and steps need.
 * fromJson reads each known key through the jsonfields helpers and stops reading once one has the
 * wrong type. It keeps every key it does not model in `extra`, and sets aside the groups and links
 * it cannot use; toJson writes all the modelled keys back and adds those carried parts through
 * withUnknown. A step read in another form than an object with an id keeps that form in `written`
 * and gets an id derived from its place and form. The qHash overloads let cards and their parts
 * serve as hash keys.
 */
#include "model/ProjectCard.h"

#include "model/JsonFields.h"

#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextBoundaryFinder>
#include <QUuid>

using namespace jsonfields;

// The id comes from slug(name), so "Summer Trip" gives "summer-trip"; every member not set here
// keeps its in-class default.
ProjectCard::ProjectCard(const QString& name, const QString& emoji, const QString& color)
    : id(slug(name)), name(name), emoji(emoji), color(color)
{
}

const std::array<QString, 8>& ProjectCard::palette()
{
    // Built on the first call and shared by every later one; the order matters because entry 0 is
    // the colour a card gets when it has none.
    static const std::array<QString, 8> colours = {
        QStringLiteral("#dd6a52"), QStringLiteral("#5cae83"), QStringLiteral("#d6a24e"), QStringLiteral("#6b9bd2"),
        QStringLiteral("#b57ad8"), QStringLiteral("#c7a866"), QStringLiteral("#e08bb0"), QStringLiteral("#7fc4c9"),
    };
    return colours;
}

QString ProjectCard::newStepId()
{
    // WithoutBraces gives the 36-character 8-4-4-4-12 form, and toUpper puts it in the same case
    // as the ids stepIdFor derives.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

namespace {

// Letters in the Unicode sense (the Alphabetic property, approximated by the letter categories and letter-like
// numbers) and numbers of any numeric type.
bool keepsInSlug(char32_t codePoint)
{
    // Only the general category of the code point is looked at, so letters and digits of any
    // script survive ("é", "ж", "٣"), while spaces, punctuation, symbols and marks standing alone
    // do not.
    switch (QChar::category(codePoint)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

} // namespace

QString ProjectCard::slug(const QString& name)
{
    // Lower-cased first so that one name written in any case gives one id.
    const QString lower = name.toLower();
    QString replaced;
    replaced.reserve(lower.size());
    // Walks grapheme clusters rather than UTF-16 units, so a letter with its combining marks, or a
    // character made of a surrogate pair, is kept or replaced as one unit.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, lower);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        const QStringView cluster = QStringView(lower).mid(start, end - start);
        // Only the first code point of a cluster decides: "e" followed by a combining accent is
        // kept together with its accent because "e" is a letter.
        const char32_t first = cluster.toUcs4().value(0);
        if (keepsInSlug(first))
            replaced += cluster;
        else
            replaced += QLatin1Char('-');
        start = end;
    }
    // Splitting on "-" and skipping the empty pieces both collapses runs and trims the ends: "Trip
    // to Rome!" becomes "trip-to-rome-", then the pieces "trip", "to", "rome", then
    // "trip-to-rome".
    const QStringList pieces = replaced.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    // An empty name, or one made only of spaces, punctuation or symbols, leaves no pieces and gets
    // "card".
    return pieces.isEmpty() ? QStringLiteral("card") : pieces.join(QLatin1Char('-'));
}

namespace {

// The id of a step the file gives none: the same at every read of the same step in the same place of its list
// ("todo[2]"), different for any other.
QString stepIdFor(const QString& where, const QJsonValue& v)
{
    // A fixed namespace makes this name-based (version 5) UUID depend only on the bytes hashed
    // below, so the same step always gives the same id.
    static const QUuid space(QStringLiteral("{6f1d3c1e-5a0b-4c61-9a55-2b7f0e8c4d21}"));
    // Only what follows the last "." of `where` counts, so anything before it in the path does not
    // enter the id.
    const QString place = where.section(QLatin1Char('.'), -1);
    // Wrapped in an array because QJsonDocument serializes only arrays and objects; the compact
    // form gives one byte string for a given value.
    const QByteArray form = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    // Upper-cased like newStepId, so derived and fresh ids share one form.
    return QUuid::createUuidV5(space, place.toUtf8() + '\n' + form).toString(QUuid::WithoutBraces).toUpper();
}

bool readItem(const QJsonValue& v, const QString& where, ProjectCard::PlanItem& item, Errors& errors)
{
    // For example, the plain text "Book flights" gets a derived id, the text "Book flights" and
    // `written` set to that string, while the number 5 gets an empty text.
    if (!v.isObject()) {
        // Steps written as plain texts; anything else reads as an empty step, and is kept as it was written.
        item.id = stepIdFor(where, v);
        item.text = v.isString() ? v.toString() : QString();
        item.written = v;
        return true;
    }
    const QJsonObject o = v.toObject();
    const QJsonValue id = o.value(u"id");
    const QJsonValue text = o.value(u"text");
    // An object without an id also keeps its form in `written`; an object with an id leaves
    // `written` as the caller passed it, so toJson writes it in the object form.
    if (absent(id)) {
        item.id = stepIdFor(where, v);
        item.written = v;
    } else if (!jsonfields::text(id, at(where, QStringLiteral("id")), item.id, errors)) {
        return false;
    }
    // A missing text leaves item.text as it was, which is empty for a fresh item.
    if (!absent(text) && !jsonfields::text(text, at(where, QStringLiteral("text")), item.text, errors))
        return false;
    // Every key besides id and text is carried, so toJson can write it back.
    item.extra = unknownKeys(o, {"id", "text"});
    return true;
}

bool readGroup(const QJsonValue& v, const QString& where, ProjectCard::Group& g, Errors& errors)
{
    // Unlike steps, a group or link that is not an object fails the whole read; missing keys stay
    // empty here and are sorted out later by setAside in fromJson.
    if (!v.isObject()) {
        errors.fail(where, QStringLiteral("should be an object"));
        return false;
    }
    const QJsonObject o = v.toObject();
    const QJsonValue label = o.value(u"label");
    const QJsonValue match = o.value(u"match");
    if (!absent(label) && !text(label, at(where, QStringLiteral("label")), g.label, errors))
        return false;
    if (!absent(match) && !textList(match, at(where, QStringLiteral("match")), g.match, errors))
        return false;
    g.extra = unknownKeys(o, {"label", "match"});
    return true;
}

bool readLink(const QJsonValue& v, const QString& where, ProjectCard::PlanLink& l, Errors& errors)
{
    if (!v.isObject()) {
        errors.fail(where, QStringLiteral("should be an object"));
        return false;
    }
    const QJsonObject o = v.toObject();
    const QJsonValue title = o.value(u"title");
    const QJsonValue url = o.value(u"url");
    if (!absent(title) && !text(title, at(where, QStringLiteral("title")), l.title, errors))
        return false;
    if (!absent(url) && !text(url, at(where, QStringLiteral("url")), l.url, errors))
        return false;
    l.extra = unknownKeys(o, {"title", "url"});
    return true;
}

// Moves the rows read from `written` that `unusable` refuses out of `rows`, into `kept` as they were written.
template <class Row, class Unusable>
void setAside(QList<Row>& rows, const QJsonArray& written, QJsonArray& kept, Unusable unusable)
{
    // Needs rows[i] to be the row read from written.at(i), so that a refused row is carried in
    // exactly the form the file had for it.
    QList<Row> usable;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (unusable(rows[i]))
            kept.append(written.at(i));
        else
            usable.append(rows[i]);
    }
    // The usable rows keep their order, and the refused ones are appended to `kept` in theirs.
    rows = usable;
}

QJsonArray itemsJson(const QList<ProjectCard::PlanItem>& items)
{
    QJsonArray a;
    for (const auto& i : items)
        a.append(i.toJson());
    return a;
}

} // namespace

QJsonValue ProjectCard::PlanItem::toJson() const
{
    // `written` is Undefined for a step made in the application, or for one read as an object with
    // an id; those always take the object form below.
    if (!written.isUndefined()) {
        // Untouched since it was read: as the file had it.
        PlanItem asRead;
        Errors ignored;
        // The id is not compared, since readItem here gets an empty `where` and so derives its id
        // from another place text. A step read as "Pack" whose text is still "Pack" goes back as
        // the string "Pack"; after an edit to "Pack bags" it is written as an object with id and
        // text.
        if (readItem(written, QString(), asRead, ignored) && asRead.text == text && asRead.extra == extra)
            return written;
    }
    return withUnknown(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("text"), text}}, extra);
}

std::optional<ProjectCard> ProjectCard::fromJson(const QJsonValue& value, const QString& where, QString* error)
{
    Errors errors;
    // Copies the one error message out, if the caller asked for it, and ends the read.
    auto failed = [&] {
        if (error)
            *error = errors.message();
        return std::nullopt;
    };
    if (!value.isObject()) {
        errors.fail(where, QStringLiteral("should be an object"));
        return failed();
    }
    const QJsonObject o = value.toObject();
    ProjectCard c;

    // Each key helper does nothing once an error is recorded, so the first wrong type is the one
    // reported and the keys after it are not read.
    auto textKey = [&](const char* key, QString& out) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (errors.ok() && !absent(v))
            text(v, at(where, QString::fromLatin1(key)), out, errors);
    };
    auto listKey = [&](const char* key, QStringList& out) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (errors.ok() && !absent(v))
            textList(v, at(where, QString::fromLatin1(key)), out, errors);
    };
    auto recordsKey = [&](const char* key, auto& out, auto readOne) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (errors.ok() && !absent(v))
            readList(v, at(where, QString::fromLatin1(key)), out, errors, readOne);
    };

    // The name is read first because a missing id is derived from it just below.
    textKey("name", c.name);
    // A missing id is the slug of the name; an id present as an empty text stays empty.
    if (absent(o.value(u"id")))
        c.id = slug(c.name);
    else
        textKey("id", c.id);
    textKey("emoji", c.emoji);
    textKey("color", c.color);
    textKey("since", c.since);
    textKey("until", c.until);
    listKey("match", c.match);
    listKey("categories", c.categories);
    listKey("accounts", c.accounts);
    // A missing budget keeps 0; a present one must be a number.
    if (const QJsonValue v = o.value(u"budget"); errors.ok() && !absent(v))
        number(v, at(where, QStringLiteral("budget")), c.budget, errors);
    textKey("note", c.note);
    textKey("stack", c.stack);
    textKey("shape", c.shape);
    recordsKey("groups", c.groups, readGroup);
    textKey("tag", c.tag);
    textKey("summary", c.summary);
    recordsKey("todo", c.todo, readItem);
    recordsKey("done", c.done, readItem);
    recordsKey("links", c.links, readLink);
    textKey("created", c.created);
    textKey("updated", c.updated);

    // setAside runs only after every list has been read without error, since it pairs the rows
    // with their places in the written arrays.
    if (!errors.ok())
        return failed();
    // A group without a label or a link without an address cannot be shown or used here; it stays in the file as it
    // was written, for the person to finish.
    setAside(c.groups, o.value(u"groups").toArray(), c.keptGroups, [](const Group& g) { return g.label.isEmpty(); });
    setAside(c.links, o.value(u"links").toArray(), c.keptLinks, [](const PlanLink& l) { return l.url.isEmpty(); });
    // Keys this record does not model; the list names the same twenty-one keys that toJson writes.
    c.extra = unknownKeys(o, {"id",         "name",     "emoji",  "color", "since", "until",   "match",
                              "categories", "accounts", "budget", "note",  "stack", "shape",   "groups",
                              "tag",        "summary",  "todo",   "done",  "links", "created", "updated"});
    return c;
}

QJsonObject ProjectCard::toJson() const
{
    // Usable groups and links are always written in the object form; the kept ones follow them
    // through withUnknown.
    QJsonArray groupsJson;
    for (const Group& g : groups)
        groupsJson.append(withUnknown(
            QJsonObject{{QStringLiteral("label"), g.label}, {QStringLiteral("match"), textArray(g.match)}}, g.extra));
    QJsonArray linksJson;
    for (const PlanLink& l : links)
        linksJson.append(
            withUnknown(QJsonObject{{QStringLiteral("title"), l.title}, {QStringLiteral("url"), l.url}}, l.extra));
    // Every key is written, even empty ones: a card read as {"name": "X"} comes back with id "x",
    // colour palette()[0], stack "category", shape "running" and budget 0.
    return withUnknown(
        QJsonObject{
            {QStringLiteral("id"), id},
            {QStringLiteral("name"), name},
            {QStringLiteral("emoji"), emoji},
            {QStringLiteral("color"), color},
            {QStringLiteral("since"), since},
            {QStringLiteral("until"), until},
            {QStringLiteral("match"), textArray(match)},
            {QStringLiteral("categories"), textArray(categories)},
            {QStringLiteral("accounts"), textArray(accounts)},
            {QStringLiteral("budget"), budget},
            {QStringLiteral("note"), note},
            {QStringLiteral("stack"), stack},
            {QStringLiteral("shape"), shape},
            {QStringLiteral("groups"), withUnknown(groupsJson, keptGroups)},
            {QStringLiteral("tag"), tag},
            {QStringLiteral("summary"), summary},
            {QStringLiteral("todo"), itemsJson(todo)},
            {QStringLiteral("done"), itemsJson(done)},
            {QStringLiteral("links"), withUnknown(linksJson, keptLinks)},
            {QStringLiteral("created"), created},
            {QStringLiteral("updated"), updated},
        },
        extra);
}

// These overloads hash the members that the defaulted operator== compares, so values that are
// equal hash alike.
size_t qHash(const ProjectCard::Group& g, size_t seed)
{
    return qHashMulti(seed, g.label, g.match, g.extra);
}

// Leaves out `written`; items that are equal under == still hash alike, since every member hashed
// is one they share.
size_t qHash(const ProjectCard::PlanItem& p, size_t seed)
{
    return qHashMulti(seed, p.id, p.text, p.extra);
}

size_t qHash(const ProjectCard::PlanLink& l, size_t seed)
{
    return qHashMulti(seed, l.title, l.url, l.extra);
}

// Covers every member of the card, including the carried keys and the kept groups and links; the
// lists of records go through qHashRange and so use the overloads above.
size_t qHash(const ProjectCard& c, size_t seed)
{
    seed = qHashMulti(seed, c.id, c.name, c.emoji, c.color, c.since, c.until, c.match, c.categories, c.accounts);
    seed = qHashMulti(seed, c.budget, c.note, c.stack, c.shape, qHashRange(c.groups.begin(), c.groups.end()), c.tag);
    seed = qHashMulti(seed, c.summary, qHashRange(c.todo.begin(), c.todo.end()),
                      qHashRange(c.done.begin(), c.done.end()), qHashRange(c.links.begin(), c.links.end()));
    return qHashMulti(seed, c.created, c.updated, c.extra, c.keptGroups, c.keptLinks);
}
