// The tray entry's title and menu as a function of the engine's state.

#include "app/MenuBarExtra.h"
#include "HoldingsCases.h"
#include "engine/MoneyForms.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A fixed US English locale, so the expected dollar amounts and thousands separators do not depend
// on the machine's own locale.
const QLocale kUS(QLocale::English, QLocale::UnitedStates);

// Every row starts from one checking account named Everyday. Only the source and the stale day
// count vary. The rows expect effective 1234.56 to show as "$1,235" and networth −20500.4 as
// "−$20,500". They also show "Everyday: $1,235", not the 1300 held in accounts, so the checking
// line carries the effective figure.
Engine::Summary summary(std::optional<QString> source, qint64 staleDays)
{
    Engine::Summary s;
    s.checkingAccount = QStringLiteral("Everyday");
    s.effective = 1234.56;
    s.networth = -20500.4;
    s.balanceDate = QStringLiteral("2026-06-09");
    s.staleDays = staleDays;
    s.source = std::move(source);
    s.accounts.insert(QStringLiteral("Everyday"), 1300.0);
    return s;
}

// The menu reduced to one line per entry: "-" a divider, "[x]" a disabled entry,
// "~" a plain text line.
QStringList lines(const QList<TrayItem>& items)
{
    // Action entries get "[x]" only when disabled, so an enabled "Refresh Now" and a disabled
    // "[x]Refreshing…" stay apart. The "~" on text lines lets menu() strip one character from the
    // first line to get the title.
    QStringList out;
    for (const TrayItem& item : items) {
        if (item.kind == TrayItem::Kind::Divider)
            out << QStringLiteral("-");
        else if (item.kind == TrayItem::Kind::Text)
            out << QStringLiteral("~") + item.title;
        else
            out << (item.enabled ? QString() : QStringLiteral("[x]")) + item.title;
    }
    return out;
}

// The summary gen_today.py writes for the data folder `data` on the day `today`, with the given money forms.
std::optional<Engine::Summary> summaryOfToday(const QString& home, const QString& data, const QString& today,
                                              const QString& money = {})
{
    // The tool gets an environment built from nothing rather than the test's own. It sees only
    // PATH, HOME, a UTF-8 C locale and the PURSLET variables, with PURSLET_APP_BIN set empty.
    QProcess tool;
    QProcessEnvironment env;
    env.insert("PATH", "/usr/bin:/bin");
    env.insert("HOME", home);
    env.insert("LANG", "C.UTF-8");
    env.insert("PURSLET_ROOT", data);
    env.insert("PURSLET_TODAY", today);
    env.insert("PURSLET_APP_BIN", "");
    // The money forms variable is set only when a caller passes forms; otherwise the tool runs
    // without it.
    if (!money.isEmpty())
        env.insert(engine::moneyFormsVariableName(), money);
    tool.setProcessEnvironment(env);
    tool.setWorkingDirectory(data);
    // Python's -I runs the script isolated, ignoring PYTHON* variables and the user's
    // site-packages.
    tool.start("/usr/bin/python3", {"-I", QStringLiteral(PURSLET_SOURCE_DIR "/tav/bin/gen_today.py")});
    // A run that takes over 60 s yields nullopt, so the caller's QVERIFY(summary) fails instead of
    // hanging.
    if (!tool.waitForFinished(60000))
        return std::nullopt;
    QFile written(data + "/today.json");
    if (!written.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The result is whatever today.json holds after the run, parsed by the same fromJson the app
    // uses.
    return Engine::Summary::fromJson(written.readAll());
}

} // namespace

// Lets QTest::addColumn and QFETCH carry an optional summary, including the empty one in "no
// summary yet".
Q_DECLARE_METATYPE(std::optional<Engine::Summary>)

class TstTray : public QObject
{
    Q_OBJECT

private slots:
    void menu_data();
    void menu();
    void jumps();
    void noSecondUpdateCheck();
    void titleFollowsTheProjectionThePageDraws();
    void netWorthNotKnownFromTheHoldingsTool_data();
    void netWorthNotKnownFromTheHoldingsTool();
};

