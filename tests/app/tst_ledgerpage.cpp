// The ledger page as the application shows it: its rows arrive through the page
// scheme from the data file beside the page and are drawn, also for a large
// ledger; the newest rows show from the page itself before the file is read.
// With PURSLET_LEDGER_BENCH_ROOT set (bench/ledger_page.py) it times a data
// folder made elsewhere and prints the figures.

#include "app/WebView.h"
#include "platform/Notifications.h"
#include "support/PageScript.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

#include <memory>

namespace {

const int kRows = 20000;

bool waitFor(LocalPage& page, const QString& script, int ms = 60000)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        if (js(page, script).toBool())
            return true;
        QTest::qWait(5);
    }
    return false;
}

const QString kDrawn = QStringLiteral("document.querySelectorAll('#lg-rows .lg-r').length>0");
const QString kReady = QStringLiteral("document.getElementById('lg-src').getAttribute('data-ready')==='1'");

QUrl ledgerUrl(const QString& root, const QString& fragment = {})
{
    QUrl url = QUrl::fromLocalFile(root + QStringLiteral("/ledger.html"));
    if (!fragment.isEmpty())
        url.setFragment(fragment);
    return url;
}

std::unique_ptr<LocalPage> openLedger(const QString& root, const QString& fragment = {},
                                      const QStringList& reloadOn = {})
{
    auto page = std::make_unique<LocalPage>(ledgerUrl(root, fragment), root, false, reloadOn);
    page->resize(1100, 760);
    page->show();
    return page;
}

// The summary line and the rows on screen, as text.
QString shown(LocalPage& page)
{
    return js(page, QStringLiteral("document.querySelector('.lg-sum').innerText+'|'+"
                                   "document.getElementById('lg-rows').innerText"))
        .toString();
}

// Writes the ledger's rows (after the header) and draws the page as a render does; an empty text when it was drawn.
QString drawLedger(const QString& root, const QByteArray& rows)
{
    if (!QDir().mkpath(root + QStringLiteral("/ledger")))
        return QStringLiteral("no ledger folder");
    QFile f(root + QStringLiteral("/ledger/transactions.csv"));
    if (!f.open(QIODevice::WriteOnly))
        return f.errorString();
    f.write("key,date,account,amount,payee,memo,category,source,statement,feed_id\n" + rows);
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
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString::fromUtf8(p.readAll());
    return {};
}

// The filters as the page shows them: each one's chosen text, the search and the summary's row count.
QString filters(LocalPage& page)
{
    return js(page, QStringLiteral("['f-account','f-month','f-category','f-card'].map(function(id){"
                                   "var s=document.getElementById(id);return s.options[s.selectedIndex].text})"
                                   ".concat([document.getElementById('f-q').value,"
                                   "document.getElementById('s-count').textContent]).join(' | ')"))
        .toString();
}

// Chooses the option of a filter by its text, as a person does.
void choose(LocalPage& page, const QString& id, const QString& text)
{
    js(page, QStringLiteral("(function(){var s=document.getElementById('%1');for(var i=0;i<s.options.length;i++)"
                            "if(s.options[i].text==='%2')s.selectedIndex=i;"
                            "s.dispatchEvent(new Event('input',{bubbles:true}));"
                            "s.dispatchEvent(new Event('change',{bubbles:true}));return true})()")
                 .arg(id, text));
}

} // namespace

class TstLedgerPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void rowsArriveThroughThePageScheme();
    void newestRowsShowBeforeTheDataFileAndMatchIt();
    void lastRowsAndSearchReachBeyondTheFirstScreen();
    void aJumpShowsOnlyItsRows();
    void filtersStayAcrossAReload_data();
    void filtersStayAcrossAReload();
    void aLongCardNameIsCutShortInThePicker();

private:
    QTemporaryDir m_dir;
    QString m_root;
};

