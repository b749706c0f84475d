// The Setup tab's decisions and the setup sheets' rules, without widgets.

#include "core/SetupModel.h"
#include "core/SetupRules.h"

#include "support/SetupFixture.h"

#include <QtTest>

using Row = SetupModel::Row;

namespace {

// Header line for the balances.csv fixtures; each data row appended under it gives the same three
// columns.
const QString kBalancesHeader = QStringLiteral("account,balance,date\n");

// Joins every row's mark with single spaces, in row order, so a whole section compares as one
// string; an empty list gives an empty string.
QString marks(const QList<Row>& rows)
{
    QStringList out;
    for (const Row& r : rows)
        out << r.mark();
    return out.join(QLatin1Char(' '));
}

// Returns the first row whose label matches exactly, or null. Callers use the result without
// checking it, so each label they pass must be present.
const Row* rowNamed(const QList<Row>& rows, const QString& label)
{
    for (const Row& r : rows) {
        if (r.label == label)
            return &r;
    }
    return nullptr;
}

} // namespace

// Drives SetupModel and SetupRules as plain values: inputs go in, and marks, titles, hints and
// blocking items come out. Only the folders test touches disk, through the fixture's folders.
class TstSetupModel : public QObject
{
    Q_OBJECT
private slots:
    void looksRight_data();
    void looksRight();
    void namesRules_data();
    void namesRules();
    void stepsFollowPython();

    void folders_data();
    void folders();
    void unnamedCounts_data();
    void unnamedCounts();
    void statusCardTexts();
    void buttonsWhileToolsMissing();
    void pickerAndCaptions();
};

// The rows mark the bounds: 40 characters fail and 41 pass. A "-" or "_" passes only when the
// token ends with "=", a space inside always fails, and "+" and "/" pass anywhere.
void TstSetupModel::looksRight_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<bool>("right");
    // 30 letters plus 30 digits make a 60-character token that passes.
    const QString letters60 = QString(30, QLatin1Char('a')) + QString(30, QLatin1Char('7'));
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("40 letters") << QString(40, QLatin1Char('a')) << false;
    QTest::newRow("41 letters and digits") << QString(40, QLatin1Char('a')) + QLatin1Char('1') << true;
    QTest::newRow("60 letters and digits") << letters60 << true;
    // Replaces the 31st character with a space and keeps the length at 60, so only the blank
    // decides the result.
    QTest::newRow("blank in the middle") << letters60.left(30) + QLatin1Char(' ') + letters60.mid(31) << false;
    QTest::newRow("ends with = and holds -")
        << QString(30, QLatin1Char('a')) + QStringLiteral("-") + QString(28, QLatin1Char('b')) + QLatin1Char('=')
        << true;
    // 20 + 3 + 20 + 1 makes 44 characters. A tab inside passes where a space does not, as long as
    // the token ends with "=".
    QTest::newRow("ends with = and holds a tab, _ and .")
        << QString(20, QLatin1Char('a')) + QStringLiteral("\t_.") + QString(20, QLatin1Char('b')) + QLatin1Char('=')
        << true;
    QTest::newRow("space inside even ending with =")
        << QString(30, QLatin1Char('a')) + QStringLiteral(" b") + QString(20, QLatin1Char('c')) + QLatin1Char('=')
        << false;
    QTest::newRow("- without final =") << QString(30, QLatin1Char('a')) + QLatin1Char('-')
                                              + QString(29, QLatin1Char('b'))
                                       << false;
    QTest::newRow("_ without final =") << QString(30, QLatin1Char('a')) + QLatin1Char('_')
                                              + QString(29, QLatin1Char('b'))
                                       << false;
    QTest::newRow("+ and / anywhere") << QStringLiteral("+/") + QString(50, QLatin1Char('x')) + QStringLiteral("/+")
                                      << true;
    // The leading blank and trailing newline are trimmed first, so these 62 characters count as
    // the 60 that pass.
    QTest::newRow("blank before, line break after") << QStringLiteral(" ") + letters60 + QStringLiteral("\n") << true;
    // 42 characters trim to 40 and fail like the bare 40-character row, so the length is taken
    // after trimming.
    QTest::newRow("40 letters padded to 42")
        << QStringLiteral(" ") + QString(40, QLatin1Char('a')) + QStringLiteral("\n") << false;
    // 45 copies of an accented letter pass, so letters outside ASCII count.
    QTest::newRow("letters of other scripts") << QString(45, QChar(0x00E9)) << true;
}

