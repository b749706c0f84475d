#include "app/Banners.h"
#include "app/MainView.h"
#include "app/WebView.h"
#include "board/AddSheet.h"
#include "board/CardWizard.h"
#include "budget/BudgetEditor.h"
#include "engine/Engine.h"
#include "investments/InvestmentsView.h"
#include "model/CardsStore.h"
#include "model/ConfigStore.h"
#include "platform/Notifications.h"
#include "platform/Queues.h"
#include "platform/UserDefaults.h"
#include "setup/FirstRunWizard.h"
#include "setup/SetupView.h"
#include "statements/ImportView.h"

#include "WriteFile.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include <cstdio>
#include <memory>

namespace {

// Keeps a text trace of every ticker call, so a test can compare the exact order, for example
// "start 7", "refresh", "start 3", "stop"; start records its minutes.
class FakeTicker : public TickerModel
{
public:
    // Grows for the whole life of one FakeTicker; init makes a new one for each test, so each test
    // starts from an empty list.
    QStringList calls;
    void start(int minutes) override { calls << QStringLiteral("start %1").arg(minutes); }
    void refresh() override { calls << QStringLiteral("refresh"); }
    void stop() override { calls << QStringLiteral("stop"); }
};

// Engine tools that only say what they were asked: each appends its name and
// arguments to calls.jsonl in the data folder. The dry run and the budget import
// answer from files the test writes.
const char* kFakeTool = R"PY(
import json, os, sys, time
name = os.path.basename(sys.argv[0])
with open("calls.jsonl", "a") as f:
    f.write(json.dumps({"tool": name, "args": sys.argv[1:], "t": time.time()}) + "\n")
reply = "reply-" + name + ".json"
if os.path.exists(reply):
    with open(reply) as f:
        r = json.load(f)
    if r.get("write"):
        with open(r["write"], "w") as f:
            f.write("{}")
    sys.stdout.write(r.get("output", ""))
    sys.exit(r.get("status", 0))
)PY";

// The page posts one "categorize" message as it loads, and only when the purslet message handler
// is present, so it does nothing where there is no bridge. The match carries spaces on both sides
// so that categorizeFromThePage can check the tool gets it trimmed.
const char* kBudgetPage = R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><title>Budget</title></head>
<body><h1>Budget</h1>
<script>
function send() {
  const m = {type: "categorize", match: "  Costco Wholesale ", category: "Groceries"};
  if (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.purslet)
    window.webkit.messageHandlers.purslet.postMessage(m);
}
send();
</script></body></html>
)HTML";

} // namespace

// Each slot gets a fresh engine, stores and ticker from init; data-driven rows reuse their
// function's folder, so only the calls log is cleared between rows.
class TstMainView : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void freshWindowShowsToday();
    void firstStartOpensSetupAndWizard();
    void laterStartWithoutWizard();
    void setupTabAsksForSettings();
    void notificationsOpenTheirSheets_data();
    void notificationsOpenTheirSheets();
    void secondSheetWaitsForTheFirst();
    void importWaitsForTheFirstRunWizard();
    void jumpsStampAndSelect();
    void openWithoutInfoDoesNothing();
    void jumpToForbiddenTabKeepsTab();
    void pageFollowsLatestJump();
    void toolbarFollowsEngine_data();
    void toolbarFollowsEngine();
    void addMenuItems();
    void statementsFromOutsideEnableRefresh();
    void everyButtonAndItemHasAnIcon();
    void revealAndHideSetting_data();
    void revealAndHideSetting();
    void cardWizardFollowsHiddenNumbers();
    void errorBannerShowsAndDismisses();
    void errorBannerFollowsTheFiles_data();
    void errorBannerFollowsTheFiles();
    void clashSaidInLogAndBanner();
    void cardWithoutANameNamedInTheLog();
    void newAccountsBanner();
    void pythonBanner();
    void logPane();
    void tickerHooks();
    void tickerStripTapShowsHoldings();
    void ingestAlert_data();
    void ingestAlert();
    void ingestRefusedWhileBusy();
    void fileThemRefusedWhileBusy();
    void budgetImport_data();
    void budgetImport();
    void budgetPickerCancelled();
    void ledgerMessagesReachCards();
    void categorizeFromThePage();

private:
    // Builds the view once per test and keeps it in m_view, so cleanup frees it before the engine
    // and stores it refers to.
    MainView* makeView();
    // Reads back the tools run so far, in the order they were appended.
    QList<QJsonObject> calls() const;
    void setReply(const QString& tool, int status, const QString& output, const QString& write = {});
    // Closes whatever alert and sheet are up, including any that open after the first closes.
    void closeSheets();

    // Shared by every test function: it holds the tools made once and one run folder per function.
    QTemporaryDir m_dir;
    QString m_data;
    QString m_tav;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<Engine> m_engine;
    std::unique_ptr<ConfigStore> m_store;
    std::unique_ptr<CardsStore> m_cards;
    std::unique_ptr<FakeTicker> m_ticker;
    std::unique_ptr<MainView> m_view;
    // What the statements picker hook returns; an empty list is what a cancelled picker gives.
    QList<QUrl> m_pickStatements;
    // What the budget picker hook returns; no value acts as a cancelled picker, as
    // budgetPickerCancelled checks.
    std::optional<QUrl> m_pickBudget;
    // The fixed clock read by the nowMsecs hook; jumpsStampAndSelect expects it to stamp a jump
    // "n=123456", and "n=123457" once it is one higher, which are its last six digits.
    qint64 m_now = 1'700'000'123'456;
    // Every map the toCards hook received, in order.
    QList<QVariantMap> m_toCards;
};

// Writes each tool once for all tests: each answers only through calls.jsonl and its reply file.
void TstMainView::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_tav = m_dir.filePath("tav");
    // The tools the window may start; a missing one would fail its run instead of leaving a trace.
    for (const char* tool :
         {"categorize_cli.py", "budget_cli.py", "ingest.py", "gen_ledger.py", "gen_spend_calendar.py", "gen_cards.py",
          "gen_budget.py", "gen_today.py", "gen_accounts.py", "gen_holdings.py", "theme_lib.py", "theme.py",
          "simplefin_pull.py", "import_statements.py"})
        writeFile(m_tav + "/bin/" + tool, kFakeTool);
    // A help page, so the guide tab has a file to load.
    writeFile(m_tav + "/help/index.html", "<html><body><h1>Help</h1></body></html>");
}

