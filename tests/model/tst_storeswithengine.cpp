#include "engine/Engine.h"
#include "model/CardsStore.h"
#include "model/ConfigStore.h"
#include "platform/Notifications.h"
#include "platform/UserDefaults.h"

#include "support/ModelTestFiles.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// The stores as the application makes them: on the engine's data folder, with the files the engine seeds.
class TstStoresWithEngine : public QObject
{
    Q_OBJECT
private slots:
    void seededPlanRoundTrips();
    void tagRedrawsTheCardPagesThroughTheEngine();
};

void TstStoresWithEngine::seededPlanRoundTrips()
{
    QTemporaryDir root;
    QDir(root.path()).mkpath("home");
    QDir(root.path()).mkpath("tav/bin");
    Engine engine(root.filePath("home"), root.filePath("data"), root.filePath("tav"));

    ConfigStore config(engine);
    QCOMPARE(config.dataDir(), engine.dataDir());
    QVERIFY2(config.error().isEmpty(), qPrintable(config.error()));
    const QJsonObject seeded = QJsonDocument::fromJson(readBytes(config.tavPath())).object();
    QVERIFY(!seeded.isEmpty());

    config.save();
    QVERIFY2(config.error().isEmpty(), qPrintable(config.error()));
    const QJsonObject saved = QJsonDocument::fromJson(readBytes(config.tavPath())).object();
    for (auto it = seeded.begin(); it != seeded.end(); ++it)
        QCOMPARE(saved.value(it.key()), it.value());

    CardsStore cards(engine);
    QCOMPARE(cards.engine(), &engine);
    QCOMPARE(cards.dataDir(), engine.dataDir());
    QVERIFY(cards.error().isEmpty());
}

void TstStoresWithEngine::tagRedrawsTheCardPagesThroughTheEngine()
{
    QTemporaryDir root;
    QDir(root.path()).mkpath("home");
    QDir(root.path()).mkpath("tav/bin");
    // Stand-ins for the ledger and card tools: each notes its run; the card tool writes the summaries.
    writeBytes(root.filePath("tav/bin/gen_ledger.py"), "open('runs.txt', 'a').write('ledger\\n')\n");
    writeBytes(root.filePath("tav/bin/gen_cards.py"),
               "import json\n"
               "open('runs.txt', 'a').write('cards\\n')\n"
               "json.dump([{'id': 'trip', 'name': 'Trip', 'emoji': '', 'color': '#dd6a52', 'note': '',\n"
               "  'budget': 0, 'since': '', 'until': '', 'rows': 1, 'hand': 1, 'provisional': 0, 'out': 5,\n"
               "  'in': 0, 'net': -5, 'transfers': 0, 'first': '2026-01-01', 'last': '2026-01-01',\n"
               "  'top_payees': [], 'months': [], 'page': 'cards/trip.html'}], open('cards-summary.json', 'w'))\n");
    UserDefaults defaults(root.filePath("settings.ini"));
    Engine engine(root.filePath("home"), root.filePath("data"), root.filePath("tav"));
    engine.setUserDefaults(&defaults);
    writeBytes(QDir(engine.dataDir()).filePath("cards.json"), R"({"cards": [{"id": "trip", "name": "Trip"}]})");

    CardsStore cards(engine);
    QVERIFY(cards.summaries().isEmpty());
    QSignalSpy notices(&NotificationHub::instance(), &NotificationHub::posted);
    cards.handle({{"type", "tag"}, {"key", "row-1"}, {"card", "trip"}, {"on", true}});
    QTRY_VERIFY_WITH_TIMEOUT(notices.contains(QVariantList{Notice::CardsRendered, QVariantMap()}), 20000);
    QCOMPARE(readBytes(QDir(engine.dataDir()).filePath("runs.txt")), QByteArray("ledger\ncards\n"));
    QCOMPARE(cards.summaries().size(), 1);
    QCOMPARE(cards.tags().value("row-1"), QStringList{"trip"});
}

QTEST_GUILESS_MAIN(TstStoresWithEngine)
#include "tst_storeswithengine.moc"
