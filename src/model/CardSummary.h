#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// One card's figures as the render tools write them into cards-summary.json. Read strictly: every key but
// "last_row" must be present with its type, in every element; keys this record does not know are ignored. The
// application never writes the file.
struct CardSummary
{
    // The card's latest ledger row.
    struct Row
    {
        QString date;
        QString payee;
        double amount = 0;
        bool operator==(const Row&) const = default;
    };

    // A payee with its money out.
    struct Payee
    {
        QString name;
        double out = 0;
        bool operator==(const Payee&) const = default;
    };

    // One month's totals.
    struct Month
    {
        QString month;
        double out = 0;
        double in = 0;
        bool operator==(const Month&) const = default;
    };

    QString id;
    QString name;
    QString emoji;
    QString color;
    QString note;
    double budget = 0;
    QString since;
    QString until;
    qint64 rows = 0;
    qint64 hand = 0;
    qint64 provisional = 0;
    double out = 0;
    double in = 0;
    double net = 0;
    double transfers = 0;
    QString first;
    QString last;
    std::optional<Row> last_row;
    QList<Payee> top_payees;
    QList<Month> months;
    QString page;

    bool operator==(const CardSummary&) const = default;

    // The elements in file order; nothing, with `error` set, when any element breaks the form.
    static std::optional<QList<CardSummary>> fromJson(const QByteArray& bytes, QString* error = nullptr);
    // Reads <data>/cards-summary.json; an empty list when the file is missing, unreadable or malformed (a partly
    // written file shows as a board without figures until the next read).
    static QList<CardSummary> readFile(const QString& path);
    static QString fileName() { return QStringLiteral("cards-summary.json"); }
};

size_t qHash(const CardSummary& s, size_t seed = 0);