// Every test starts as a later start of a folder that holds statements, is not linked, has Python,
// and shows no error or log; tests that need otherwise change this before makeView.
void TstMainView::init()
{
    // Named by the test function, so data-driven rows share a folder while separate functions
    // never see each other's files.
    const QString root = m_dir.filePath(QStringLiteral("run-%1").arg(QTest::currentTestFunction()));
    QDir().mkpath(root + "/home");
    m_data = root + "/data";
    m_defaults = std::make_unique<UserDefaults>(root + "/settings.ini");
    m_defaults->setFirstRunDone(true);
    m_engine = std::make_unique<Engine>(root + "/home", m_data, m_tav);
    m_engine->setUserDefaults(m_defaults.get());
    m_engine->setLinked(false);
    m_engine->setHasStatements(true);
    m_engine->setPythonOK(true);
    // Cleared so that the error banner and the log pane begin empty.
    m_engine->clearLastError();
    m_engine->setLog(QString());
    // Rows of one data-driven test share this folder, so the log of tool calls is cleared here or
    // calls() would also return the earlier rows' runs.
    QFile::remove(m_data + "/calls.jsonl");
    // The stores take the engine by reference, so they are made after it and freed before it in
    // cleanup.
    m_store = std::make_unique<ConfigStore>(*m_engine);
    m_cards = std::make_unique<CardsStore>(*m_engine);
    m_ticker = std::make_unique<FakeTicker>();
    m_pickStatements.clear();
    m_pickBudget.reset();
    m_toCards.clear();
}

// Frees in the reverse order of the references: the view uses the stores, engine and defaults; the
// stores use the engine; the engine uses the defaults.
void TstMainView::cleanup()
{
    // Sheets close first so no sheet is left to start new tool runs during the wait below.
    closeSheets();
    // A sheet's tool runs may outlive it; they must end before the engine they use does.
    waitForBackgroundWork(60000);
    // The view goes first because it holds references to everything freed after it.
    m_view.reset();
    m_cards.reset();
    m_store.reset();
    m_engine.reset();
    m_defaults.reset();
}

// Made on demand, after the test has set up the engine and defaults as it needs.
MainView* TstMainView::makeView()
{
    MainView::Hooks hooks;
    hooks.defaults = m_defaults.get();
    hooks.ticker = m_ticker.get();
    // Each hook captures this and reads the field at call time, so a test may change a picker's
    // answer even after the view exists.
    hooks.pickStatements = [this](QWidget*) { return m_pickStatements; };
    hooks.pickBudget = [this](QWidget*) { return m_pickBudget; };
    hooks.nowMsecs = [this] { return m_now; };
    // An empty environment, so no PURSLET_DEMO_IMPORT files reach the view and no import opens at
    // the start.
    hooks.environment = [] { return QProcessEnvironment(); };
    // Records each message the view hands on to cards, so tests compare the list exactly.
    hooks.toCards = [this](const QVariantMap& m) { m_toCards << m; };
    m_view = std::make_unique<MainView>(*m_engine, *m_store, *m_cards, hooks);
    return m_view.get();
}

// Returns an empty list when no tool has run yet, since the file is only made by the first call.
QList<QJsonObject> TstMainView::calls() const
{
    QList<QJsonObject> out;
    QFile f(m_data + "/calls.jsonl");
    if (!f.open(QIODevice::ReadOnly))
        return out;
    // The file ends with a newline, so the split yields an empty last piece; blank pieces are
    // skipped rather than parsed as empty objects.
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (!line.trimmed().isEmpty())
            out << QJsonDocument::fromJson(line).object();
    }
    return out;
}

void TstMainView::setReply(const QString& tool, int status, const QString& output, const QString& write)
{
    QJsonObject r{{"status", status}, {"output", output}};
    if (!write.isEmpty())
        r.insert("write", write);
    writeFile(m_data + "/reply-" + tool + ".json", QJsonDocument(r).toJson());
}

// Up to five passes: closing one sheet can let a sheet that was waiting open, and processing
// events between passes lets it appear to be closed in turn.
void TstMainView::closeSheets()
{
    // Tests that never made a view have nothing to close.
    if (!m_view)
        return;
    for (int i = 0; i < 5; ++i) {
        if (QMessageBox* alert = m_view->currentAlert())
            alert->close();
        if (QDialog* sheet = m_view->currentSheet())
            sheet->reject();
        QCoreApplication::processEvents();
    }
}

// Checks the first window: the today tab, its size floor, the ten tabs in order and that pages are
// only made when their tab is first shown.
void TstMainView::freshWindowShowsToday()
{
    MainView* view = makeView();
    view->show();
    // The window comes on screen before the web engine starts for its page.
    QVERIFY(!view->page("today"));
    QVERIFY(QTest::qWaitForWindowExposed(view));
    QTest::qWait(20);
    QCOMPARE(view->tab(), QStringLiteral("today"));
    // At least 900 by 620, where the screen has that room with the window's frame (the test's screen is 800 wide).
    const QSize room = view->screen()->availableGeometry().size() - (view->frameGeometry().size() - view->size());
    QVERIFY(view->minimumWidth() >= qMin(900, room.width()) && view->minimumHeight() >= qMin(620, room.height()));
    QCOMPARE(view->tabs()->count(), 10);
    const QStringList labels{"Today",  "Plans",    "Budget",   "Calendar", "Board",
                             "Ledger", "Accounts", "Holdings", "Setup",    "Help"};
    for (int i = 0; i < 10; ++i)
        QCOMPARE(view->tabs()->tabText(i), labels.at(i));
    QVERIFY(view->page("today"));
    QVERIFY(!view->page("ledger")); // made only when first shown
    QVERIFY(!view->currentSheet());
    view->setTab("ledger");
    QVERIFY(view->page("ledger"));
    // The guide tab's page is also only made when it is first shown.
    view->setTab("guide");
    QVERIFY(view->page("guide"));
}

// A first start without statements both moves to the setup tab and opens the wizard.
void TstMainView::firstStartOpensSetupAndWizard()
{
    m_defaults->setFirstRunDone(false);
    m_engine->setHasStatements(false);
    MainView* view = makeView();
    view->show();
    QTRY_COMPARE(view->tab(), QStringLiteral("setup"));
    QTRY_VERIFY(view->currentSheet());
    QCOMPARE(view->currentSheet()->metaObject()->className(), "FirstRunWizard");
}

// firstRunDone stays true from init, so without statements only the tab moves; the short wait
// gives a wizard the chance to appear if one were scheduled.
void TstMainView::laterStartWithoutWizard()
{
    m_engine->setHasStatements(false);
    MainView* view = makeView();
    view->show();
    QTRY_COMPARE(view->tab(), QStringLiteral("setup"));
    QTest::qWait(20);
    QVERIFY(!view->currentSheet());
}

// The Setup tab's "Open Settings" reaches the window that holds the tab, which asks the application for its settings.
void TstMainView::setupTabAsksForSettings()
{
    MainView* view = makeView();
    view->show();
    view->setTab("setup");
    auto* setup = view->findChild<SetupView*>();
    QVERIFY(setup);
    QSignalSpy asked(view, &MainView::settingsRequested);
    // The request is checked at once, so the signal is emitted within the trigger call.
    setup->trigger(SetupModel::Action::OpenSettings);
    QCOMPARE(asked.count(), 1);
}

