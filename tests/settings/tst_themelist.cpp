#include "engine/Engine.h"
#include "engine/ToolCommands.h"
#include "settings/ThemeInfo.h"

#include <QTemporaryDir>
#include <QtTest>

#include <thread>

// The theme list of the running application: the tool's listing through the shared engine, made once per process,
// whether the application starts it ahead or the first window asks for it.
class TstThemeList : public QObject
{
    Q_OBJECT
    QTemporaryDir m_root;

private slots:
    void listedOnceForEveryCaller()
    {
        qputenv("PURSLET_DEMO_ROOT", QFile::encodeName(m_root.path()));
        Engine& engine = Engine::shared();
        const QList<ThemeInfo> direct = ThemeInfo::decodeList(engine.runTool(ToolCommands::themeList()).output);
        QVERIFY(ThemeInfo::find(direct, QStringLiteral("classic")));

        ThemeInfo::listAhead();
        ThemeInfo::listAhead();
        const QList<ThemeInfo>* seen[3] = {};
        std::thread other([&seen] { seen[0] = &ThemeInfo::themes(); });
        seen[1] = &ThemeInfo::themes();
        other.join();
        seen[2] = &ThemeInfo::themes();
        QCOMPARE(seen[0], seen[1]);
        QCOMPARE(seen[2], seen[1]);
        QCOMPARE(*seen[1], direct);
    }
};

QTEST_MAIN(TstThemeList)
#include "tst_themelist.moc"
