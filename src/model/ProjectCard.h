#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// A card of the board: it gathers the ledger rows of a trip, a project or a business (match words, categories,
// accounts, a date window, named groups), says how its own page draws them, and holds a small plan of its own.
// Every key is optional in cards.json and null counts as missing; a present value of the wrong type makes the whole
// file unreadable. What the record does not model is carried and written back as it came: the other keys of a card,
// a group, a step or a link (`extra`), and the groups without a label and links without an address that the card
// cannot show (`keptGroups`, `keptLinks`, written after the others of their list).
struct ProjectCard
{
    // A named group of match words; its label tells it apart.
    struct Group
    {
        QString label;
        QStringList match;
        QJsonObject extra;
        bool operator==(const Group&) const = default;
    };

    // One step of the card's plan; its id tells it apart.
    //
    // A step the file holds in another form than an object with an id (a plain text, an object without an id, a
    // number) keeps that form in `written` and goes back in it while its text and other keys are as read; only an
    // edit writes it as this application writes steps. Its id is made from its list, its place and that form, so
    // every read of the file gives it the same id and nothing takes it for a step changed elsewhere.
    struct PlanItem
    {
        QString id;
        QString text;
        QJsonObject extra;
        QJsonValue written = QJsonValue(QJsonValue::Undefined);
        bool operator==(const PlanItem&) const = default;

        // The step as cards.json holds it.
        QJsonValue toJson() const;
    };

    // A link of the card; url + "|" + title tells it apart.
    struct PlanLink
    {
        QString title;
        QString url;
        QJsonObject extra;
        bool operator==(const PlanLink&) const = default;
        QString identity() const { return url + QLatin1Char('|') + title; }
    };

    QString id;
    QString name;
    QString emoji;
    QString color = palette()[0];
    QString since;
    QString until;
    QStringList match;
    QStringList categories;
    QStringList accounts;
    double budget = 0;
    QString note;
    QString stack = QStringLiteral("category");
    QString shape = QStringLiteral("running");
    QList<Group> groups;
    QString tag;
    QString summary;
    QList<PlanItem> todo;
    QList<PlanItem> done;
    QList<PlanLink> links;
    QString created;
    QString updated;
    QJsonObject extra;
    QJsonArray keptGroups;
    QJsonArray keptLinks;

    bool operator==(const ProjectCard&) const = default;

    // The card as read with every key missing (no name, so a reader would drop it).
    ProjectCard() = default;
    // A new card: id the slug of the name; the name, emoji and colour as given (an empty colour stays empty until
    // the store adds the card); stack "category", shape "running", budget 0, everything else empty. Every place that
    // makes a card uses this.
    ProjectCard(const QString& name, const QString& emoji, const QString& color);

    // The id for a name: lower-cased, every character that is neither a letter nor a number turned into "-", runs of
    // "-" collapsed and trimmed; "card" when nothing is left.
    static QString slug(const QString& name);

    // The eight card colours, in order. Entry 0 is also the colour of a card read without one.
    static const std::array<QString, 8>& palette();

    // Reads one card object. Nothing, with `error` set, when a key has the wrong type. A card without a name is
    // returned as read; the file reader drops it.
    static std::optional<ProjectCard> fromJson(const QJsonValue& value, const QString& where, QString* error);
    // All twenty-one keys, always, and what the card carries beyond them.
    QJsonObject toJson() const;

    // A new step id: a fresh UUID in its 36-character upper-case form.
    static QString newStepId();
};

size_t qHash(const ProjectCard::Group& g, size_t seed = 0);
size_t qHash(const ProjectCard::PlanItem& p, size_t seed = 0);
size_t qHash(const ProjectCard::PlanLink& l, size_t seed = 0);
size_t qHash(const ProjectCard& c, size_t seed = 0);