// Each row pairs a notice name with the class name of the sheet it must open.
void TstMainView::notificationsOpenTheirSheets_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("sheet");
    QTest::newRow("import") << Notice::Import << "ImportSheet";
    QTest::newRow("edit budget") << Notice::EditBudget << "BudgetEditor";
    QTest::newRow("statements") << Notice::Statements << "StatementsSheet";
    QTest::newRow("investments") << Notice::Investments << "InvestmentsSheet";
    QTest::newRow("send to device") << Notice::SendToDevice << "SendToDeviceSheet";
    QTest::newRow("first run") << Notice::FirstRun << "FirstRunWizard";
    QTest::newRow("new card") << Notice::NewCard << "CardWizard";
}

void TstMainView::notificationsOpenTheirSheets()
{
    QFETCH(QString, name);
    QFETCH(QString, sheet);
    // Set before the view exists, so the Import notice finds files to show.
    m_pickStatements = {QUrl::fromLocalFile("/tmp/a.csv"), QUrl::fromLocalFile("/tmp/b.ofx")};
    MainView* view = makeView();
    view->show();
    // A short wait so the window has finished showing before the notice arrives.
    QTest::qWait(10);
    NotificationHub::instance().post(name);
    QTRY_VERIFY(view->currentSheet());
    QCOMPARE(QString::fromLatin1(view->currentSheet()->metaObject()->className()), sheet);
    // The import sheet must hold exactly the picked files in order.
    if (auto* import = qobject_cast<ImportSheet*>(view->currentSheet()))
        QCOMPARE(import->files(), m_pickStatements);
    // Opened by notice, the budget editor focuses no line.
    if (auto* editor = qobject_cast<BudgetEditor*>(view->currentSheet()))
        QVERIFY(!editor->focusLine());
    view->currentSheet()->reject();
    QTRY_VERIFY(!view->currentSheet());
}

// Only one sheet is up at a time: another asked for while it shows waits; asking for the sheet
// already shown adds nothing.
void TstMainView::secondSheetWaitsForTheFirst()
{
    MainView* view = makeView();
    view->show();
    QTest::qWait(10);
    NotificationHub::instance().post(Notice::Statements);
    QTRY_VERIFY(view->currentSheet());
    QPointer<QDialog> first = view->currentSheet();
    // Investments is queued behind the open statements sheet.
    NotificationHub::instance().post(Notice::Investments);
    NotificationHub::instance().post(Notice::Statements); // the sheet already up: nothing more waits
    QTest::qWait(10);
    QCOMPARE(view->currentSheet(), first.data());
    QCOMPARE(view->currentSheet()->metaObject()->className(), "StatementsSheet");

    // The sheet asked for meanwhile opens once the first has closed, and nothing after it.
    first->reject();
    // QPointer turns null once the rejected sheet is deleted.
    QTRY_VERIFY(!first);
    QTRY_VERIFY(view->currentSheet());
    QCOMPARE(view->currentSheet()->metaObject()->className(), "InvestmentsSheet");
    view->currentSheet()->reject();
    QTRY_VERIFY(!view->currentSheet());
    // Extra time to show that the second Statements notice left nothing behind.
    QTest::qWait(50);
    QVERIFY(!view->currentSheet());

    // An import whose picker is cancelled opens nothing.
    NotificationHub::instance().post(Notice::Import);
    // init left the statements picker empty, which counts as cancelled, so nothing opens.
    QTest::qWait(10);
    QVERIFY(!view->currentSheet());
}

// On a first start the wizard comes up; an import asked for at the same time (the demo's files, or the menu's)
// opens with its files once the wizard is skipped.
void TstMainView::importWaitsForTheFirstRunWizard()
{
    // Wizard and import together: the import waits behind the wizard and keeps its picked files
    // until the wizard is skipped.
    m_defaults->setFirstRunDone(false);
    m_engine->setHasStatements(false);
    m_pickStatements = {QUrl::fromLocalFile("/tmp/a.csv"), QUrl::fromLocalFile("/tmp/b.ofx")};
    MainView* view = makeView();
    view->show();
    QTRY_VERIFY(view->currentSheet());
    QPointer<QDialog> wizard = view->currentSheet();
    QCOMPARE(wizard->metaObject()->className(), "FirstRunWizard");
    // Posted while the wizard is up; it must not replace it.
    NotificationHub::instance().post(Notice::Import);
    QTest::qWait(10);
    QCOMPARE(view->currentSheet(), wizard.data());
    QPushButton* skip = qobject_cast<FirstRunWizard*>(wizard.data())->leadingButton();
    // The leading button is the skip, told by its text.
    QCOMPARE(skip->text(), QStringLiteral("Skip — I'll use the Setup page"));
    skip->click();
    QTRY_VERIFY(!wizard);
    QTRY_VERIFY(view->currentSheet());
    auto* import = qobject_cast<ImportSheet*>(view->currentSheet());
    QVERIFY(import);
    QCOMPARE(import->files(), m_pickStatements);
}

// A jump is stored per tab as a fragment carrying its own arguments plus n, a stamp from the clock
// hook, so the same jump made later gives a new page address.
void TstMainView::jumpsStampAndSelect()
{
    MainView* view = makeView();
    // Posted before show: the tab and fragment change at once, without a shown window.
    NotificationHub::instance().post(Notice::Open, {{"tab", "ledger"}, {"account", "Joint Checking"}});
    QCOMPARE(view->tab(), QStringLiteral("ledger"));
    // The space in the account is percent-encoded, and n is 123456 from the clock.
    QCOMPARE(view->jumps().value("ledger"), QStringLiteral("account=Joint%20Checking&n=123456"));
    const QUrl first = view->pageUrl("ledger");
    QVERIFY(first.toString(QUrl::FullyEncoded).endsWith("ledger.html#account=Joint%20Checking&n=123456"));

    // One millisecond later the same jump stamps n=123457, so the page address differs and the
    // page loads again.
    m_now += 1;
    view->openFromPage({{"tab", "ledger"}, {"account", "Joint Checking"}});
    QVERIFY(view->pageUrl("ledger") != first);

    // A jump with only a tab keeps that tab's last fragment.
    view->openFromPage({{"tab", "today"}});
    // The ledger keeps the fragment of its last jump, stamp included.
    view->openFromPage({{"tab", "ledger"}});
    QCOMPARE(view->jumps().value("ledger"), QStringLiteral("account=Joint%20Checking&n=123457"));

    // A jump to "cards" lands on the board tab.
    view->openFromPage({{"tab", "cards"}});
    QCOMPARE(view->tab(), QStringLiteral("board"));
}