// Whatever the verdict, every row also checks that trimmedToken drops the leading space and the
// trailing line break.
void TstSetupModel::looksRight()
{
    QFETCH(QString, token);
    QFETCH(bool, right);
    QCOMPARE(SetupRules::looksRight(token), right);
    QVERIFY(!SetupRules::trimmedToken(token).startsWith(QLatin1Char(' ')));
    QVERIFY(!SetupRules::trimmedToken(token).endsWith(QLatin1Char('\n')));
}

// accounts maps ids to names, checking is the chosen checking name and found holds the ids the
// feed reported. Each row gives a verdict and a hint for the sheet and for the wizard.
void TstSetupModel::namesRules_data()
{
    using Names = QMap<QString, QString>;
    QTest::addColumn<Names>("accounts");
    QTest::addColumn<QString>("checking");
    QTest::addColumn<Names>("found");
    QTest::addColumn<bool>("sheetOK");
    QTest::addColumn<QString>("sheetHint");
    QTest::addColumn<bool>("wizardOK");
    QTest::addColumn<QString>("wizardHint");

    const Names found{{"A", "x"}, {"B", "y"}};
    const QString same = QStringLiteral("Two accounts have the same name");
    const QString tick = QStringLiteral("Tick which one is your checking account");
    // Two accounts with the same name fail both checks with the same hint.
    QTest::newRow("two named Visa") << Names{{"A", "Visa"}, {"B", "Visa"}} << "Visa" << found << false << same << false
                                    << same;
    QTest::newRow("distinct, checking not among them")
        << Names{{"A", "Checking"}, {"B", "Visa"}} << "Main" << found << false << tick << false << tick;
    // An empty map and a map of empty names get the same hints. Only the wording differs between
    // the sheet and the wizard.
    QTest::newRow("no names at all") << Names{} << "Checking" << found << false << "Give the accounts names" << false
                                     << "Give every account a name";
    QTest::newRow("every name empty") << Names{{"A", ""}, {"B", ""}} << "" << found << false
                                      << "Give the accounts names" << false << "Give every account a name";
    // Here alone the two checks disagree: the sheet accepts B's empty name, while the wizard,
    // which holds the names against the found ids A and B, rejects it.
    QTest::newRow("checking named, one found account unnamed")
        << Names{{"A", "Checking"}, {"B", ""}} << "Checking" << found << true << tick << false
        << "Give every account a name";
    QTest::newRow("all named with checking")
        << Names{{"A", "Checking"}, {"B", "Visa"}} << "Checking" << found << true << tick << true << tick;
    // Names are compared as they stand, with no case folding and no trimming, so these pairs count
    // as distinct.
    QTest::newRow("case counts: Visa and visa")
        << Names{{"A", "Visa"}, {"B", "visa"}} << "Visa" << found << true << tick << true << tick;
    QTest::newRow("trailing blank is another name")
        << Names{{"A", "Visa "}, {"B", "Visa"}} << "Visa" << found << true << tick << true << tick;
    // Z is not among the found ids, yet its clash with B's "Visa" fails both checks, so duplicates
    // are sought across every account.
    QTest::newRow("a name outside the rows still counts") << Names{{"A", "Checking"}, {"B", "Visa"}, {"Z", "Visa"}}
                                                          << "Checking" << found << false << same << false << same;
}

// A hint is compared only when its verdict is false. The hints on passing rows are never read.
void TstSetupModel::namesRules()
{
    using Names = QMap<QString, QString>;
    QFETCH(Names, accounts);
    QFETCH(QString, checking);
    QFETCH(Names, found);
    QFETCH(bool, sheetOK);
    QFETCH(QString, sheetHint);
    QFETCH(bool, wizardOK);
    QFETCH(QString, wizardHint);
    QCOMPARE(SetupRules::sheetNamesOK(accounts, checking), sheetOK);
    if (!sheetOK)
        QCOMPARE(SetupRules::sheetNamesHint(accounts), sheetHint);
    QCOMPARE(SetupRules::wizardNamesOK(accounts, checking, found), wizardOK);
    if (!wizardOK)
        QCOMPARE(SetupRules::wizardNamesHint(accounts, found), wizardHint);
}