void TstTray::menu_data()
{
    // The columns follow the order in which menu() builds TrayState for items(): summary, hide,
    // busy, linked, statements.
    QTest::addColumn<std::optional<Engine::Summary>>("summary");
    QTest::addColumn<bool>("hide");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<bool>("linked");
    QTest::addColumn<bool>("statements");
    QTest::addColumn<QStringList>("expected");

    // These four lines close every row: open, the update check, a divider, quit.
    const QStringList tail{QStringLiteral("Open Purslet"), QStringLiteral("Check for Updates…"), QStringLiteral("-"),
                           QStringLiteral("Quit Purslet")};
    const auto menu = [&](QStringList head) { return head + tail; };

    // With hide true the title falls back to "Purslet" and no amount line appears, although a
    // summary is there.
    QTest::newRow("numbers hidden: no amount anywhere") << std::optional(summary(std::nullopt, 0)) << true << false
                                                        << true << false << menu({"~Purslet", "-", "Refresh Now"});
    QTest::newRow("no summary yet") << std::optional<Engine::Summary>() << false << false << true << false
                                    << menu({"~Purslet", "-", "Refresh Now"});
    // No source and 0 stale days: the menu has the two amount lines and nothing under them before
    // the divider.
    QTest::newRow("shown, fresh feed: no third line")
        << std::optional(summary(std::nullopt, 0)) << false << false << true << false
        << menu({"~$1,235", "-", "Everyday: $1,235", "Net worth: −$20,500", "-", "Refresh Now"});
    // Source "feed" with 3 stale days adds the warning line, which names the source and the count.
    QTest::newRow("stale feed") << std::optional(summary(QStringLiteral("feed"), 3)) << false << false << true << false
                                << menu({"~$1,235", "-", "Everyday: $1,235", "Net worth: −$20,500",
                                         "~⚠️ feed 3 day(s) stale", "-", "Refresh Now"});
    // With statements true and source "statements", the "as of" line built from balanceDate takes
    // the place of the 4-day stale warning.
    QTest::newRow("statements win over the stale warning")
        << std::optional(summary(QStringLiteral("statements"), 4)) << false << false << false << true
        << menu({"~$1,235", "-", "Everyday: $1,235", "Net worth: −$20,500", "~From statements · as of Jun 9, 2026", "-",
                 "Refresh Now"});
    // Setting networthProblem is enough to turn the net worth line into "not known". The other
    // fields are those of the statements row.
    Engine::Summary unknownWorth = summary(QStringLiteral("statements"), 0);
    unknownWorth.networthProblem = QStringLiteral("holdings.json is not a regular file");
    QTest::newRow("net worth not known: no figure short of the investments")
        << std::optional(unknownWorth) << false << false << false << true
        << menu({"~$1,235", "-", "Everyday: $1,235", "Net worth: not known", "~From statements · as of Jun 9, 2026",
                 "-", "Refresh Now"});
    // While busy, the refresh entry reads "Refreshing…" and is disabled. Hide is also true here,
    // so the title stays "Purslet".
    QTest::newRow("refresh running") << std::optional<Engine::Summary>() << true << true << true << false
                                     << menu({"~Purslet", "-", "[x]Refreshing…"});
    // Refresh stays offered and enabled even with no bank link and no statements.
    QTest::newRow("neither bank link nor statements: refresh still offered")
        << std::optional<Engine::Summary>() << true << false << false << false
        << menu({"~Purslet", "-", "Refresh Now"});
}

void TstTray::menu()
{
    QFETCH(std::optional<Engine::Summary>, summary);
    QFETCH(bool, hide);
    QFETCH(bool, busy);
    QFETCH(bool, linked);
    QFETCH(bool, statements);
    QFETCH(QStringList, expected);
    // The braced list fills TrayState in field order, so it must match that order.
    const QList<TrayItem> items = MenuBarContent::items({summary, hide, busy, linked, statements}, kUS);
    QCOMPARE(lines(items), expected);
    // Every row begins with a "~" title line. mid(1) drops the marker, and menuTitle must give the
    // same text as the menu's first line.
    QCOMPARE(MenuBarContent::menuTitle(summary, hide, kUS), expected.first().mid(1));
}

void TstTray::jumps()
{
    const Engine::Summary s = summary(std::nullopt, 0);
    const QList<TrayItem> items = MenuBarContent::items({s, false, false, true, false}, kUS);
    // Index 0 is the title and 1 the divider, so 2 is the checking line and 3 is net worth.
    const TrayItem& checking = items.at(2);
    QCOMPARE(checking.action, TrayItem::Action::Jump);
    QCOMPARE(checking.info.value(QStringLiteral("tab")).toString(), QStringLiteral("ledger"));
    // The hash must match what ledgerHash builds for the account with the "From the menu bar"
    // label, so the ledger jump lands on that account.
    QCOMPARE(checking.info.value(QStringLiteral("hash")).toString(),
             s.ledgerHash(QStringLiteral("Everyday"), QStringLiteral("From the menu bar")));
    // The net worth line jumps to the accounts tab and carries no other key.
    QCOMPARE(items.at(3).info, (QVariantMap{{QStringLiteral("tab"), QStringLiteral("accounts")}}));
}