// An Open notice with no tab neither switches tab nor stores a jump.
void TstMainView::openWithoutInfoDoesNothing()
{
    MainView* view = makeView();
    view->setTab("budget");
    NotificationHub::instance().post(Notice::Open);
    QCOMPARE(view->tab(), QStringLiteral("budget"));
    QVERIFY(view->jumps().isEmpty());
}

// Jumps from pages may not reach setup, guide or an unknown tab, and the tab stays where it was.
void TstMainView::jumpToForbiddenTabKeepsTab()
{
    MainView* view = makeView();
    view->setTab("budget");
    for (const char* tab : {"setup", "guide", "nowhere"}) {
        view->openFromPage({{"tab", tab}});
        QCOMPARE(view->tab(), QStringLiteral("budget"));
    }
    // A ledger jump whose hash holds a space is refused too, and no fragment is stored.
    view->openFromPage({{"tab", "ledger"}, {"hash", "a b"}});
    QCOMPARE(view->tab(), QStringLiteral("budget"));
    QVERIFY(view->jumps().isEmpty());
}

// A page that already exists loads the new address of a jump to its own tab.
void TstMainView::pageFollowsLatestJump()
{
    MainView* view = makeView();
    view->show();
    view->setTab("accounts");
    LocalPage* page = view->page("accounts");
    QVERIFY(page);
    view->openFromPage({{"tab", "accounts"}, {"hash", "acct-7"}});
    QCOMPARE(page->url(), view->pageUrl("accounts"));
    // The jump's hash comes first, then the stamp.
    QVERIFY(page->url().fragment().startsWith("acct-7&n="));
}

// When both a link and statements exist, the help text names the pull; busy only disables the item
// and keeps that help.
void TstMainView::toolbarFollowsEngine_data()
{
    QTest::addColumn<bool>("busy");
    QTest::addColumn<bool>("linked");
    QTest::addColumn<bool>("statements");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("help");
    QTest::newRow("linked and idle") << false << true << false << true << "Pull from SimpleFIN and redraw (Ctrl+R)";
    QTest::newRow("statements and idle") << false << false << true << true << "Redraw from your statements (Ctrl+R)";
    QTest::newRow("nothing") << false << false << false << false
                             << "Link your bank or import a statement under Setup first";
    QTest::newRow("busy keeps the linked help")
        << true << true << true << false << "Pull from SimpleFIN and redraw (Ctrl+R)";
}

void TstMainView::toolbarFollowsEngine()
{
    QFETCH(bool, busy);
    QFETCH(bool, linked);
    QFETCH(bool, statements);
    QFETCH(bool, enabled);
    QFETCH(QString, help);
    MainView* view = makeView();
    // Changed after the view exists, so the toolbar must follow the engine's state as it changes.
    m_engine->setBusy(busy);
    m_engine->setLinked(linked);
    m_engine->setHasStatements(statements);
    QCOMPARE(view->refreshItem()->isEnabled(), enabled);
    QCOMPARE(view->refreshItem()->toolTip(), help);
    QCOMPARE(view->busyItem()->isVisible(), busy);
    // The engine is left idle.
    m_engine->setBusy(false);
}

// The Add menu is read after aboutToShow, so its items reflect the files present at that moment.
void TstMainView::addMenuItems()
{
    MainView* view = makeView();
    // Separators count as "—" so their positions are compared as well.
    const auto titles = [view] {
        emit view->addMenu()->aboutToShow();
        QStringList out;
        for (QAction* a : view->addMenu()->actions())
            out << (a->isSeparator() ? QStringLiteral("—") : a->text());
        return out;
    };
    m_engine->setHasStatements(false);
    QCOMPARE(titles(), (QStringList{"New card… (a trip, a project, the business)", "—", "Import statements…",
                                    "Type a budget…", "Import a budget from a spreadsheet…", "Investments…", "—",
                                    "Plan a step…", "Watch a balance…", "Monthly bill…", "Milestone…"}));
    // A budget file and a statements index make the budget and statements items change wording.
    writeFile(m_data + "/budget.json", "{}");
    writeFile(m_data + "/ledger/statements.csv", "id,account\ns1,Checking\n");
    const QStringList now = titles();
    QCOMPARE(now.at(3), QStringLiteral("Edit the budget…"));
    QCOMPARE(now.at(5), QStringLiteral("Manage statements…"));

    // "Watch a balance…" opens the add sheet on that kind.
    view->addMenu()->actions().at(now.indexOf("Watch a balance…"))->trigger();
    // The sheet is up as soon as the action is triggered, without waiting.
    QVERIFY(view->currentSheet());
    auto* add = qobject_cast<AddSheet*>(view->currentSheet());
    QVERIFY(add);
    QCOMPARE(add->kind(), AddSheet::Kind::Watch);
}

// Another writer (an engine tool run by hand, the assistant) imports the first statement while the window is open:
// opening the Add menu or coming back to the window must see it.
void TstMainView::statementsFromOutsideEnableRefresh()
{
    // Statements appear without any notice; only showing the menu or activating the window brings
    // the change in.
    MainView* view = makeView();
    m_engine->setHasStatements(false);
    QVERIFY(!view->refreshItem()->isEnabled());
    const auto hasManage = [view] {
        emit view->addMenu()->aboutToShow();
        for (QAction* a : view->addMenu()->actions()) {
            if (a->text() == QStringLiteral("Manage statements…"))
                return true;
        }
        return false;
    };
    QVERIFY(!hasManage());

    // Written behind the view's back; the next menu showing must see it.
    writeFile(m_data + "/ledger/statements.csv", "id,account\ns1,Checking\n");
    QVERIFY(hasManage());
    // Refresh becomes enabled with no further event once the menu has looked again.
    QVERIFY(view->refreshItem()->isEnabled());

    QFile::remove(m_data + "/ledger/statements.csv");
    // Removal is seen the same way.
    QVERIFY(!hasManage());
    writeFile(m_data + "/ledger/statements.csv", "id,account\ns1,Checking\n");
    // The second path: activating the window makes it look again.
    view->show();
    QApplication::setActiveWindow(view);
    QTRY_VERIFY(view->isActiveWindow());
    QTRY_VERIFY(view->refreshItem()->isEnabled());
    QCOMPARE(view->refreshItem()->toolTip(), QStringLiteral("Redraw from your statements (Ctrl+R)"));
}

