// The pages' figures whole in every locale: a ledger with a day in every month (two-digit days, the longest each
// locale writes) and ten-digit amounts, drawn in the person's forms and shown in the page view; no day, amount or
// figure of the ledger, accounts and budget pages is cut by its column or broken over two lines.

#include "app/WebView.h"
#include "engine/MoneyForms.h"
#include "support/PageScript.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The rows: the 28th of every month of 2026 (two-digit days and every month's name), the largest amounts a person's
// account holds in both signs, and a seven-figure one.
QByteArray ledgerRows()
{
    QByteArray rows = "key,date,account,amount,payee,memo,category,source,statement,feed_id\n";
    for (int month = 1; month <= 12; ++month)
        rows += QStringLiteral("k%1,2026-%2-28,Checking,-%3.45,SHOP %1,,Groceries,statement,,\n")
                    .arg(month)
                    .arg(month, 2, 10, QLatin1Char('0'))
                    .arg(month * 7)
                    .toUtf8();
    rows += "big-out,2026-11-14,Checking,-9999999999.99,HOUSE,,Housing,statement,,\n"
            "big-in,2026-11-13,Checking,9999999999.99,SALE OF A HOUSE,,Income,statement,,\n"
            "mid,2026-12-12,Checking,-1234567.89,BOAT,,Travel,statement,,\n";
    return rows;
}

// Runs a tool of tav/bin for the folder `root` with the forms of `locale`; its output when it fails.
QString runTool(const QStringList& args, const QString& root, const QLocale& locale)
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("HOME"), root);
    env.insert(QStringLiteral("PURSLET_ROOT"), root);
    env.insert(QStringLiteral("PURSLET_TODAY"), QStringLiteral("2026-12-20"));
    env.insert(engine::moneyFormsVariableName(), engine::moneyFormsVariable(locale));
    env.insert(engine::dayFormsVariableName(), engine::dayFormsVariable(locale));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(root);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("/usr/bin/python3"),
            QStringList{QStringLiteral("-I"), QStringLiteral(PURSLET_SOURCE_DIR "/tav/bin/") + args.first()}
                + args.mid(1));
    if (!p.waitForFinished(180000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return args.first() + QStringLiteral(": ") + QString::fromUtf8(p.readAll());
    return {};
}

// Every cell of a figure the page shows whose text is wider than its box or broken over two lines, with its text: the
// ledger's days and amounts, every cell of the tables (the rows here hold short names) and the figure tiles.
const char* kCut = R"JS(JSON.stringify((function(){
  var cells=document.querySelectorAll(
        '#lg-rows .lg-r>div:first-child,#lg-rows .lg-r>div.amt,td,.stat-value'),
      cut=[];
  for(var i=0;i<cells.length;i++){
    var c=cells[i],r=document.createRange();r.selectNodeContents(c);
    var rs=r.getClientRects(),broken=rs.length>1&&rs[0].bottom<=rs[rs.length-1].top;
    if(c.scrollWidth>c.clientWidth||broken)cut.push(c.className+" "+c.textContent.trim())}
  return {cells:cells.length,cut:cut}})()))JS";

} // namespace

class TstPageFit : public QObject
{
    Q_OBJECT

private slots:
    void figuresAreWhole_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("page");
        for (const char* locale : {"en_US", "en_IN", "de_DE", "ja_JP", "pt_BR"})
            for (const char* page : {"ledger.html", "accounts.html", "budget.html"})
                QTest::addRow("%s %s", locale, page) << QString::fromLatin1(locale) << QString::fromLatin1(page);
    }

    void figuresAreWhole()
    {
        QFETCH(QString, locale);
        QFETCH(QString, page);
        const QLocale here(locale);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString root = dir.path();
        QVERIFY(QDir(root).mkpath(QStringLiteral("ledger")));
        QFile rows(root + QStringLiteral("/ledger/transactions.csv"));
        QVERIFY(rows.open(QIODevice::WriteOnly));
        rows.write(ledgerRows());
        rows.close();
        for (const QStringList& args :
             {QStringList{QStringLiteral("import_statements.py"), QStringLiteral("balance"), QStringLiteral("Checking"),
                          QStringLiteral("-9999999999.99"), QStringLiteral("--as-of"), QStringLiteral("2026-12-14")},
              QStringList{QStringLiteral("gen_ledger.py")}, QStringList{QStringLiteral("gen_accounts.py")},
              QStringList{QStringLiteral("gen_budget.py")}}) {
            const QString failed = runTool(args, root, here);
            QVERIFY2(failed.isEmpty(), qPrintable(failed));
        }

        LocalPage view(QUrl::fromLocalFile(root + QLatin1Char('/') + page), root, false, {});
        QSignalSpy loaded(&view, &LocalPage::loaded);
        view.resize(1100, 760);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 60000);
        if (page == QLatin1String("ledger.html"))
            QTRY_VERIFY_WITH_TIMEOUT(
                js(view, QStringLiteral("document.querySelectorAll('#lg-rows .lg-r').length===15")).toBool(), 60000);
        QTest::qWait(200);
        const QJsonObject found =
            QJsonDocument::fromJson(js(view, QString::fromLatin1(kCut)).toString().toUtf8()).object();
        QVERIFY2(found.value(QStringLiteral("cells")).toInt() > 0, "no figures on the page");
        QVERIFY2(
            found.value(QStringLiteral("cut")).toArray().isEmpty(),
            qPrintable(QJsonDocument(found.value(QStringLiteral("cut")).toArray()).toJson(QJsonDocument::Compact)));
    }
};

QTEST_MAIN(TstPageFit)
#include "tst_pagefit.moc"
