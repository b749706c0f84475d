// The rendered pages as the page view shows them: with numbers hidden no amount
// stays readable (in the page's own markup or in what its scripts draw), every
// value a page script puts into markup is text, and the layouts fit the window.

#include "app/WebView.h"
#include "support/PageScript.h"

#include <QDir>
#include <QDirIterator>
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

namespace {

// Passed as PURSLET_TODAY to every tool run, so the demo and ledger pages are generated for the
// same day on every machine.
const char* kToday = "2025-06-20";

QString tavDir()
{
    return QStringLiteral(PURSLET_SOURCE_DIR "/tav");
}

// Starts from the whole system environment and overrides only the day and the data root.
QProcessEnvironment toolEnv(const QString& root)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PURSLET_TODAY"), QString::fromLatin1(kToday));
    env.insert(QStringLiteral("PURSLET_ROOT"), root);
    return env;
}

// Runs python3 in isolated mode (-I) with the given arguments. It returns true only if the run
// ends within 180 s, exits normally and returns code 0; stdout and stderr are merged into out even
// on failure, so callers can print why.
bool runPython(const QStringList& args, const QString& root, const QString& cwd, QString* out)
{
    QProcess p;
    p.setProcessEnvironment(toolEnv(root));
    p.setWorkingDirectory(cwd);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-I")} + args);
    // waitForFinished returns false on timeout, and the short-circuit then skips the exit checks
    // of a process that is still running.
    const bool ok = p.waitForFinished(180000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    *out = QString::fromUtf8(p.readAll());
    return ok;
}

// The script must return a JSON string; invalid JSON or a non-string result yields an empty
// object, so callers' value checks fail instead of crashing.
QJsonObject jsObject(LocalPage& page, const QString& script)
{
    return QJsonDocument::fromJson(js(page, script).toString().toUtf8()).object();
}

// Shows a page at the given size and waits until its scripts have drawn.
bool show(LocalPage& page, const QSize& size)
{
    // The spy is attached before show() so a load signal emitted while showing is not missed.
    QSignalSpy loaded(&page, &LocalPage::loaded);
    page.resize(size);
    page.show();
    if (!QTest::qWaitForWindowExposed(&page))
        return false;
    // Polls every 10 ms for up to 20 s; returning false lets the caller's QVERIFY report a page
    // that never loaded.
    QDeadlineTimer deadline(20000);
    while (loaded.isEmpty() && !deadline.hasExpired())
        QTest::qWait(10);
    if (loaded.isEmpty())
        return false;
    // A fixed pause after the load signal gives the page scripts time to draw before anything is
    // measured.
    QTest::qWait(400);
    return true;
}

// Every text node that reads like money and is on screen: is it under an element the page blurs, strongly enough
// for its type size? A blur's spread under 0.3 of the font size leaves a large figure half legible.
// Chart tooltips (SVG <title>) are not drawn text.
const char* kUnblurredAmounts = R"JS(JSON.stringify((function(){
  var money=/[$€£]\s?\d|\d\.\d\d\b|\b\d{1,3}(,\d{3})+\b/, bad=[];
  function spread(el){for(;el&&el.nodeType===1;el=el.parentElement){
    var m=/blur\(([\d.]+)px\)/.exec(getComputedStyle(el).filter||'');if(m)return parseFloat(m[1])}return 0}
  function blurred(el){return spread(el)>=0.3*parseFloat(getComputedStyle(el).fontSize)}
  function shown(el){for(;el&&el.nodeType===1;el=el.parentElement){
    var s=getComputedStyle(el);if(s.display==='none'||s.visibility==='hidden')return false}return true}
  var w=document.createTreeWalker(document.body,NodeFilter.SHOW_TEXT),n;
  while((n=w.nextNode())){var t=n.nodeValue,p=n.parentElement;
    if(!p||!money.test(t)||p.closest('script,style,title'))continue;
    if(shown(p)&&!blurred(p))bad.push(t.trim().slice(0,100))}
  return {hidden:document.documentElement.classList.contains('pu-private'),bad:bad,
          texts:document.body.innerText.length}})()))JS";

} // namespace

// The demo data is built once in initTestCase and shared: the data functions list its pages, and
// the tests open them from m_root.
class TstPageLook : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void noReadableAmountWhileHidden_data();
    void noReadableAmountWhileHidden();
    void ledgerScriptWritesValuesAsText();
    void layoutsFitTheWindow_data();
    void layoutsFitTheWindow();

private:
    // Lives as long as the test object, so the demo files remain for every slot and are removed
    // afterwards.
    QTemporaryDir m_dir;
    QString m_root;
};

void TstPageLook::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QString out;
    // make_demo.py gets the output folder and the tav folder; the root is empty here, so
    // PURSLET_ROOT is set to an empty string for this run.
    QVERIFY2(runPython({QStringLiteral(PURSLET_SOURCE_DIR "/scripts/make_demo.py"), m_dir.path(), tavDir()}, QString(),
                       m_dir.path(), &out),
             qPrintable(out));
    // The demo writes its pages under data/, which becomes the root for every page test.
    m_root = m_dir.filePath(QStringLiteral("data"));
    QVERIFY(QFile::exists(m_root + QStringLiteral("/ledger.html")));
}