void TstSetupModel::stepsFollowPython()
{
    using S = SetupRules::Step;
    // With Python found there is no Tools step. Without it the list has six steps, and the extra
    // one follows Welcome, as the next two lines show.
    QCOMPARE(SetupRules::steps(true), (QList<S>{S::Welcome, S::Link, S::Pull, S::Names, S::Done}));
    QCOMPARE(SetupRules::steps(false).size(), 6);
    QCOMPARE(SetupRules::moved(S::Welcome, 1, true), S::Link);
    QCOMPARE(SetupRules::moved(S::Welcome, 1, false), S::Tools);
    // Once Python is found on its page, the tools step leaves the list: the index falls back to the first.
    QCOMPARE(SetupRules::indexOf(S::Tools, true), 0);
    // Moving from a step outside the list starts at index 0, Welcome: +1 gives Link and -1 stays
    // at Welcome.
    QCOMPARE(SetupRules::moved(S::Tools, 1, true), S::Link);
    QCOMPARE(SetupRules::moved(S::Tools, -1, true), S::Welcome);
    // moved stops at both ends and does not wrap.
    QCOMPARE(SetupRules::moved(S::Done, 1, true), S::Done);
    QCOMPARE(SetupRules::moved(S::Welcome, -1, true), S::Welcome);
}

// Fixture data folders, read the way the tab reads them.
void TstSetupModel::folders_data()
{
    // Each row names a fixture folder and whether Python counts as found. It then gives the
    // blocking items expected, the status title, the title of the link group, and the two
    // sections' marks as space-joined strings.
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<bool>("python");
    QTest::addColumn<QStringList>("blocking");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("linkGroup");
    QTest::addColumn<QString>("statementMarks");
    QTest::addColumn<QString>("linkMarks");

    // Nothing is written on disk, so the one blocking item reports no link and no statements.
    QTest::newRow("nothing linked") << "empty" << true << QStringList{"no bank link and no statements imported yet"}
                                    << "Not linked to a bank yet"
                                    << "What has to exist"
                                    << "optional optional OK OK optional"
                                    << "OK optional MISSING MISSING MISSING MISSING optional optional OK";
    // Against the row above, only the first link mark changes, and the Python item comes before
    // the bank item in the blocking list.
    QTest::newRow("tools missing too") << "empty" << false
                                       << QStringList{"Python 3 is not installed",
                                                      "no bank link and no statements imported yet"}
                                       << "Not linked to a bank yet"
                                       << "What has to exist"
                                       << "optional optional OK OK optional"
                                       << "MISSING optional MISSING MISSING MISSING MISSING optional optional OK";
    // Statements with a checking balance are enough: nothing blocks, the link group turns optional
    // and no link mark is MISSING.
    QTest::newRow("statements only, checking in the ledger")
        << "statements" << true << QStringList{} << "Running from your statements"
        << "Or link your bank (optional): daily, automatic"
        << "OK optional OK OK OK"
        << "OK optional optional optional optional optional optional OK";
    // The stored link file alone turns the second and third link marks to OK; the blocking item
    // becomes the missing pull.
    QTest::newRow("linked, never pulled")
        << "linked" << true << QStringList{"nothing pulled yet"} << "Linked to SimpleFIN Bridge"
        << "What has to exist"
        << "optional optional OK OK optional"
        << "OK OK OK MISSING MISSING MISSING optional optional OK";
    // The feed lists three accounts and accounts.json names two of them, which leaves the one
    // unnamed account in the blocking list.
    QTest::newRow("linked, pulled, one unnamed")
        << "pulled" << true << QStringList{"1 account still unnamed"} << "Linked to SimpleFIN Bridge"
        << "What has to exist"
        << "optional optional OK OK OK"
        << "OK OK OK OK MISSING OK optional optional OK";
}

