#pragma once

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QtTest>

// The rows of a data-driven test over the holdings.json files that the holdings tool does not take as its own, from
// the table the engine tools' tests share, and a link to nothing: columns "holdings" (the file's bytes; empty for
// the link) and "reason" (what the person is told).
inline void addHoldingsNotAsWrittenRows()
{
    QTest::addColumn<QByteArray>("holdings");
    QTest::addColumn<QString>("reason");
    QFile table(QStringLiteral(PURSLET_SOURCE_DIR "/tests/tav/fixtures/holdings_not_as_written.json"));
    QVERIFY(table.open(QIODevice::ReadOnly));
    for (const QJsonValue c : QJsonDocument::fromJson(table.readAll()).object().value("cases").toArray())
        QTest::newRow(qPrintable(c["case"].toString()))
            << c["file"].toString().toUtf8()
            << "holdings.json is not as the holdings tool writes it: " + c["reason"].toString();
    QTest::newRow("a link to nothing") << QByteArray()
                                       << QString("holdings.json could not be read (it is a link to nothing)");
}