void TstPageLook::noReadableAmountWhileHidden_data()
{
    QTest::addColumn<QString>("page");
    QStringList pages;
    // Recurses into subfolders so card pages under cards/ become rows too, named by their path
    // relative to the root.
    QDirIterator it(m_root, {QStringLiteral("*.html")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        pages << QDir(m_root).relativeFilePath(it.next());
    // Sorted so the rows keep the same order from run to run.
    pages.sort();
    // the demo draws every page the main window and the board show
    for (const char* name : {"today.html", "plans.html", "budget.html", "spend-calendar.html", "ledger.html",
                             "accounts.html", "holdings.html"})
        QVERIFY2(pages.contains(QLatin1String(name)), name);
    // At least one card page must exist, or the card branch of the control check below would go
    // untested.
    QVERIFY(pages.filter(QStringLiteral("cards/")).size() >= 1);
    for (const QString& p : pages)
        QTest::newRow(qPrintable(p)) << p;
}

void TstPageLook::noReadableAmountWhileHidden()
{
    QFETCH(QString, page);
    // The third argument true opens the page with numbers hidden; the "hidden" check below
    // confirms it through the pu-private class on the root element.
    LocalPage view(QUrl::fromLocalFile(m_root + QLatin1Char('/') + page), m_root, true, {});
    QVERIFY(show(view, QSize(1100, 760)));
    const QJsonObject found = jsObject(view, QString::fromLatin1(kUnblurredAmounts));
    QVERIFY(found.value(QStringLiteral("hidden")).toBool());
    // A page with no text at all would pass the amount check trivially, so some drawn text is
    // required.
    QVERIFY(found.value(QStringLiteral("texts")).toInt() > 0);
    const QJsonArray bad = found.value(QStringLiteral("bad")).toArray();
    QVERIFY2(bad.isEmpty(), QJsonDocument(bad).toJson(QJsonDocument::Compact).constData());

    // the control: shown numbers are readable, so the check above is not blind (a plain note's page has none)
    view.setHideNumbers(false);
    // A short pause for the page to drop the blur before the second scan.
    QTest::qWait(100);
    const QJsonObject shownFound = jsObject(view, QString::fromLatin1(kUnblurredAmounts));
    QVERIFY(!shownFound.value(QStringLiteral("hidden")).toBool());
    const bool showsMoney = js(view, QStringLiteral("document.body.innerText.indexOf('$') >= 0")).toBool();
    // Card pages showing no dollar sign may hold no amounts, so the control is required only of
    // other pages or of cards that show one.
    if (showsMoney || !page.startsWith(QLatin1String("cards/")))
        QVERIFY(!shownFound.value(QStringLiteral("bad")).toArray().isEmpty());
}

void TstPageLook::ledgerScriptWritesValuesAsText()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString root = dir.path();
    QVERIFY(QDir().mkpath(root + QStringLiteral("/ledger")));
    // An image whose onerror handler would increment window.__pw if it ever became markup; the
    // doubled quotes are CSV escapes.
    const QString img = QStringLiteral("<img src=x onerror=\"\"window.__pw=(window.__pw||0)+1\"\">");
    QStringList lines{QStringLiteral("key,date,account,amount,payee,memo,category,source,statement,feed_id")};
    // The hostile text goes into date, account, payee, memo and category; k3 is a plain row, so
    // the check below needs more than one drawn row.
    lines << QStringLiteral("k1,\"2025-06-01\"\">%1\",Checking,-5.00,Coffee,,,statement,,").arg(img)
          << QStringLiteral("k2,2025-06-02,\"Bank %1\",-7.00,\"Payee \"\"'><b>%1\",\"memo %1\",\"Cat %1\",statement,,")
                 .arg(img)
          << QStringLiteral("k3,2025-06-03,Checking,-9.00,Plain payee,,,statement,,");
    QFile f(root + QStringLiteral("/ledger/transactions.csv"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(lines.join(QLatin1Char('\n')).toUtf8() + "\n");
    f.close();
    QString out;
    // Generates ledger.html from the CSV, with the temporary folder as both root and working
    // directory.
    QVERIFY2(runPython({tavDir() + QStringLiteral("/bin/gen_ledger.py")}, root, root, &out), qPrintable(out));

    // a hostile jump too: the banner takes its texts from the address
    QUrl url = QUrl::fromLocalFile(root + QStringLiteral("/ledger.html"));
    // A percent-encoded image with its own onerror handler, setting __pw to 9, and a <b> tag, sent
    // through the fragment the banner reads.
    url.setFragment(QStringLiteral("via=%3Cimg%20src%3Dx%20onerror%3Dwindow.__pw%3D9%3E&asof=%3Cb%3Ex&bal=1"));
    LocalPage view(url, root, false, {});
    QVERIFY(show(view, QSize(1100, 760)));
    const QJsonObject found = jsObject(
        view,
        QStringLiteral("JSON.stringify({pw:window.__pw||0,imgs:document.querySelectorAll('main img,main b b').length,"
                       "rows:document.querySelectorAll('#lg-rows "
                       ".lg-r').length,text:document.getElementById('lg-rows').textContent})"));
    // Zero means no handler ran, neither from the rows nor from the fragment.
    QCOMPARE(found.value(QStringLiteral("pw")).toInt(), 0);
    // Counts images inside main, and a b nested inside a b, which would appear if the payee's or
    // the fragment's tags were parsed.
    QCOMPARE(found.value(QStringLiteral("imgs")).toInt(), 0);
    // At least two of the three rows must be drawn, so the hostile rows cannot pass just by being
    // dropped.
    QVERIFY(found.value(QStringLiteral("rows")).toInt() >= 2);
    // the values arrive as the text they are
    QVERIFY(found.value(QStringLiteral("text")).toString().contains(QStringLiteral("Payee \"'><b><img src=x")));
}

void TstPageLook::layoutsFitTheWindow_data()
{
    QTest::addColumn<QSize>("size");
    // The default size and the smallest one; both layouts must fit.
    QTest::newRow("default window") << QSize(1100, 760);
    QTest::newRow("smallest window") << QSize(900, 620);
}

void TstPageLook::layoutsFitTheWindow()
{
    QFETCH(QSize, size);
    {
        // Each block scopes its own view, so the calendar view is destroyed before the ledger view
        // is shown.
        LocalPage view(QUrl::fromLocalFile(m_root + QStringLiteral("/spend-calendar.html")), m_root, false, {});
        QVERIFY(show(view, size));
        // every day's amount fits, and so would the widest one a day can show
        const QJsonObject cal = jsObject(view, QStringLiteral(R"JS(JSON.stringify((function(){
          var cut=[],n=0,c=document.createElement('canvas').getContext('2d');
          document.querySelectorAll('.day .amt').forEach(function(e){n++;c.font=getComputedStyle(e).font;
            var r=e.getBoundingClientRect(),d=e.closest('.day').getBoundingClientRect();
            if(e.scrollWidth>e.clientWidth+0.5||r.right>d.right||r.bottom>d.bottom-1
               ||c.measureText('$999.9k').width>e.clientWidth)
              cut.push(e.textContent+' in '+e.clientWidth+'px')});return {n:n,cut:cut.slice(0,5)}})()))JS"));
        // Without any day amounts the cut check would pass vacuously.
        QVERIFY(cal.value(QStringLiteral("n")).toInt() > 0);
        QVERIFY2(cal.value(QStringLiteral("cut")).toArray().isEmpty(),
                 QJsonDocument(cal.value(QStringLiteral("cut")).toArray()).toJson(QJsonDocument::Compact).constData());
    }
    {
        LocalPage view(QUrl::fromLocalFile(m_root + QStringLiteral("/ledger.html")), m_root, false, {});
        QVERIFY(show(view, size));
        // room is the search field's width minus its padding and 18 px; chars estimates how many
        // average lowercase letters the payee column holds by measuring the alphabet in the
        // field's font.
        const QJsonObject lg = jsObject(view, QStringLiteral(R"JS(JSON.stringify((function(){
          var q=document.getElementById('f-q'),s=getComputedStyle(q),c=document.createElement('canvas').getContext('2d');
          c.font=s.font;var room=q.clientWidth-parseFloat(s.paddingLeft)-parseFloat(s.paddingRight)-18;
          var row=document.querySelector('#lg-rows .lg-r').children;
          return {placeholder:c.measureText(q.placeholder).width,room:room,
                  payee:row[2].clientWidth,account:row[1].clientWidth,category:row[3].clientWidth,
                  amountCut:row[4].scrollWidth>row[4].clientWidth+0.5,
                  chars:Math.floor(row[2].clientWidth/c.measureText('abcdefghijklmnopqrstuvwxyz').width*26)}})()))JS"));
        // with room to spare for a wider system font than this machine's
        QVERIFY2(lg.value(QStringLiteral("placeholder")).toDouble() * 1.25
                     <= lg.value(QStringLiteral("room")).toDouble(),
                 qPrintable(QString::fromUtf8(QJsonDocument(lg).toJson(QJsonDocument::Compact))));
        // The payee column must hold at least 24 average letters.
        QVERIFY2(lg.value(QStringLiteral("chars")).toInt() >= 24,
                 qPrintable(QString::fromUtf8(QJsonDocument(lg).toJson(QJsonDocument::Compact))));
        // The payee column must be wider than the category column.
        QVERIFY(lg.value(QStringLiteral("payee")).toDouble() > lg.value(QStringLiteral("category")).toDouble());
        // The first drawn row's amount is not clipped, within the same 0.5 px tolerance as the
        // calendar.
        QVERIFY(!lg.value(QStringLiteral("amountCut")).toBool());
    }
}

// A full GUI application, since each test shows real page views.
QTEST_MAIN(TstPageLook)
#include "tst_pagelook.moc"