void TstLedgerPage::initTestCase()
{
    m_root = qEnvironmentVariable("PURSLET_LEDGER_BENCH_ROOT");
    if (!m_root.isEmpty())
        return;
    QVERIFY(m_dir.isValid());
    m_root = m_dir.path();
    // a payee of its own on one row far below the first screen, and the oldest row on a day of its own
    QByteArray rows = "k-old,2024-06-30,Savings,12.34,OLDEST ROW,,,statement,,\n"
                      "k-far,2025-01-15,Checking,-7.77,ZEBRA LONE PAYEE,far memo,,statement,,\n";
    for (int i = 0; i < kRows - 2; ++i)
        rows += QStringLiteral("k%1,2025-%2-%3,Checking,-%4.25,PAYEE %5,,,statement,,\n")
                    .arg(i)
                    .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                    .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                    .arg(i % 300)
                    .arg(i % 500)
                    .toUtf8();
    const QString failure = drawLedger(m_root, rows);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void TstLedgerPage::rowsArriveThroughThePageScheme()
{
    // the first view also starts the web engine; the second is the running application opening the page
    qint64 shownMs[2] = {-1, -1};
    qint64 readyMs = -1;
    int drawn = 0;
    for (qint64& ms : shownMs) {
        QElapsedTimer clock;
        clock.start();
        auto page = openLedger(m_root);
        QVERIFY2(waitFor(*page, kDrawn), "the ledger page drew no rows");
        ms = clock.elapsed();
        QVERIFY2(waitFor(*page, kReady), "the ledger page never read its data file");
        readyMs = clock.elapsed();
        drawn = js(*page, QStringLiteral("document.querySelectorAll('#lg-rows .lg-r').length")).toInt();
    }
    if (!qEnvironmentVariableIsEmpty("PURSLET_LEDGER_BENCH_ROOT"))
        printf("ledger page: engine start and first rows after %lld ms; first rows after %lld ms; "
               "every row ready after %lld ms\n",
               static_cast<long long>(shownMs[0]), static_cast<long long>(shownMs[1]), static_cast<long long>(readyMs));
    // a screenful is drawn, not the whole ledger
    QVERIFY(drawn > 0);
    QVERIFY(drawn < 200);
}

void TstLedgerPage::newestRowsShowBeforeTheDataFileAndMatchIt()
{
    if (!qEnvironmentVariableIsEmpty("PURSLET_LEDGER_BENCH_ROOT"))
        QSKIP("timing a folder made elsewhere");
    // a data file of another render: the page waits for its own and meanwhile shows the rows it carries
    const QString data = m_root + QStringLiteral("/ledger-data.json");
    QFile file(data);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray right = file.readAll();
    file.close();
    QByteArray stale = right;
    stale.replace(7, 4, "0000");
    QVERIFY(stale != right);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(stale);
    file.close();

    auto page = openLedger(m_root);
    QVERIFY(waitFor(*page, kDrawn));
    QTest::qWait(300);
    QVERIFY(!js(*page, kReady).toBool());
    const QString early = shown(*page);
    QVERIFY2(early.startsWith(QStringLiteral("20,000 rows")), qPrintable(early));
    QVERIFY2(early.contains(QStringLiteral("PAYEE")), qPrintable(early));

    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(right);
    file.close();
    QVERIFY(waitFor(*page, kReady, 20000));
    QCOMPARE(shown(*page), early);
}

void TstLedgerPage::lastRowsAndSearchReachBeyondTheFirstScreen()
{
    if (!qEnvironmentVariableIsEmpty("PURSLET_LEDGER_BENCH_ROOT"))
        QSKIP("timing a folder made elsewhere");
    auto page = openLedger(m_root);
    QVERIFY(waitFor(*page, kReady));

    js(*page, QStringLiteral("window.scrollTo(0,document.body.scrollHeight);true"));
    QVERIFY2(
        waitFor(*page,
                QStringLiteral("(function(){var r=document.querySelectorAll('#lg-rows .lg-r');"
                               "return r.length>0&&r[r.length-1].innerText.indexOf('OLDEST ROW')>=0})()"),
                10000),
        qPrintable(js(*page, QStringLiteral("document.getElementById('lg-rows').innerText.slice(-300)")).toString()));
    // the oldest row lies inside the page, on screen
    QVERIFY(js(*page, QStringLiteral("(function(){var r=document.querySelectorAll('#lg-rows .lg-r');"
                                     "var b=r[r.length-1].getBoundingClientRect();"
                                     "return b.top>=0&&b.bottom<=window.innerHeight+1})()"))
                .toBool());

    // the search finds a row far below the first screen, by payee and by memo, and totals it alone
    for (const QString& q : {QStringLiteral("zebra lone"), QStringLiteral("FAR MEMO")}) {
        js(*page, QStringLiteral("window.scrollTo(0,0);var q=document.getElementById('f-q');q.value='%1';"
                                 "q.dispatchEvent(new Event('input'));true")
                      .arg(q));
        const QString text = shown(*page);
        QVERIFY2(text.startsWith(QStringLiteral("1 row")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("out $7.77")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("ZEBRA LONE PAYEE")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("15 Jan 2025")), qPrintable(text));
    }
    // and with the search cleared every row counts again
    js(*page,
       QStringLiteral("var q=document.getElementById('f-q');q.value='';q.dispatchEvent(new Event('input'));true"));
    QVERIFY2(shown(*page).startsWith(QStringLiteral("20,000 rows")), qPrintable(shown(*page)));
}

void TstLedgerPage::aJumpShowsOnlyItsRows()
{
    if (!qEnvironmentVariableIsEmpty("PURSLET_LEDGER_BENCH_ROOT"))
        QSKIP("timing a folder made elsewhere");
    // opened for one account the page never shows the newest rows of all accounts first
    auto page = openLedger(m_root, QStringLiteral("account=Savings"));
    QVERIFY(waitFor(*page, kDrawn));
    const QString text = shown(*page);
    QVERIFY2(text.startsWith(QStringLiteral("1 row")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("OLDEST ROW")), qPrintable(text));
    QVERIFY(js(*page, kReady).toBool());
}

void TstLedgerPage::filtersStayAcrossAReload_data()
{
    QTest::addColumn<QString>("fragment");
    QTest::newRow("opened plainly") << QString();
    QTest::newRow("opened by a jump to another account") << QStringLiteral("account=Checking&n=1");
}

// What a person chose stays when a render redraws the page under them, even where the new render numbers the
// accounts and categories otherwise; a new jump starts afresh.
void TstLedgerPage::filtersStayAcrossAReload()
{
    if (!qEnvironmentVariableIsEmpty("PURSLET_LEDGER_BENCH_ROOT"))
        QSKIP("timing a folder made elsewhere");
    QFETCH(QString, fragment);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString root = dir.path();
    const QByteArray rows = "k1,2025-11-03,Checking,-12.00,ZZQ TEA ROOM,,Dining,statement,,\n"
                            "k2,2025-11-09,Savings,-4.50,ZZQ TEA SHOP,,Dining,statement,,\n"
                            "k3,2025-12-01,Savings,-8.00,ZZQ TEA SHOP,,Dining,statement,,\n"
                            "k4,2025-11-15,Savings,-60.00,ZZQ GROCER,,Groceries,statement,,\n"
                            "k5,2025-12-10,Checking,900.00,ZZQ PAY,,Income,statement,,\n";
    QString failed = drawLedger(root, rows);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));

    auto page = openLedger(root, fragment, {Notice::Rendered});
    QVERIFY(waitFor(*page, kReady));
    choose(*page, QStringLiteral("f-account"), QStringLiteral("Savings"));
    choose(*page, QStringLiteral("f-month"), QStringLiteral("November 2025"));
    choose(*page, QStringLiteral("f-category"), QStringLiteral("Dining"));
    js(*page, QStringLiteral("var q=document.getElementById('f-q');q.value='tea';"
                             "q.dispatchEvent(new Event('input'));true"));
    const QString chosen = QStringLiteral("Savings | November 2025 | Dining | Any card | tea | 1 row");
    QCOMPARE(filters(*page), chosen);

    // a render with rows of new accounts and categories newer than all the others: the tables come in another order
    failed = drawLedger(root, rows
                                  + "k6,2025-12-19,Brokerage,-1.00,ZZQ FEE,,Fees,statement,,\n"
                                    "k7,2025-12-18,Amex,-2.00,ZZQ TEA CART,,Coffee,statement,,\n");
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    QSignalSpy loaded(page.get(), &LocalPage::loaded);
    js(*page, QStringLiteral("window.beforeReload=1;true"));
    NotificationHub::instance().post(Notice::Rendered);
    QTRY_VERIFY_WITH_TIMEOUT(loaded.count() >= 1, 15000);
    QVERIFY(waitFor(*page, kReady));
    QVERIFY(js(*page, QStringLiteral("window.beforeReload")).isNull()); // a page loaded anew
    QCOMPARE(filters(*page), chosen);

    // a person's change after the reload is what the next reload keeps
    choose(*page, QStringLiteral("f-account"), QStringLiteral("All accounts"));
    const QString changed = QStringLiteral("All accounts | November 2025 | Dining | Any card | tea | 2 rows");
    QCOMPARE(filters(*page), changed);
    NotificationHub::instance().post(Notice::Rendered);
    QTRY_VERIFY_WITH_TIMEOUT(loaded.count() >= 2, 15000);
    QVERIFY(waitFor(*page, kReady));
    QCOMPARE(filters(*page), changed);

    // a jump to the page is a new address: it shows what it asks for
    page->setFile(ledgerUrl(root, QStringLiteral("account=Amex&n=2")));
    QTRY_COMPARE_WITH_TIMEOUT(filters(*page),
                              QStringLiteral("Amex | All months | All categories | Any card |  | 1 row"), 15000);
}

