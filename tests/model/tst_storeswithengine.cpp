#include "engine/Engine.h"
#include "model/CardsStore.h"
#include "model/ConfigStore.h"

#include "support/ModelTestFiles.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

// The stores as the application makes them: on the engine's data folder, with the files the engine seeds.
class TstStoresWithEngine : public QObject
{
    Q_OBJECT
private slots:
    void seededPlanRoundTrips();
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

QTEST_GUILESS_MAIN(TstStoresWithEngine)
#include "tst_storeswithengine.moc"
