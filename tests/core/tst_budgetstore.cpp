// The budget store, budget.json's one writer in the application: a save under the data folder's lock, over the file
// as it is then, keeping what a tool changed meanwhile; and the one rounding of cents the tools share.

#include "core/BudgetStore.h"
#include "engine/Amounts.h"
#include "engine/DataLock.h"
#include "platform/Texts.h"

#include "WriteFile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <thread>

using namespace budget;

namespace {

QByteArray fileOf(const QStringList& names, const QJsonObject& more = {})
{
    QJsonArray lines;
    for (const QString& name : names)
        lines.append(
            QJsonObject{{"name", name}, {"kind", "spend"}, {"monthly", 10.0}, {"categories", QJsonArray{name}}});
    QJsonObject top = more;
    top.insert("lines", lines);
    return QJsonDocument(top).toJson();
}

QStringList namesIn(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList names;
    for (const auto& l : QJsonDocument::fromJson(f.readAll()).object().value("lines").toArray())
        names << l.toObject().value("name").toString();
    return names;
}

Line* named(QList<Line>& lines, const QString& name)
{
    for (Line& l : lines)
        if (l.name == name)
            return &l;
    return nullptr;
}

} // namespace

class TstBudgetStore : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString data() const { return m_dir.path(); }
    QString budgetPath() const { return data() + "/budget.json"; }

private slots:
    void init() { QFile::remove(budgetPath()); }

    // What the editor typed and what a tool did to the file meanwhile both stand after the save.
    void saveMergesOverTheFileAsItIsNow_data()
    {
        QTest::addColumn<QStringList>("atRead");
        QTest::addColumn<QStringList>("meanwhile"); // the file when the save comes
        QTest::addColumn<QStringList>("saved");
        QTest::newRow("a line a tool added is kept")
            << QStringList{"Rent", "Food"} << QStringList{"Rent", "Food", "Gym"}
            << QStringList{"Rent", "Food 2", "Gym"};
        QTest::newRow("a line a tool removed stays removed")
            << QStringList{"Rent", "Food", "Gym"} << QStringList{"Rent", "Food"} << QStringList{"Rent", "Food 2"};
        QTest::newRow("nothing happened meanwhile")
            << QStringList{"Rent", "Food"} << QStringList{"Rent", "Food"} << QStringList{"Rent", "Food 2"};
        QTest::newRow("no file at first, one written meanwhile")
            << QStringList{} << QStringList{"Gym"} << QStringList{"Gym"};
    }
    void saveMergesOverTheFileAsItIsNow()
    {
        QFETCH(QStringList, atRead);
        QFETCH(QStringList, meanwhile);
        QFETCH(QStringList, saved);
        if (!atRead.isEmpty())
            writeFile(budgetPath(), fileOf(atRead));
        const BudgetStore store(data());
        const FileRead read = store.load();
        QList<Line> mine = read.lines;
        if (Line* food = named(mine, "Food"))
            food->name = "Food 2"; // the editor's own change
        writeFile(budgetPath(), fileOf(meanwhile, QJsonObject{{"note", "kept"}}));

        QCOMPARE(store.save(read.lines, mine), std::nullopt);
        QCOMPARE(namesIn(budgetPath()), saved);
        // A key the editor does not model, written meanwhile, stays.
        QFile f(budgetPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QJsonDocument::fromJson(f.readAll()).object().value("note").toString(), QString("kept"));
        QCOMPARE(int(QFileInfo(budgetPath()).permissions() & 0x00FF), 0); // nothing for the group or others
    }

    // A file that became unreadable is not written over; one that would not change is not written at all.
    void refusalsAndNothingToWrite()
    {
        writeFile(budgetPath(), fileOf({"Rent"}));
        const BudgetStore store(data());
        const FileRead read = store.load();
        writeFile(budgetPath(), "{\"lines\": [");
        const auto why = store.save(read.lines, read.lines);
        QVERIFY(why.has_value());
        QVERIFY2(why->contains("budget.json"), qPrintable(*why));
        QCOMPARE(QFile(budgetPath()).size(), qint64(11));

        writeFile(budgetPath(), fileOf({"Rent"}));
        const FileRead again = store.load();
        QVERIFY(store.save(again.lines, again.lines) == std::nullopt); // written once in the store's own form
        const QDateTime stamp = QFileInfo(budgetPath()).lastModified();
        const auto inode = QFileInfo(budgetPath()).fileTime(QFileDevice::FileMetadataChangeTime);
        QTest::qWait(20);
        QVERIFY(store.save(store.load().lines, store.load().lines) == std::nullopt);
        QCOMPARE(QFileInfo(budgetPath()).lastModified(), stamp);
        QCOMPARE(QFileInfo(budgetPath()).fileTime(QFileDevice::FileMetadataChangeTime), inode);
    }

    // The save waits for a tool that holds the data folder's lock, and writes once it is let go.
    void saveWaitsForTheDataFoldersLock()
    {
        writeFile(budgetPath(), fileOf({"Rent"}));
        const BudgetStore store(data());
        const FileRead read = store.load();
        QList<Line> mine = read.lines;
        mine.first().monthly = 20;
        auto tool = std::make_unique<DataLock>(data(), 1);
        QVERIFY(tool->held());
        std::optional<QString> outcome = QStringLiteral("not yet");
        std::thread saver([&] { outcome = store.save(read.lines, mine); });
        QTest::qWait(300);
        QCOMPARE(namesIn(budgetPath()), QStringList{"Rent"});
        QFile f(budgetPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(!f.readAll().contains("20")); // not written under the tool's lock
        f.close();
        tool.reset();
        saver.join();
        QCOMPARE(outcome, std::nullopt);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QJsonDocument::fromJson(f.readAll())
                     .object()
                     .value("lines")
                     .toArray()
                     .first()
                     .toObject()
                     .value("monthly")
                     .toDouble(),
                 20.0);
    }

    // Cents, half away from zero on the decimal value, as the tools round.
    void rounding_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("cents");
        QTest::newRow("a half cent up, though the double lies below it") << 1.005 << 1.01;
        QTest::newRow("a half cent, negative, away from zero") << -1.005 << -1.01;
        QTest::newRow("2.675") << 2.675 << 2.68;
        QTest::newRow("below the half") << 0.124999 << 0.12;
        QTest::newRow("a sum's noise") << 0.1 + 0.2 << 0.3;
        QTest::newRow("large") << 123456789.125 << 123456789.13;
        QTest::newRow("whole") << 42.0 << 42.0;
        QTest::newRow("far below a cent") << 1e-9 << 0.0;
    }
    void rounding()
    {
        QFETCH(double, value);
        QFETCH(double, cents);
        QCOMPARE(Texts::roundedAmount(value), cents);
        QCOMPARE(round2(value), cents);
    }
    void roundingKeepsNoNegativeZero()
    {
        QVERIFY(!std::signbit(Texts::roundedAmount(-0.004)));
        QVERIFY(std::isnan(Texts::roundedAmount(std::nan(""))));
    }
};

QTEST_GUILESS_MAIN(TstBudgetStore)
#include "tst_budgetstore.moc"