// The test desktop has no icon theme, as many minimal desktops have none: what shows is what the application brings.
void TstMainView::everyButtonAndItemHasAnIcon()
{
    // An icon counts as drawn when any pixel of its 16 by 16 image is not fully clear; a null icon
    // gives an empty image and so counts as blank.
    const auto drawn = [](const QIcon& icon) {
        const QImage image = icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(image.pixel(x, y)) > 0)
                    return true;
            }
        }
        return false;
    };
    QStringList blank;
    MainView* view = makeView();
    m_engine->setHasStatements(true);
    // Numbers hidden, so the reveal item is on the toolbar and its second icon can be checked
    // below.
    m_defaults->setHideNumbers(true);
    const auto* bar = view->findChild<QToolBar*>(QStringLiteral("mainToolbar"));
    QVERIFY(bar);
    for (QAction* a : bar->actions()) {
        if (a->isSeparator())
            continue;
        // Only actions the toolbar shows as tool buttons are checked.
        if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a))) {
            if (!drawn(button->icon()))
                blank << QStringLiteral("toolbar: ") + button->text();
        }
    }
    emit view->addMenu()->aboutToShow();
    for (QAction* a : view->addMenu()->actions()) {
        if (!a->isSeparator() && !drawn(a->icon()))
            blank << QStringLiteral("Add menu: ") + a->text();
    }
    for (int i = 0; i < view->tabs()->count(); ++i) {
        if (!drawn(view->tabs()->tabIcon(i)))
            blank << QStringLiteral("tab: ") + view->tabs()->tabText(i);
    }
    view->revealItem()->trigger(); // the other face of the reveal button
    if (!drawn(view->revealItem()->icon()))
        blank << QStringLiteral("toolbar: ") + view->revealItem()->text();
    // Every blank one is named in the failure, not just the first.
    QVERIFY2(blank.isEmpty(), qPrintable(blank.join(QStringLiteral(", "))));
}

// The eye is the person's choice for this window; the setting only says whether numbers start hidden. Each row
// is a sequence of steps: "eye" (the toolbar button), "off" and "on" (the setting), "close" (the window closed and
// shown again, as the tray's "Open Purslet" does).
void TstMainView::revealAndHideSetting_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<QString>("button"); // the eye's title, empty while it is absent

    // The setting is on in every row, so a fresh window starts hidden.
    QTest::newRow("a fresh window hides") << QStringList{} << true << "Show numbers";
    QTest::newRow("the eye reveals") << QStringList{"eye"} << false << "Hide numbers";
    QTest::newRow("the eye again hides") << QStringList{"eye", "eye"} << true << "Show numbers";
    QTest::newRow("hiding off: nothing hidden, no eye") << QStringList{"off"} << false << "";
    QTest::newRow("revealed, then hiding off") << QStringList{"eye", "off"} << false << "";
    // Turning the setting off and on again without the eye leaves the numbers hidden.
    QTest::newRow("hiding off and on, never revealed") << QStringList{"off", "on"} << true << "Show numbers";
    QTest::newRow("hiding off and on keeps what the eye revealed")
        << QStringList{"eye", "off", "on"} << false << "Hide numbers";
    // Closing the window drops what the eye revealed.
    QTest::newRow("closed and shown again starts hidden") << QStringList{"eye", "close"} << true << "Show numbers";
    QTest::newRow("off and on after a close and the eye")
        << QStringList{"eye", "close", "eye", "off", "on"} << false << "Hide numbers";
}

void TstMainView::revealAndHideSetting()
{
    QFETCH(QStringList, steps);
    QFETCH(bool, hidden);
    QFETCH(QString, button);

    // Set before the view exists, so the window starts with numbers hidden.
    m_defaults->setHideNumbers(true);
    MainView* view = makeView();
    view->show();
    // The today page must exist, since its hiding is checked below.
    QTRY_VERIFY(view->page("today"));
    for (const QString& step : steps) {
        if (step == "eye") {
            // The eye is pressed only while it is shown.
            QVERIFY(view->revealItem()->isVisible());
            view->revealItem()->trigger();
        } else if (step == "off" || step == "on") {
            // "on" turns hiding on, "off" turns it off.
            m_defaults->setHideNumbers(step == "on");
        } else if (step == "close") {
            view->close();
            view->show();
        }
    }

    QCOMPARE(view->pageHide(), hidden);
    QCOMPARE(view->page("today")->hideNumbers(), hidden);
    // An empty expected title means the eye must be absent.
    QCOMPARE(view->revealItem()->isVisible(), !button.isEmpty());
    if (!button.isEmpty()) {
        QCOMPARE(view->revealItem()->text(), button);
        QCOMPARE(view->revealItem()->toolTip(),
                 button == "Hide numbers"
                     ? QStringLiteral("Hide the numbers again")
                     : QStringLiteral("Show the numbers (hidden by default — change in Settings)"));
    }
    // The guide page never hides numbers, whatever the window does.
    view->setTab("guide");
    QVERIFY(!view->page("guide")->hideNumbers());
}

// The card wizard follows the setting while it is open; opened after the eye revealed, it starts
// with numbers shown.
void TstMainView::cardWizardFollowsHiddenNumbers()
{
    m_defaults->setHideNumbers(true);
    MainView* view = makeView();
    view->show();
    NotificationHub::instance().post(Notice::NewCard);
    QTRY_VERIFY(qobject_cast<CardWizard*>(view->currentSheet()));
    auto* wizard = qobject_cast<CardWizard*>(view->currentSheet());
    QVERIFY(wizard->hidesNumbers());
    m_defaults->setHideNumbers(false);
    QVERIFY(!wizard->hidesNumbers());
    m_defaults->setHideNumbers(true);
    QVERIFY(wizard->hidesNumbers());
    wizard->reject();
    QTRY_VERIFY(!view->currentSheet());

    // Revealed in the window: the wizard opens with the numbers shown.
    view->revealItem()->trigger();
    // The eye was pressed after the first wizard closed.
    NotificationHub::instance().post(Notice::NewCard);
    QTRY_VERIFY(qobject_cast<CardWizard*>(view->currentSheet()));
    QVERIFY(!qobject_cast<CardWizard*>(view->currentSheet())->hidesNumbers());
    view->currentSheet()->reject();
    QTRY_VERIFY(!view->currentSheet());
}

void TstMainView::errorBannerShowsAndDismisses()
{
    MainView* view = makeView();
    view->show();
    QVERIFY(!view->errorBanner()->isVisible());
    // Markup and an ampersand, so the banner must show the same string it was given.
    const QString text = QStringLiteral("<b>gen_budget.py</b> failed & stopped");
    m_engine->setLastError(text);
    QVERIFY(view->errorBanner()->isVisible());
    QCOMPARE(view->errorBanner()->text(), text);
    // Dismissing clears the engine's error, not only the banner.
    view->errorBanner()->dismissButton()->click();
    QCOMPARE(m_engine->lastError(), QString());
    QVERIFY(!view->errorBanner()->isVisible());
    // A new error shows the banner again after a dismissal.
    m_engine->setLastError("again");
    QVERIFY(view->errorBanner()->isVisible());
}