// While a check, download or installation runs, the menu offers no second one.
void TstTray::noSecondUpdateCheck()
{
    // Both values run on an otherwise default TrayState, so only the updating flag differs.
    for (const bool updating : {false, true}) {
        TrayState state;
        state.updating = updating;
        const QList<TrayItem> items = MenuBarContent::items(state, kUS);
        // Found by action, not position, because the tail's place depends on the rest of the menu.
        const auto check = std::find_if(items.cbegin(), items.cend(), [](const TrayItem& item) {
            return item.action == TrayItem::Action::CheckForUpdates;
        });
        QVERIFY(check != items.cend());
        QCOMPARE(check->title, QStringLiteral("Check for Updates…"));
        QCOMPARE(check->enabled, !updating);
    }
}

// The today page's generator run on a data folder whose holdings.json it cannot take as the holdings tool writes
// it: the summary the menu is drawn from says net worth is not known, and the menu shows no figure short of the
// investments.
void TstTray::netWorthNotKnownFromTheHoldingsTool_data()
{
    // Rows come from the shared holdings cases: each gives the holdings.json bytes and a text the
    // problem must contain.
    addHoldingsNotAsWrittenRows();
}

void TstTray::netWorthNotKnownFromTheHoldingsTool()
{
    QFETCH(QByteArray, holdings);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString data = dir.path() + "/data";
    // Only these five files are copied. A file missing from the fixture is skipped, but its folder
    // is still made, so ledger/ always exists.
    const QString fixture = QStringLiteral(PURSLET_SOURCE_DIR "/tests/tav/fixtures/today");
    for (const QString& rel : {QString("tav.json"), QString("accounts.json"), QString("ledger/balances.csv"),
                               QString("ledger/statements.csv"), QString("ledger/transactions.csv")}) {
        QVERIFY(QDir().mkpath(QFileInfo(data + "/" + rel).path()));
        if (QFile::exists(fixture + "/" + rel))
            QVERIFY(QFile::copy(fixture + "/" + rel, data + "/" + rel));
    }
    // Empty bytes mean a symbolic link to a path under "unplugged", a folder never created, so
    // holdings.json dangles.
    if (holdings.isEmpty()) {
        QVERIFY(QFile::link(dir.path() + "/unplugged/holdings.json", data + "/holdings.json"));
    } else {
        QFile f(data + "/holdings.json");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(holdings);
    }
    // The tool's day is fixed, so the result does not depend on the real date.
    const auto summary = summaryOfToday(dir.path(), data, QStringLiteral("2026-04-29"));
    QVERIFY(summary);
    QVERIFY(summary->networthProblem);
    // On failure the message shows the problem the tool actually gave.
    QVERIFY2(summary->networthProblem->contains(reason), qPrintable(*summary->networthProblem));
    // No bank link and no statements: the net worth line must still say "not known".
    QStringList shown = lines(MenuBarContent::items({summary, false, false, false, false}, kUS));
    QVERIFY2(shown.contains("Net worth: not known"), qPrintable(shown.join(" | ")));
}

// A laptop of 3,600 on 22 December in every plan, 3,450.81 in the current account, the salary after it: the title
// is the lowest point of the line the Today page draws for the plan that is "as things are", in the person's money.
void TstTray::titleFollowsTheProjectionThePageDraws()
{
    QTemporaryDir dir;
    const QString data = dir.path() + "/data";
    const QString fixture = QStringLiteral(PURSLET_SOURCE_DIR "/tests/tav/fixtures/person");
    // Copies the whole fixture tree. mid(fixture.size()) keeps the leading slash, so each file
    // lands at the same relative path under data.
    QDirIterator files(fixture, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString from = files.next();
        const QString to = data + from.mid(fixture.size());
        QVERIFY(QDir().mkpath(QFileInfo(to).path()));
        QVERIFY(QFile::copy(from, to));
    }
    // The British locale is used twice: once in the variable handed to the tool, once for
    // menuTitle. Both sides therefore format pounds alike.
    const QLocale gb(QLocale::English, QLocale::UnitedKingdom);
    const auto summary = summaryOfToday(dir.path(), data, QStringLiteral("2026-12-15"), engine::moneyFormsVariable(gb));
    QVERIFY(summary);
    // 3,450.81 in the account less the 3,600 laptop gives −149.19, the lowest point before the
    // salary.
    QCOMPARE(summary->effective, -149.19);
    // The page's figure in whole pounds, as the page writes it.
    QCOMPARE(MenuBarContent::menuTitle(summary, false, gb), QStringLiteral("−£149"));
    // The page must show the same figure to the penny, tying the menu title to the number the page
    // draws.
    QFile page(data + "/today.html");
    QVERIFY(page.open(QIODevice::ReadOnly));
    QVERIFY(
        QString::fromUtf8(page.readAll())
            .contains(QStringLiteral("Safe to spend</div><div class=\"stat-value\"><span class=\"num neg\">−£149.19")));
}

// A GUI-less main is enough here, because these tests read menu contents as data and show no
// widget.
QTEST_GUILESS_MAIN(TstTray)
#include "tst_tray.moc"
