// The ledger page as the application shows it: its rows arrive through the page
// scheme from the data file beside the page and are drawn, also for a large
// ledger. With PURSLET_LEDGER_BENCH_ROOT set (bench/ledger_page.py) it times a
// data folder made elsewhere and prints the figure.

#include "app/WebView.h"
#include "support/PageScript.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

namespace {

// Milliseconds from asking for the page to its first rows on screen, or -1.
qint64 timeToRows(const QString& root, int* drawn)
{
    QElapsedTimer clock;
    clock.start();
    LocalPage page(QUrl::fromLocalFile(root + QStringLiteral("/ledger.html")), root, false, {});
    page.resize(1100, 760);
    page.show();
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        const int n = js(page, QStringLiteral("document.querySelectorAll('#lg-rows .lg-r').length")).toInt();
        if (n > 0) {
            *drawn = n;
            return clock.elapsed();
        }
        QTest::qWait(5);
    }
    return -1;
}

} // namespace

class TstLedgerPage : public QObject
{
    Q_OBJECT

private slots:
    void rowsArriveThroughThePageScheme();
};

void TstLedgerPage::rowsArriveThroughThePageScheme()
{
    const QString bench = qEnvironmentVariable("PURSLET_LEDGER_BENCH_ROOT");
    QTemporaryDir dir;
    QString root = bench;
    int rows = 0;
    if (root.isEmpty()) {
        QVERIFY(dir.isValid());
        root = dir.path();
        QVERIFY(QDir().mkpath(root + QStringLiteral("/ledger")));
        QFile f(root + QStringLiteral("/ledger/transactions.csv"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("key,date,account,amount,payee,memo,category,source,statement,feed_id\n");
        for (int i = 0; i < 20000; ++i)
            f.write(QStringLiteral("k%1,2025-%2-%3,Checking,-%4.25,PAYEE %5,,,statement,,\n")
                        .arg(i).arg(1 + i % 12, 2, 10, QLatin1Char('0')).arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                        .arg(i % 300).arg(i % 500).toUtf8());
        f.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PURSLET_ROOT"), root);
        env.insert(QStringLiteral("PURSLET_TODAY"), QStringLiteral("2025-12-20"));
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(root);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-I"), QStringLiteral(PURSLET_SOURCE_DIR "/tav/bin/gen_ledger.py")});
        QVERIFY(p.waitForFinished(120000));
        QVERIFY2(p.exitCode() == 0, p.readAll().constData());
    }
    // the first view also starts the web engine; the second is the running application opening the page
    int drawn = 0;
    const qint64 first = timeToRows(root, &drawn);
    QVERIFY2(first >= 0, "the ledger page drew no rows");
    const qint64 ms = timeToRows(root, &drawn);
    QVERIFY2(ms >= 0, "the ledger page drew no rows");
    QVERIFY(drawn > 0);
    if (!bench.isEmpty())
        printf("ledger page: engine start and first rows after %lld ms; first rows after %lld ms\n",
               static_cast<long long>(first), static_cast<long long>(ms));
    // a single screenful is drawn, not the whole ledger
    QVERIFY(drawn < 200);
}

QTEST_MAIN(TstLedgerPage)
#include "tst_ledgerpage.moc"