// An error about tav.json or cards.json goes from the banner as soon as the file reads again, whatever mended it;
// an error about anything else stays.
void TstMainView::errorBannerFollowsTheFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("brokenAtStart"); // else broken while the window is open, and found so by a tool
    QTest::addColumn<QString>("mender");     // "outside": written by another program; "save": the application's save
    QTest::addColumn<QString>("otherError"); // the banner's error when it is about something else

    // Ten rows: each file broken at start or later, mended from outside or by a save, plus one row
    // per file where the banner is about the network.
    for (const char* file : {"tav.json", "cards.json"}) {
        for (const bool atStart : {true, false}) {
            for (const char* mender : {"outside", "save"})
                QTest::addRow("%s broken %s, mended by %s", file, atStart ? "at start" : "later", mender)
                    << QString::fromLatin1(file) << atStart << QString::fromLatin1(mender) << QString();
        }
        QTest::addRow("%s mended, the banner about the network", file)
            << QString::fromLatin1(file) << false << QStringLiteral("outside")
            << QStringLiteral("code: feed-unreachable\nfetch failed: no route to host");
    }
}

void TstMainView::errorBannerFollowsTheFiles()
{
    QFETCH(QString, file);
    QFETCH(bool, brokenAtStart);
    QFETCH(QString, mender);
    QFETCH(QString, otherError);
    const QString path = m_data + "/" + file;
    const QByteArray good = file == "tav.json" ? QByteArray(R"({"title": "Ours"})")
                                               : QByteArray(R"({"cards": [{"id": "trip", "name": "Trip"}]})");
    // Cutting the last two bytes leaves the JSON unterminated.
    const QByteArray broken = good.left(good.size() - 2);
    const auto replaceFile = [&](const QByteArray& bytes) {
        // Written as editors and the tools write: a whole new file renamed over the old.
        writeFile(path + ".new", bytes);
        // The rename must succeed, or the test would check a file left as it was.
        QCOMPARE(std::rename(qPrintable(path + ".new"), qPrintable(path)), 0);
    };
    replaceFile(brokenAtStart ? broken : good);
    // Remade after the file is in place, so the stores read it as they are made.
    m_store = std::make_unique<ConfigStore>(*m_engine);
    m_cards = std::make_unique<CardsStore>(*m_engine);
    MainView* view = makeView();
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    // Broken after the window shows, as if by another writer.
    if (!brokenAtStart)
        replaceFile(broken);

    // What the tools say of the broken file, as a redraw puts it on the banner.
    const QString toolSays =
        file == "tav.json"
            ? QStringLiteral("code: plan-unreadable\ntav.json has a JSON error at line 1, column 17")
            : QStringLiteral(
                "code: failed\ncards.json could not be read: Expecting ',' delimiter — fix the file in a text editor");
    // Passed through Engine::friendly, as a redraw would, before reaching the banner.
    m_engine->setLastError(Engine::friendly(otherError.isEmpty() ? toolSays : otherError));
    QVERIFY(view->errorBanner()->isVisible());
    // The banner names the file exactly when the error is about that file.
    QVERIFY(otherError.isEmpty() == view->errorBanner()->text().contains(file));

    replaceFile(good);
    if (mender == "save") {
        // Saved before any watch could see the mend: the save reads it and takes the banner away at once.
        if (file == "tav.json")
            m_store->save();
        else
            m_cards->save();
        QVERIFY2(!view->errorBanner()->isVisible(), qPrintable(view->errorBanner()->text()));
    } else if (otherError.isEmpty()) {
        // Mended from outside: only the file watch can notice, so the check polls.
        QTRY_VERIFY2(!view->errorBanner()->isVisible(), qPrintable(view->errorBanner()->text()));
    } else {
        // The network error must stay even after both stores have read their files well.
        QTRY_VERIFY(!m_store->loadFailed() && !m_cards->readOnly());
        QTest::qWait(300);
        QVERIFY(view->errorBanner()->isVisible());
    }
    // Whatever the route, both stores end without an error.
    QVERIFY(m_store->error().isEmpty());
    QVERIFY(m_cards->error().isEmpty());
}

// A save that kept its own version of a row changed outside too says so in the log pane and on the banner.
void TstMainView::clashSaidInLogAndBanner()
{
    // Two monthly bills; the second is edited in memory and also changed on disk, to make the
    // clash.
    writeFile(m_data + "/tav.json", R"({"monthly": [[1, 1200, "Rent"], [5, 30, "Yoga"]]})");
    m_store = std::make_unique<ConfigStore>(*m_engine);
    MainView* view = makeView();
    view->show();
    TavConfig tav = m_store->tav();
    // The second bill gets a new amount here, and a different one on disk below before the save.
    tav.monthly[1].amount = 40;
    m_store->setTav(tav);
    writeFile(m_data + "/tav.json", R"({"monthly": [[1, 1200, "Rent"], [5, 35, "Yoga"]]})");
    m_store->save();
    QVERIFY(view->errorBanner()->isVisible());
    QVERIFY2(view->errorBanner()->text().contains(QStringLiteral("the bill “Yoga”")),
             qPrintable(view->errorBanner()->text()));
    const QStringList copies = QDir(m_data).entryList({QStringLiteral("tav.json.clash-*.bak")}, QDir::Files);
    // Exactly one backup copy is made, and the banner names it.
    QCOMPARE(copies.size(), 1);
    QVERIFY(view->errorBanner()->text().contains(copies.first()));
    // The log pane holds the banner's text as well.
    QVERIFY(view->logPane()->toPlainText().contains(view->errorBanner()->text()));
}

// A card of cards.json that the board cannot show (no name) is named in the log, once, and stays in the file.
void TstMainView::cardWithoutANameNamedInTheLog()
{
    // The second card has no name.
    writeFile(m_data + "/cards.json", R"({"cards": [{"id": "trip", "name": "Trip"}, {"id": "car", "note": "later"}]})");
    m_cards = std::make_unique<CardsStore>(*m_engine);
    MainView* view = makeView();
    view->show();
    // A second read of the file; the log must still name the card only once.
    m_cards->refresh();
    const QString log = view->logPane()->toPlainText();
    QVERIFY2(log.contains(QStringLiteral("cards.json holds a card without a name (the card at place 2 (id “car”))")),
             qPrintable(log));
    QCOMPARE(log.count(QStringLiteral("without a name")), 1);
    // A nameless card goes to the log and raises no banner.
    QVERIFY(!view->errorBanner()->isVisible());
}

