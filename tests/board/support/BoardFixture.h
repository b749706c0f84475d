#pragma once

#include "model/CardSummary.h"
#include "model/ProjectCard.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include "WriteFile.h"

// Files and records for the board tests.
QByteArray readFile(const QString& path);

// A cards.json holding these cards, without tags.
QByteArray cardsFile(const QList<ProjectCard>& cards);
// One element of cards-summary.json with every required key.
QJsonObject summaryJson(const QString& id, int rows, double out, double in, const QString& last,
                        const QString& page = {});
QByteArray summariesFile(const QJsonArray& elements);

ProjectCard makeCard(const QString& id, const QString& name, const QStringList& match = {},
                     const QString& updated = {});

// A clock the tests move by hand.
struct TestClock
{
    QDateTime now = QDateTime(QDate(2026, 3, 7), QTime(10, 0), Qt::UTC);
};
