// A start after the person's locale changed: the pages drawn in the old locale's money and day forms are drawn again
// in the new one's at once, with no Refresh asked for, also where a start does not refresh (a demo folder); a start in the
// same locale draws nothing. The engine tools are the real ones.

#include "app/DailyRefresh.h"
#include "engine/Engine.h"
#include "platform/Notifications.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

void write(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

QString read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class TstLocaleStart : public QObject
{
    Q_OBJECT

    QLocale m_before;

private slots:
    void cleanup() { QLocale::setDefault(m_before); }

    void pagesFollowTheLocaleOfTheStart()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString data = root.filePath(QStringLiteral("data"));
        // A folder of statements alone: one account with a stated balance.
        write(data + QStringLiteral("/ledger/balances.csv"),
              "account,date,balance,kind,source\nGirokonto,2026-11-30,3569.95,checking,statement\n");
        write(data + QStringLiteral("/tav.json"), R"({"checking_account": "Girokonto"})");
        UserDefaults defaults(root.filePath(QStringLiteral("settings.ini")));
        Engine engine(root.filePath(QStringLiteral("home")), data, QStringLiteral(PURSLET_SOURCE_DIR "/tav"));
        engine.setUserDefaults(&defaults);
        const QString accounts = data + QStringLiteral("/accounts.html");

        // Drawn in France.
        QLocale::setDefault(QLocale(QStringLiteral("fr_FR")));
        const Engine::Result drawn = engine.render();
        QVERIFY2(drawn.status == 0, qPrintable(drawn.output));
        QVERIFY2(read(accounts).contains(QStringLiteral("3\u202F569,95\u00A0€")), qPrintable(read(accounts)));
        QVERIFY2(read(accounts).contains(QStringLiteral("as of lun. 30 nov. 2026")), qPrintable(read(accounts)));
        QVERIFY(!engine.pagesInOtherForms());

        // The next start is in Germany, on a demo folder, where no refresh runs at the start.
        QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
        QVERIFY(engine.pagesInOtherForms());
        int mornings = 0;
        DailyRefresh::Hooks hooks;
        hooks.now = [] { return QDateTime::currentDateTime(); };
        hooks.linked = [] { return false; };
        hooks.hasStatements = [] { return true; };
        hooks.busy = [&engine] { return engine.busy(); };
        hooks.demo = [] { return true; };
        hooks.morning = [&mornings] { ++mornings; };
        hooks.pagesInOtherForms = [&engine] { return engine.pagesInOtherForms(); };
        hooks.redraw = [&engine] { engine.redraw(); };
        QSignalSpy posted(&NotificationHub::instance(), &NotificationHub::posted);
        {
            DailyRefresh start(hooks, defaults);
            start.scheduleDailyRefresh();
            QTRY_COMPARE_WITH_TIMEOUT(posted.count(), 1, 120000);
        }
        QCOMPARE(posted.first().at(0).toString(), Notice::Rendered);
        QCOMPARE(mornings, 0);
        QVERIFY(!engine.busy());
        const QString german = read(accounts);
        QVERIFY2(german.contains(QStringLiteral("3.569,95\u00A0€")), qPrintable(german));
        QVERIFY(!german.contains(QStringLiteral("3\u202F569,95")));
        QVERIFY2(german.contains(QStringLiteral("as of Mo., 30. Nov. 2026")), qPrintable(german));
        QVERIFY(!engine.pagesInOtherForms());

        // Another start in Germany draws nothing.
        posted.clear();
        DailyRefresh again(hooks, defaults);
        again.scheduleDailyRefresh();
        QTest::qWait(200);
        QCOMPARE(posted.count(), 0);
        QVERIFY(!engine.busy());
    }
};

QTEST_GUILESS_MAIN(TstLocaleStart)
#include "tst_localestart.moc"