// Found accounts move the window to Setup, and the banner for them shows only on other tabs.
void TstMainView::newAccountsBanner()
{
    MainView* view = makeView();
    view->show();
    view->setTab("budget");
    QVERIFY(!view->newAccountsBanner()->isVisible());
    m_engine->setUnnamedAccounts({{"ACT-1", "Chase Checking"}});
    // Setting the list switches tab at once.
    QCOMPARE(view->tab(), QStringLiteral("setup")); // a pull that finds accounts moves to Setup
    QVERIFY(!view->newAccountsBanner()->isVisible());
    view->setTab("today");
    QVERIFY(view->newAccountsBanner()->isVisible());
    // Dismissing goes to Setup and leaves the list as it was.
    view->newAccountsBanner()->dismissButton()->click();
    QCOMPARE(view->tab(), QStringLiteral("setup"));
    QCOMPARE(m_engine->unnamedAccounts().size(), 1);
    view->setTab("today");
    // An empty list hides the banner.
    m_engine->setUnnamedAccounts({});
    QVERIFY(!view->newAccountsBanner()->isVisible());
}

// The Python banner follows the engine's flag directly.
void TstMainView::pythonBanner()
{
    MainView* view = makeView();
    view->show();
    QVERIFY(!view->pythonBanner()->isVisible());
    m_engine->setPythonOK(false);
    QVERIFY(view->pythonBanner()->isVisible());
    m_engine->setPythonOK(true);
    QVERIFY(!view->pythonBanner()->isVisible());
}

// The log pane is hidden until toggled, shows a placeholder before any log, follows the engine's
// log and is 160 high.
void TstMainView::logPane()
{
    MainView* view = makeView();
    view->show();
    QVERIFY(!view->logPane()->isVisible());
    view->logItem()->trigger();
    QVERIFY(view->logPane()->isVisible());
    QCOMPARE(view->logPane()->toPlainText(), QStringLiteral("No refresh yet."));
    m_engine->setLog("▶ render\nok");
    QCOMPARE(view->logPane()->toPlainText(), QStringLiteral("▶ render\nok"));
    QCOMPARE(view->logPane()->height(), 160);
    view->logItem()->trigger();
    QVERIFY(!view->logPane()->isVisible());
}

// While the ticker is off, neither a redraw nor a change of minutes reaches it; switched on, it
// starts with the current minutes, each redraw refreshes it, a change of minutes starts it again
// and off stops it.
void TstMainView::tickerHooks()
{
    m_defaults->setTickerOn(false);
    m_defaults->setTickerMinutes(5);
    MainView* view = makeView();
    view->show();
    QTest::qWait(20);
    QVERIFY(m_ticker->calls.isEmpty());
    QVERIFY(!view->tickerStrip()->isVisible());

    NotificationHub::instance().post(Notice::Rendered);
    m_defaults->setTickerMinutes(7); // off: nothing until switched on
    QVERIFY(m_ticker->calls.isEmpty());

    m_defaults->setTickerOn(true);
    QCOMPARE(m_ticker->calls, QStringList{"start 7"});
    QVERIFY(view->tickerStrip()->isVisible());
    NotificationHub::instance().post(Notice::Rendered);
    m_defaults->setTickerMinutes(3);
    m_defaults->setTickerOn(false);
    QCOMPARE(m_ticker->calls, (QStringList{"start 7", "refresh", "start 3", "stop"}));
    QVERIFY(!view->tickerStrip()->isVisible());
}

// With no minutes set in the fresh defaults, the ticker starts with 5 when the window appears.
void TstMainView::tickerStripTapShowsHoldings()
{
    m_defaults->setTickerOn(true);
    MainView* view = makeView();
    view->show();
    QTRY_COMPARE(m_ticker->calls, QStringList{"start 5"}); // on appearance
    QVERIFY(view->tickerStrip()->isVisible());
    // A click on the strip opens the holdings tab.
    QTest::mouseClick(view->tickerStrip(), Qt::LeftButton);
    QCOMPARE(view->tab(), QStringLiteral("holdings"));
}

// The dry run's output chooses the alert: a row count gives a title with that count, no output
// gives nothing to file, a failing status gives an error title.
void TstMainView::ingestAlert_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("buttons");
    QTest::newRow("rows to file") << 0 << "inbox: 2 files\n3 rows would be added\n"
                                  << "File 3 provisional row(s)?" << QStringList{"File Them", "Cancel"};
    QTest::newRow("nothing to file") << 0 << ""
                                     << "Nothing to file" << QStringList{"OK"};
    QTest::newRow("tool failed") << 1 << "Traceback (most recent call last)"
                                 << "Could not check the provisional rows" << QStringList{"OK"};
}

void TstMainView::ingestAlert()
{
    QFETCH(int, status);
    QFETCH(QString, output);
    QFETCH(QString, title);
    QFETCH(QStringList, buttons);
    setReply("ingest.py", status, output);
    MainView* view = makeView();
    NotificationHub::instance().post(Notice::Ingest);
    QTRY_VERIFY_WITH_TIMEOUT(view->currentAlert(), 10000);
    QMessageBox* alert = view->currentAlert();
    QCOMPARE(alert->windowTitle(), title);
    // Plain text, so tool output is never read as markup.
    QCOMPARE(alert->textFormat(), Qt::PlainText);
    QStringList texts;
    for (QAbstractButton* b : alert->buttons())
        texts << b->text();
    // Both lists are sorted, since a message box orders its buttons by the platform's style.
    std::sort(texts.begin(), texts.end());
    std::sort(buttons.begin(), buttons.end());
    QCOMPARE(texts, buttons);
    // The preview is marked as running while its alert is open, and cleared once the alert closes.
    QVERIFY(view->ingestPreview());
    const auto last = calls().last();
    QCOMPARE(last.value("tool").toString(), QStringLiteral("ingest.py"));
    // The preview runs ingest with only --dry-run.
    QCOMPARE(last.value("args").toArray(), QJsonArray{"--dry-run"});
    alert->close();
    QTRY_VERIFY(!view->ingestPreview());
}

// While the engine is busy the preview neither runs the tool nor shows an alert.
void TstMainView::ingestRefusedWhileBusy()
{
    setReply("ingest.py", 0, "3 rows would be added");
    MainView* view = makeView();
    m_engine->setBusy(true);
    view->previewIngest();
    QTest::qWait(400);
    QVERIFY(!view->currentAlert());
    QVERIFY(calls().isEmpty());
    m_engine->setBusy(false);
}

// A refresh that starts while the alert is open stops File Them: a new alert says so and ingest
// does not run a second time.
void TstMainView::fileThemRefusedWhileBusy()
{
    setReply("ingest.py", 0, "3 rows would be added");
    MainView* view = makeView();
    view->previewIngest();
    QTRY_VERIFY_WITH_TIMEOUT(view->currentAlert(), 10000);
    QMessageBox* alert = view->currentAlert();
    QAbstractButton* file = nullptr;
    for (QAbstractButton* b : alert->buttons()) {
        if (b->text() == QLatin1String("File Them"))
            file = b;
    }
    QVERIFY(file);
    const int before = calls().size();
    m_engine->setBusy(true); // a refresh started while the alert was open
    file->click();
    // The notice must be a new alert, not the one whose button was clicked.
    QTRY_VERIFY(view->currentAlert() && view->currentAlert() != alert);
    QCOMPARE(view->currentAlert()->text(), QStringLiteral("A refresh is running. Try again when it has finished."));
    QTest::qWait(300);
    QCOMPARE(calls().size(), before); // ingest did not run
    m_engine->setBusy(false);
}

