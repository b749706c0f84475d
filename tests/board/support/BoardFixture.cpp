/*
 * Builds inputs for board tests: file contents read from disk, a cards file serialised from
 * ProjectCard values, per-project summary objects and their array file, and cards with a fixed
 * colour.
 */
#include "BoardFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives an empty array, the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray cardsFile(const QList<ProjectCard>& cards)
{
    QJsonArray array;
    for (const ProjectCard& card : cards)
        array.append(card.toJson());
    // Tags and untags are always written as empty objects.
    return QJsonDocument(QJsonObject{{"cards", array}, {"tags", QJsonObject()}, {"untags", QJsonObject()}}).toJson();
}

QJsonObject summaryJson(const QString& id, int rows, double out, double in, const QString& last, const QString& page)
{
    // Name repeats the id, net is in − out (out 40, in 100 gives 60), and first and last are both
    // last.
    return QJsonObject{
        {"id", id},
        {"name", id},
        {"emoji", ""},
        {"color", "#dd6a52"},
        {"note", ""},
        {"budget", 0},
        {"since", ""},
        {"until", ""},
        {"rows", rows},
        {"hand", 0},
        {"provisional", 0},
        {"out", out},
        {"in", in},
        {"net", in - out},
        {"transfers", 0},
        {"first", last},
        {"last", last},
        {"top_payees", QJsonArray()},
        {"months", QJsonArray()},
        {"page", page},
    };
}

QByteArray summariesFile(const QJsonArray& elements)
{
    return QJsonDocument(elements).toJson();
}

ProjectCard makeCard(const QString& id, const QString& name, const QStringList& match, const QString& updated)
{
    ProjectCard card(name, QString(), QStringLiteral("#5cae83"));
    card.id = id;
    card.match = match;
    card.updated = updated;
    return card;
}