namespace {

// Writes only files. "empty" matches no branch and leaves the folders as SetupFolders made them.
void makeFixture(SetupFolders& f, const QString& fixture)
{
    if (fixture == QLatin1String("statements")) {
        SetupFolders::write(f.dataPath("ledger/statements.csv"),
                            "id,account,kind,start,end,file\ns1,Checking,checking,2024-01-01,2024-01-31,a.csv\n");
        SetupFolders::write(f.dataPath("ledger/balances.csv"),
                            (kBalancesHeader + "Checking,100,2024-01-31\n").toUtf8());
    }
    // The link file goes under the fixture's home rather than the data folder. "pulled" builds on
    // everything "linked" writes.
    if (fixture == QLatin1String("linked") || fixture == QLatin1String("pulled"))
        SetupFolders::write(f.home() + "/.config/purslet/simplefin_access_url", "http://u:p@127.0.0.1:1/simplefin");
    if (fixture == QLatin1String("pulled")) {
        SetupFolders::write(f.home() + "/.config/purslet/simplefin_state.json", "{\"last_pull_end\": 1709900000}");
        SetupFolders::write(f.dataPath("ledger/inbox/2024-03-08-simplefin-balances.csv"),
                            "# feed\naccount,balance\nChecking,1\nVisa,2\nSavings,3\n");
        SetupFolders::write(f.dataPath("accounts.json"),
                            "{\"_comment\": \"names\", \"ACT-1\": \"Checking\", \"ACT-2\": \"Visa\"}");
    }
}

} // namespace

void TstSetupModel::folders()
{
    QFETCH(QString, fixture);
    QFETCH(bool, python);
    QFETCH(QStringList, blocking);
    QFETCH(QString, title);
    QFETCH(QString, linkGroup);
    QFETCH(QString, statementMarks);
    QFETCH(QString, linkMarks);

    SetupFolders f;
    QVERIFY(f.isValid());
    makeFixture(f, fixture);
    // The files are written before start(), and the Python flag is set after it and before gather,
    // so the snapshot takes the row's own flag.
    f.start();
    f.engine().setPythonOK(python);
    const SetupModel m(SetupModel::gather(f.engine(), f.store(), f.engine().linkStatus(), false, 9, 15, false, false));

    QCOMPARE(m.blocking(), blocking);
    QCOMPARE(m.statusTitle(), title);
    QCOMPARE(m.linkTitle(), linkGroup);
    QCOMPARE(marks(m.statementsRows()), statementMarks);
    QCOMPARE(marks(m.linkRows()), linkMarks);
    // The warning title is empty exactly when nothing blocks. Its count and plural follow the
    // list: one item gives "1 thing", two give "2 things".
    QCOMPARE(m.warningTitle().isEmpty(), blocking.isEmpty());
    if (!blocking.isEmpty()) {
        QCOMPARE(m.warningTitle(), QStringLiteral("%1 thing%2 would stop the morning refresh right now")
                                       .arg(blocking.size())
                                       .arg(blocking.size() == 1 ? "" : "s"));
        // Each warning line is a blocking item with "· " in front of it.
        QCOMPARE(m.warningLines().first(), QStringLiteral("· ") + blocking.first());
    }
    QVERIFY(m.dataFolderLine().startsWith(QStringLiteral("Data folder: ") + f.data()));
}

void TstSetupModel::unnamedCounts_data()
{
    using Names = QMap<QString, QString>;
    QTest::addColumn<int>("found");
    QTest::addColumn<Names>("accounts");
    QTest::addColumn<Names>("fresh");
    QTest::addColumn<int>("unnamed");
    QTest::addColumn<QString>("item");

    // 3 found less 2 named leaves 1 unnamed, reported as one blocking item.
    QTest::newRow("3 found, 2 named") << 3 << Names{{"A", "Checking"}, {"B", "Visa"}} << Names{} << 1
                                      << "1 account still unnamed";
    // The two fresh ids from the pull add to that: 3 − 2 + 2 = 3, with the plural "accounts".
    QTest::newRow("and two new from the pull") << 3 << Names{{"A", "Checking"}, {"B", "Visa"}}
                                               << Names{{"C", "x"}, {"D", "y"}} << 3 << "3 accounts still unnamed";
    // With 1 found against 3 stored names, the count stays at 0 rather than going negative, and
    // nothing blocks.
    QTest::newRow("fewer found than named adds nothing")
        << 1 << Names{{"A", "Checking"}, {"B", "Visa"}, {"C", ""}} << Names{} << 0 << "";
}