// The note starts with "imported" or "updated" by whether budget.json existed; a failure shows
// only the tool's output.
void TstMainView::budgetImport_data()
{
    QTest::addColumn<bool>("existed");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("note");
    QTest::newRow("first import") << false << 0 << "Budget imported from my budget.xlsx.\n\nRead 12 lines";
    QTest::newRow("later import") << true << 0 << "Budget updated from my budget.xlsx.\n\nRead 12 lines";
    QTest::newRow("failed import") << false << 2 << "Read 12 lines";
}

void TstMainView::budgetImport()
{
    QFETCH(bool, existed);
    QFETCH(int, status);
    QFETCH(QString, note);
    if (existed)
        writeFile(m_data + "/budget.json", "{}");
    // The output has surrounding blank space, which the note must trim; only a successful run
    // writes budget.json.
    setReply("budget_cli.py", status, "\n Read 12 lines \n", status == 0 ? QStringLiteral("budget.json") : QString());
    // A name with a space, passed to the tool as one argument.
    const QString sheet = m_dir.filePath("my budget.xlsx");
    writeFile(sheet, "x");
    m_pickBudget = QUrl::fromLocalFile(sheet);
    MainView* view = makeView();
    QSignalSpy posted(&NotificationHub::instance(), &NotificationHub::posted);
    // The page's import message runs the picker, then the tool.
    view->budgetMessage({{"type", "import-budget"}});
    QTRY_VERIFY_WITH_TIMEOUT(view->currentAlert(), 15000);
    QCOMPARE(view->currentAlert()->windowTitle(), QStringLiteral("Budget"));
    QCOMPARE(view->currentAlert()->text(), note);
    QCOMPARE(view->budgetNote(), std::optional<QString>(note));
    // The window moves to the budget tab.
    QCOMPARE(view->tab(), QStringLiteral("budget"));
    bool rendered = false;
    // Some notice among all those posted must be a redraw.
    for (const auto& args : posted)
        rendered |= args.at(0).toString() == Notice::Rendered;
    QVERIFY(rendered);
    const auto all = calls();
    QVERIFY(!all.isEmpty());
    QCOMPARE(all.first().value("tool").toString(), QStringLiteral("budget_cli.py"));
    // The import is the first tool run, with the picked file's path.
    QCOMPARE(all.first().value("args").toArray(), (QJsonArray{"import", sheet}));
    // The pages are redrawn after the import, whatever its status.
    QStringList tools;
    for (const auto& c : all)
        tools << c.value("tool").toString();
    // Among the redraw's tools is the budget page's generator.
    QVERIFY(tools.contains("gen_budget.py"));
    view->currentAlert()->close();
    // The note is cleared once its alert closes.
    QTRY_VERIFY(!view->budgetNote());
}

// With no budget picked, no alert appears, the tab stays and no tool runs.
void TstMainView::budgetPickerCancelled()
{
    MainView* view = makeView();
    view->setTab("today");
    view->startBudgetImport();
    QTest::qWait(300);
    QVERIFY(!view->currentAlert());
    QCOMPARE(view->tab(), QStringLiteral("today"));
    QVERIFY(calls().isEmpty());
}

// Any ledger message other than pick-category goes on to cards unchanged, even one with no type;
// pick-category opens the categorize sheet instead and is not forwarded.
void TstMainView::ledgerMessagesReachCards()
{
    MainView* view = makeView();
    const QVariantMap tag{{"type", "tag"}, {"key", "2024-01-02|x"}, {"card", "trip"}};
    const QVariantMap noType{{"key", "k"}};
    view->ledgerMessage(tag);
    view->ledgerMessage(noType);
    QCOMPARE(m_toCards, (QList<QVariantMap>{tag, noType}));
    view->ledgerMessage({{"type", "pick-category"}, {"payee", "COSTCO"}});
    QVERIFY(view->currentSheet());
    auto* sheet = qobject_cast<CategorizeSheet*>(view->currentSheet());
    QVERIFY(sheet);
    QCOMPARE(sheet->payee(), QStringLiteral("COSTCO"));
    QCOMPARE(sheet->current(), QString());
    // The pick-category message was not forwarded.
    QCOMPARE(m_toCards.size(), 2);
}

// The budget page posts "categorize" through the real web view: the tool gets
// the trimmed match and the category, and one redraw follows once the wait for more edits is over.
void TstMainView::categorizeFromThePage()
{
    // Written before the view, so the page's first load sends the message.
    writeFile(m_data + "/budget.html", kBudgetPage);
    MainView* view = makeView();
    view->show();
    QSignalSpy posted(&NotificationHub::instance(), &NotificationHub::posted);
    view->setTab("budget");
    // The long wait allows for the web engine starting.
    QTRY_VERIFY_WITH_TIMEOUT(!calls().isEmpty(), 20000);
    // The page asks once; a reload must not ask again.
    writeFile(m_data + "/budget.html", "<html><body><h1>Budget</h1></body></html>");
    const QJsonObject first = calls().first();
    QCOMPARE(first.value("tool").toString(), QStringLiteral("categorize_cli.py"));
    // The match reaches the tool without its spaces.
    QCOMPARE(first.value("args").toArray(), (QJsonArray{"set", "Costco Wholesale", "Groceries"}));
    // Started after the tool was seen, so the measured wait can only be shorter than the true one.
    QElapsedTimer clock;
    clock.start();

    const auto renderedCount = [&posted] {
        int n = 0;
        for (const auto& args : posted)
            n += args.at(0).toString() == Notice::Rendered ? 1 : 0;
        return n;
    };
    // Exactly one redraw must follow the edit within ten seconds.
    QTRY_COMPARE_WITH_TIMEOUT(renderedCount(), 1, 10000);
    const qint64 waited = clock.elapsed();
    // the clock started as the tool did, the wait once it had finished: less than the wait is no wait at all
    QVERIFY2(waited >= qint64(Engine::kEditBurstSeconds * 1000) - 100, qPrintable(QString::number(waited)));
    // The redraw ran the narrower page generators in between.
    QStringList tools;
    for (const auto& c : calls())
        tools << c.value("tool").toString();
    QVERIFY(tools.contains("gen_ledger.py"));
    QVERIFY(tools.contains("gen_budget.py"));
    // More time, to show that no second redraw follows.
    QTest::qWait(1500);
    QCOMPARE(renderedCount(), 1);
}

// A full application, since the view holds widgets and a web page.
QTEST_MAIN(TstMainView)
#include "tst_mainview.moc"