// A card named with 300 characters: the "+ card" picker stays a picker's width, inside the window, and the name is
// cut short with its whole text left to the tooltip.
void TstLedgerPage::aLongCardNameIsCutShortInThePicker()
{
    if (!qEnvironmentVariableIsEmpty("PURSLET_LEDGER_BENCH_ROOT"))
        QSKIP("timing a folder made elsewhere");
    const QString root = m_dir.filePath(QStringLiteral("long-card"));
    QVERIFY(QDir().mkpath(root));
    const QString name = QStringLiteral("Holiday ").repeated(37) + QStringLiteral("Trip");
    QFile cards(root + QStringLiteral("/cards.json"));
    QVERIFY(cards.open(QIODevice::WriteOnly));
    cards.write(
        QJsonDocument(QJsonObject{{QStringLiteral("cards"),
                                   QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("trip")},
                                                          {QStringLiteral("name"), name},
                                                          {QStringLiteral("color"), QStringLiteral("#6a8caf")}}}},
                                  {QStringLiteral("tags"), QJsonObject()},
                                  {QStringLiteral("untags"), QJsonObject()}})
            .toJson());
    cards.close();
    const QString failure = drawLedger(root, "k1,2025-12-01,Checking,-4.50,COFFEE BAR,,,statement,,\n");
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    auto page = openLedger(root);
    QVERIFY(waitFor(*page, kDrawn));
    QVERIFY(js(*page, QStringLiteral("document.querySelector('.tagbtn').click();true")).toBool());
    const QJsonObject menu =
        QJsonDocument::fromJson(
            js(*page, QStringLiteral("(function(){var m=document.getElementById('lg-menu'),n=m.querySelector('.nm');"
                                     "return JSON.stringify({shown:getComputedStyle(m).display,width:m.offsetWidth,"
                                     "right:m.getBoundingClientRect().right,view:window.innerWidth,"
                                     "cut:n.scrollWidth>n.clientWidth,title:n.title})})()"))
                .toString()
                .toUtf8())
            .object();
    QCOMPARE(menu.value(QStringLiteral("shown")).toString(), QStringLiteral("block"));
    QVERIFY2(menu.value(QStringLiteral("width")).toInt() <= 360,
             qPrintable(QString::number(menu.value("width").toInt())));
    QVERIFY(menu.value(QStringLiteral("right")).toDouble() <= menu.value(QStringLiteral("view")).toDouble());
    QVERIFY(menu.value(QStringLiteral("cut")).toBool());
    QCOMPARE(menu.value(QStringLiteral("title")).toString(), name);
}

QTEST_MAIN(TstLedgerPage)
#include "tst_ledgerpage.moc"