void TstSetupModel::unnamedCounts()
{
    using Names = QMap<QString, QString>;
    QFETCH(int, found);
    QFETCH(Names, accounts);
    QFETCH(Names, fresh);
    QFETCH(int, unnamed);
    QFETCH(QString, item);
    SetupModel::Inputs in;
    in.status.linked = true;
    in.status.lastPull = QDateTime(QDate(2024, 3, 8), QTime(9, 0), Qt::UTC);
    // The last pull is 20 seconds before now, which the summary shows as "just now".
    in.now = in.status.lastPull->addSecs(20);
    in.status.accountsFound = found;
    in.accounts = accounts;
    in.unnamedAccounts = fresh;
    in.checkingAccount = QStringLiteral("Checking");
    in.known = {QStringLiteral("Checking"), QStringLiteral("Visa")};
    const SetupModel m(in);
    QCOMPARE(m.unnamed(), unnamed);
    QCOMPARE(m.blocking(), item.isEmpty() ? QStringList{} : QStringList{item});
    QVERIFY(m.statusSummary().endsWith(QStringLiteral(" · last pull just now")));
    // The names sheet starts from the store's names, with the feed's names for new ids only.
    const Names merged = m.mergedFound();
    // For each fresh id the stored name wins when there is one; otherwise the feed's name is used.
    for (auto it = fresh.cbegin(); it != fresh.cend(); ++it)
        QCOMPARE(merged.value(it.key()), accounts.value(it.key(), it.value()));
}

void TstSetupModel::statusCardTexts()
{
    SetupModel::Inputs in;
    in.status.linked = true;
    in.status.accountsFound = 1;
    in.accounts = {{QStringLiteral("A"), QStringLiteral("Checking")}};
    // "checking" differs only in case from the known "Checking", and the summary reports it as not
    // set, so the match is case-sensitive.
    in.checkingAccount = QStringLiteral("checking"); // differs in case from the ledger's name
    in.known = {QStringLiteral("Checking")};
    SetupModel linked(in);
    QCOMPARE(linked.statusSummary(), QStringLiteral("1 account · 1 named · checking = not set · last pull never"));
    // Only the pull item blocks, even though checking is unmatched.
    QCOMPARE(linked.blocking(), QStringList{"nothing pulled yet"}); // nothing pulled: the checking test waits

    // Clears the link status, so the summary switches to the statements wording and counts the two
    // known accounts.
    in.status = {};
    in.hasStatements = true;
    in.checkingAccount = QStringLiteral("Checking");
    in.known = {QStringLiteral("Checking"), QStringLiteral("Visa")};
    QCOMPARE(SetupModel(in).statusSummary(),
             QStringLiteral("2 accounts from imported statements · checking = Checking. No bank link: import each new "
                            "statement as it comes, or link a bank below for a daily refresh."));
    // With no pending pull, an all-caps checking name now blocks on its own.
    in.checkingAccount = QStringLiteral("CHECKING");
    QCOMPARE(SetupModel(in).blocking(), QStringList{"which account is checking isn't set"});
}

// Without Python, rows that need the tools are disabled. The statements row still offers its
// Manage… button, and the Python row offers an install.
void TstSetupModel::buttonsWhileToolsMissing()
{
    SetupModel::Inputs in;
    in.pythonOK = false;
    in.hasStatements = true;
    in.status.linked = true;
    in.status.lastPull = QDateTime::currentDateTimeUtc();
    in.now = *in.status.lastPull;
    // This host appears in the bridge row's button title.
    in.bankFeedHost = QStringLiteral("bridge.example");
    const SetupModel m(in);
    const QList<Row> first = m.statementsRows();
    const QList<Row> second = m.linkRows();
    QVERIFY(rowNamed(first, "Statements from your bank's website")->disabled);
    QCOMPARE(rowNamed(first, "Statements from your bank's website")->trailingTitle, QStringLiteral("Manage…"));
    QVERIFY(!rowNamed(first, "Statements from your bank's website")->trailingDisabled);
    QVERIFY(rowNamed(first, "Your budget (optional)")->disabled);
    QVERIFY(rowNamed(first, "Your budget (optional)")->trailingDisabled);
    QVERIFY(rowNamed(first, "Your iPhone, iPad or Vision Pro (optional)")->disabled);
    QVERIFY(rowNamed(first, "Investments (optional)")->disabled);
    QCOMPARE(rowNamed(second, "Python 3")->actionTitle, QStringLiteral("Install…"));
    QVERIFY(!rowNamed(second, "Python 3")->disabled);
    QCOMPARE(rowNamed(second, "A SimpleFIN Bridge account")->actionTitle, QStringLiteral("Open bridge.example"));
    QVERIFY(!rowNamed(second, "A SimpleFIN Bridge account")->disabled);
    QCOMPARE(rowNamed(second, "Linked with a setup token")->actionTitle, QStringLiteral("Re-link…"));
    QVERIFY(rowNamed(second, "Linked with a setup token")->disabled);
    QCOMPARE(rowNamed(second, "A first pull")->actionTitle, QStringLiteral("Pull again"));
    QVERIFY(!rowNamed(second, "Names for the accounts")->disabled);
    QVERIFY(!rowNamed(second, "Your AI (optional)")->disabled);
    // The last row of each section carries the last flag.
    QVERIFY(second.last().last && first.last().last);

    // The second model finds Python but is working, unlinked and has no statements, so the pull
    // button shows progress and is disabled.
    in.pythonOK = true;
    in.working = true;
    in.status.linked = false;
    in.status.lastPull.reset();
    in.hasStatements = false;
    const SetupModel idle(in);
    const Row* pull = rowNamed(idle.linkRows(), "A first pull");
    QCOMPARE(pull->actionTitle, QStringLiteral("Working…"));
    QVERIFY(pull->disabled);
    QVERIFY(rowNamed(idle.linkRows(), "Names for the accounts")->disabled);
    QCOMPARE(rowNamed(idle.linkRows(), "Which one is checking")->mark(), QStringLiteral("MISSING"));
}

void TstSetupModel::pickerAndCaptions()
{
    SetupModel::Inputs in;
    in.known = {QStringLiteral("Checking"), QStringLiteral("Visa")};
    in.checkingAccount = QStringLiteral("Visa");
    in.bills = 0;
    in.incomes = 2;
    in.copied = true;
    // The placeholder comes first, then the known names, so "Visa" sits at index 2. An empty name
    // gives 0, and a name that is not known gives -1.
    QCOMPARE(SetupModel(in).pickerChoices(), (QStringList{"choose…", "Checking", "Visa"}));
    QCOMPARE(SetupModel(in).pickerIndex(), 2);
    in.checkingAccount = QString();
    QCOMPARE(SetupModel(in).pickerIndex(), 0);
    in.checkingAccount = QStringLiteral("Gone");
    QCOMPARE(SetupModel(in).pickerIndex(), -1);

    // When left unset, the refresh time reads 09:15 and runs only while the app is open.
    QCOMPARE(SetupModel(in).refreshDetail(), QStringLiteral("every day at 09:15 · only while the app is open"));
    in.loginItem = true;
    in.refreshHour = 7;
    in.refreshMinute = 5;
    // Hour 7 and minute 5 are zero-padded to 07:05, and the login item changes the second half of
    // the text.
    QCOMPARE(SetupModel(in).refreshDetail(), QStringLiteral("every day at 07:05 · starts at login"));

    const QList<Row> rows = SetupModel(in).linkRows();
    const Row* bills = rowNamed(rows, "Your bills & incomes (optional)");
    QCOMPARE(bills->mark(), QStringLiteral("optional"));
    // Zero bills still leave the row optional; the detail reports both counts.
    QCOMPARE(bills->detail, QStringLiteral("0 bills · 2 known incomes — what makes the projection yours"));
    QCOMPARE(rowNamed(rows, "Your AI (optional)")->actionTitle, QStringLiteral("Prompt copied ✓"));

    // A nonzero first count wins over the second and gives the found message, plural for 2 and
    // singular for 1.
    QCOMPARE(SetupModel::pullMessage(2, 1, "x"), QStringLiteral("2 new accounts found — name them below."));
    QCOMPARE(SetupModel::pullMessage(1, 0, "x"), QStringLiteral("1 new account found — name them below."));
    QCOMPARE(SetupModel::pullMessage(0, 0, "x"), QStringLiteral("Pulled."));
    // With no new accounts but a nonzero second count, the third argument is returned unchanged;
    // two zeros give "Pulled.".
    QCOMPARE(SetupModel::pullMessage(0, 3, "It failed."), QStringLiteral("It failed."));
}

QTEST_MAIN(TstSetupModel)
#include "tst_setupmodel.moc"
