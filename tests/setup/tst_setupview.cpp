// The Setup tab and its two sheets, with the real engine tools and the SimpleFIN server on 127.0.0.1.

#include "setup/LinkSheet.h"
#include "setup/NamesSheet.h"
#include "setup/SetupView.h"
#include "setup/SetupWidgets.h"

#include "model/CardsStore.h"
#include "platform/LoginItem.h"
#include "platform/Notifications.h"
#include "platform/Queues.h"
#include "settings/SettingsForm.h"
#include "settings/SettingsView.h"

#include "support/SetupFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QtTest>

namespace {

// Finds a push button by its exact caption among root's descendants, counting only buttons visible
// within root, so a hidden button with the same text is skipped. It returns nullptr when none
// matches, which tests use to prove that a button is absent.
QPushButton* button(QWidget* root, const QString& text)
{
    for (QPushButton* b : root->findChildren<QPushButton*>()) {
        if (b->text() == text && b->isVisibleTo(root))
            return b;
    }
    return nullptr;
}

// Text of the label with that object name, or empty when there is no such label.
QString label(QWidget* root, const QString& name)
{
    auto* l = root->findChild<QLabel*>(name);
    return l ? l->text() : QString();
}

// The whole file, or empty bytes when it cannot be opened. Used to compare a file before and after
// an action.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True when any emission the spy caught had the given notice name as its first argument.
bool postedName(const QSignalSpy& spy, const QString& name)
{
    return std::any_of(spy.begin(), spy.end(), [&](const QList<QVariant>& a) { return a.at(0).toString() == name; });
}

} // namespace

// Tests either build a whole Setup tab through open(), or build one sheet by itself over fresh
// folders.
class TstSetupView : public QObject
{
    Q_OBJECT
private slots:
    void emptyFolderShowsWhatIsMissing();
    void buttonsAskTheMainWindow_data();
    void buttonsAskTheMainWindow();
    void pullFindsAccountsAndOpensNames();
    void checkingPickerSavesAndRedraws();
    void copyPromptForTwoSeconds();
    void loginSwitchRefused();
    void linkSheetClaims();
    void linkSheetFailure();
    void namesSheetRules();
    void namesSheetRefusedSaveStaysOpen();
    void namesSheetClosedWithoutSaving_data();
    void namesSheetClosedWithoutSaving();
    void namesSheetCancelKeepsTheSettingsEdits();
    void statusLinesKeepTheirSize();

private:
    // One Setup tab together with what its hooks record: the URLs it asked to open and how many
    // times it asked for Settings. The view is declared last, so it is destroyed before the
    // folders and the fake login item it uses.
    struct Tab
    {
        SetupFolders folders;
        FakeLoginItem login;
        QList<QUrl> opened;
        int settings = 0;
        std::unique_ptr<SetupView> view;
    };
    std::unique_ptr<Tab> open();
};

// The hooks capture the raw Tab pointer, not the unique_ptr, because the unique_ptr is moved out
// on return while the Tab keeps its address. No openSettings hook is needed by tests that leave it
// unset.
std::unique_ptr<TstSetupView::Tab> TstSetupView::open()
{
    auto tab = std::make_unique<Tab>();
    tab->folders.start();
    Tab* raw = tab.get();
    SetupView::Hooks hooks;
    hooks.loginItem = &tab->login;
    hooks.open = [raw](const QUrl& url) { raw->opened << url; };
    hooks.openSettings = [raw] { ++raw->settings; };
    tab->view = std::make_unique<SetupView>(tab->folders.engine(), tab->folders.store(), hooks);
    tab->view->resize(900, 1400);
    tab->view->show();
    return tab;
}

// An empty folder: not linked, one blocker, statement import available, Type a budget offered, no
// Manage… button, and Pull now and Name accounts disabled.
void TstSetupView::emptyFolderShowsWhatIsMissing()
{
    auto tab = open();
    SetupView& v = *tab->view;
    QTRY_COMPARE(label(&v, "statusTitle"), QStringLiteral("Not linked to a bank yet"));
    QCOMPARE(label(&v, "warningTitle"), QStringLiteral("1 thing would stop the morning refresh right now"));
    QVERIFY(button(&v, "Import statements…")->isEnabled());
    QVERIFY(button(&v, "Type a budget…"));
    QVERIFY(!button(&v, "Manage…"));
    QVERIFY(!button(&v, "Pull now")->isEnabled());
    QVERIFY(!button(&v, "Name accounts…")->isEnabled());
    // The view holds two combo boxes named checkingPicker.
    QCOMPARE(v.findChildren<QComboBox*>(QStringLiteral("checkingPicker")).size(), 2);

    // Turning Python off is picked up without calling refresh(). QTRY waits for import to be
    // disabled, Link is disabled, Install and Copy the prompt are offered, and the blocker count
    // rises to 2.
    tab->folders.engine().setPythonOK(false);
    QTRY_VERIFY(!button(&v, "Import statements…")->isEnabled());
    QVERIFY(!button(&v, "Link…")->isEnabled());
    QVERIFY(button(&v, "Install…")->isEnabled());
    QVERIFY(button(&v, "Copy the prompt")->isEnabled());
    QCOMPARE(label(&v, "warningTitle"), QStringLiteral("2 things would stop the morning refresh right now"));
}

// Each row pairs a button caption with the notice it should post. An empty notice marks buttons
// that use the hooks instead; the test tells those apart by their title.
void TstSetupView::buttonsAskTheMainWindow_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("notice");
    QTest::newRow("import") << "Import statements…" << Notice::Import;
    QTest::newRow("budget") << "Type a budget…" << Notice::EditBudget;
    QTest::newRow("budget spreadsheet") << "Import a spreadsheet…" << Notice::ImportBudget;
    QTest::newRow("send") << "Send…" << Notice::SendToDevice;
    QTest::newRow("investments") << "Investments…" << Notice::Investments;
    // The caption is built from the engine's bank feed host, so it follows that value.
    QTest::newRow("bridge site") << "Open " + Engine::bankFeedHost() << QString();
    QTest::newRow("ai folder") << "Open folder" << QString();
    QTest::newRow("settings") << "Open Settings…" << QString();
}

void TstSetupView::buttonsAskTheMainWindow()
{
    QFETCH(QString, title);
    QFETCH(QString, notice);
    auto tab = open();
    QSignalSpy posted(&NotificationHub::instance(), &NotificationHub::posted);
    QPushButton* b = button(tab->view.get(), title);
    QVERIFY2(b, qPrintable(title));
    b->click();
    // A notice button posts exactly one notice, and it is the expected one.
    if (!notice.isEmpty()) {
        QCOMPARE(posted.size(), 1);
        QCOMPARE(posted.first().at(0).toString(), notice);
    } else if (title == QLatin1String("Open folder")) {
        QCOMPARE(tab->opened, QList<QUrl>{QUrl::fromLocalFile(tab->folders.dataPath("ai/"))});
    } else if (title == QStringLiteral("Open Settings…")) {
        QCOMPARE(tab->settings, 1);
    } else {
        QCOMPARE(tab->opened, QList<QUrl>{Engine::bankFeedSite()});
    }
}

void TstSetupView::pullFindsAccountsAndOpensNames()
{
    FakeBridgeServer bridge;
    QVERIFY(bridge.isRunning());
    auto tab = open();
    SetupView& v = *tab->view;
    // The claim is made straight on the engine and must return status 0. refresh() makes the view
    // see the new link.
    QCOMPARE(tab->folders.engine().claim(bridge.token()).status, 0);
    v.refresh();
    QTRY_VERIFY(button(&v, "Pull now") && button(&v, "Pull now")->isEnabled());
    // Linking alone still leaves one blocker showing.
    QCOMPARE(label(&v, "warningTitle"), QStringLiteral("1 thing would stop the morning refresh right now"));
    button(&v, "Pull now")->click();
    QVERIFY(v.working());
    // While the pull runs, the button's caption is Working… and the button is disabled.
    QTRY_VERIFY(button(&v, "Working…") && !button(&v, "Working…")->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!v.working(), 60000);
    // Two new accounts open the names sheet, with the feed's names in the fields.
    QCOMPARE(v.message(), QStringLiteral("2 new accounts found — name them below."));
    QVERIFY(v.namesSheet());
    NamesSheet& sheet = *v.namesSheet();
    QCOMPARE(sheet.namer()->ids(), (QStringList{"ACT-1", "ACT-2"}));
    QCOMPARE(sheet.namer()->field("ACT-2")->text(), QStringLiteral("Rewards Visa\u00ae"));
    QCOMPARE(v.status().accountsFound, 2);
    QVERIFY(!QFile::exists(tab->folders.dataPath("today.html"))); // no redraw while names are missing
    QCOMPARE(tab->folders.store().accounts().value("ACT-1"), QStringLiteral("Everyday Checking")); // in memory only
    // accounts.json on disk must not contain ACT-1 yet.
    QVERIFY(!QJsonDocument::fromJson([&] {
                 QFile f(tab->folders.dataPath("accounts.json"));
                 f.open(QIODevice::ReadOnly);
                 return f.readAll();
             }())
                 .object()
                 .contains("ACT-1"));

    sheet.namer()->typeName("ACT-1", QStringLiteral("Checking"));
    sheet.namer()->typeName("ACT-2", QStringLiteral("Visa"));
    QVERIFY(sheet.namesOK());
    QCOMPARE(sheet.statusText(), QStringLiteral("Checking: Checking"));
    QSignalSpy posted(&NotificationHub::instance(), &NotificationHub::posted);
    // The save starts a redraw; the sheet closes when it ends, allowed up to 180 s.
    sheet.saveButton()->click();
    QCOMPARE(sheet.saveButton()->text(), QStringLiteral("Working…"));
    QTRY_VERIFY_WITH_TIMEOUT(!v.namesSheet(), 180000);
    QVERIFY(postedName(posted, Notice::Rendered));
    QVERIFY(QFile::exists(tab->folders.dataPath("today.html")));
    // After the redraw the status says linked, the warning title is gone, and the summary counts 2
    // named accounts with Checking as checking.
    QTRY_COMPARE(label(&v, "statusTitle"), QStringLiteral("Linked to SimpleFIN Bridge"));
    QVERIFY(v.findChild<QLabel*>("warningTitle") == nullptr);
    QVERIFY(label(&v, "statusSummary")
                .startsWith(QStringLiteral("2 accounts · 2 named · checking = Checking · last pull ")));
}

void TstSetupView::checkingPickerSavesAndRedraws()
{
    // Balances for Checking and Joint, and a checking statement for Joint, are written before
    // start(), so they are there when the folders start.
    auto tab = std::make_unique<Tab>();
    SetupFolders::write(tab->folders.dataPath("ledger/balances.csv"),
                        "account,balance,date\nChecking,1,2024-01-31\nJoint,2,2024-01-31\n");
    SetupFolders::write(tab->folders.dataPath("ledger/statements.csv"),
                        "id,account,kind,start,end,file\ns1,Joint,checking,2024-01-01,2024-01-31,a.csv\n");
    tab->folders.start();
    SetupView::Hooks hooks;
    hooks.loginItem = &tab->login;
    hooks.open = [](const QUrl&) {};
    tab->view = std::make_unique<SetupView>(tab->folders.engine(), tab->folders.store(), hooks);
    tab->view->show();
    SetupView& v = *tab->view;
    QTRY_COMPARE(label(&v, "statusTitle"), QStringLiteral("Running from your statements"));
    auto* picker = v.findChild<QComboBox*>(QStringLiteral("checkingPicker"));
    // Three entries, the choose… placeholder and then the two accounts, with Checking current.
    QCOMPARE(picker->count(), 3);
    QCOMPARE(picker->itemText(0), QStringLiteral("choose…"));
    QCOMPARE(picker->currentText(), QStringLiteral("Checking"));

    // Meanwhile an assistant pointed at the data folder retitles the plan and adds a bill.
    auto plan = [&] {
        QFile f(tab->folders.dataPath("tav.json"));
        f.open(QIODevice::ReadOnly);
        return QJsonDocument::fromJson(f.readAll()).object();
    };
    // tav.json is changed on disk behind the store, as an outside editor would do.
    QJsonObject outside = plan();
    outside.insert("title", "Our money");
    outside.insert("monthly", QJsonArray{QJsonArray{15, 49, "Cloud"}});
    SetupFolders::write(tab->folders.dataPath("tav.json"), QJsonDocument(outside).toJson());

    QSignalSpy posted(&NotificationHub::instance(), &NotificationHub::posted);
    picker->setCurrentIndex(2);
    // setCurrentIndex does not emit activated, so the signal is emitted by hand, as a user pick
    // would emit it.
    emit picker->activated(2);
    auto onDisk = [&] { return plan().value("checking_account").toString(); };
    // Choosing Joint writes only checking_account into the file: the outside title and bill are
    // still there afterwards.
    QCOMPARE(onDisk(), QStringLiteral("Joint"));
    QCOMPARE(plan().value("title").toString(), QStringLiteral("Our money"));
    QCOMPARE(plan().value("monthly").toArray(), (QJsonArray{QJsonArray{15, 49, "Cloud"}}));
    QTRY_VERIFY_WITH_TIMEOUT(postedName(posted, Notice::Rendered), 120000);

    // The picker is looked up again after the redraw instead of reusing the earlier pointer.
    picker = v.findChild<QComboBox*>(QStringLiteral("checkingPicker"));
    // Index 0, the placeholder, clears checking_account on disk, and the one blocker comes back.
    emit picker->activated(0);
    QCOMPARE(onDisk(), QString());
    QTRY_COMPARE(label(&v, "warningTitle"), QStringLiteral("1 thing would stop the morning refresh right now"));
}

// Copying puts the text of ai/prompt.txt on the clipboard and shows Prompt copied ✓ for about two
// seconds.
void TstSetupView::copyPromptForTwoSeconds()
{
    auto tab = open();
    SetupView& v = *tab->view;
    QApplication::clipboard()->setText(QStringLiteral("before"));
    button(&v, "Copy the prompt")->click();
    QVERIFY(v.copied());
    QFile prompt(tab->folders.dataPath("ai/prompt.txt"));
    QVERIFY(prompt.open(QIODevice::ReadOnly));
    QCOMPARE(QApplication::clipboard()->text(), QString::fromUtf8(prompt.readAll()));
    QTRY_VERIFY(button(&v, "Prompt copied ✓"));
    QTest::qWait(1000);
    v.copyPrompt(); // a second copy; the first one's reset still ends it
    // One second after the first copy, the flag must clear within 1.5 s. So it ends about 2 s
    // after the first copy, not 2 s after the second.
    QTRY_VERIFY_WITH_TIMEOUT(!v.copied(), 1500);
    QTRY_VERIFY(button(&v, "Copy the prompt"));

    // With prompt.txt removed and the earlier reset over, a copy has nothing to put on the
    // clipboard and shows nothing.
    QFile::remove(tab->folders.dataPath("ai/prompt.txt"));
    QTest::qWait(2100);
    v.copyPrompt();
    QVERIFY(!v.copied()); // nothing to copy: nothing shown
}

// A refused switch: right after the click the view still reports on, shows the refusal, and the
// box reads checked, until refresh() reads back the real state, which is off.
void TstSetupView::loginSwitchRefused()
{
    auto tab = open();
    SetupView& v = *tab->view;
    tab->login.refusal = QStringLiteral("Could not write the start-up entry.");
    QTRY_VERIFY(v.findChild<QCheckBox*>(QStringLiteral("loginSwitch")));
    v.findChild<QCheckBox*>(QStringLiteral("loginSwitch"))->click();
    QVERIFY(v.loginItem());
    QCOMPARE(v.message(), QStringLiteral("Could not write the start-up entry."));
    QTRY_VERIFY(v.findChild<QCheckBox*>(QStringLiteral("loginSwitch"))->isChecked());
    v.refresh(); // the real state comes back
    QVERIFY(!v.loginItem());

    // Once the refusal is cleared, the next click turns it on, and the refresh detail ends with
    // the login note.
    tab->login.refusal.reset();
    QTRY_VERIFY(!v.findChild<QCheckBox*>(QStringLiteral("loginSwitch"))->isChecked());
    v.findChild<QCheckBox*>(QStringLiteral("loginSwitch"))->click();
    QVERIFY(tab->login.on);
    QVERIFY(v.model().refreshDetail().endsWith(QStringLiteral(" · starts at login")));
}

void TstSetupView::linkSheetClaims()
{
    FakeBridgeServer bridge;
    QVERIFY(bridge.isRunning());
    SetupFolders folders;
    folders.start();
    // Counts calls to the sheet's done callback; a successful claim must call it exactly once.
    int done = 0;
    LinkSheet sheet(
        folders.engine(), [&] { ++done; }, nullptr, [](const QUrl&) {});
    sheet.show();
    QCOMPARE(sheet.tokenField()->echoMode(), QLineEdit::Password);
    QVERIFY(!sheet.defaultButton()->isEnabled());
    QVERIFY(!sheet.warning()->isVisibleTo(&sheet));
    // Forty characters show the warning and leave the button disabled, the same rule as on the
    // wizard's link page.
    sheet.tokenField()->setText(QString(40, QLatin1Char('a')));
    QVERIFY(sheet.warning()->isVisibleTo(&sheet));
    QVERIFY(!sheet.defaultButton()->isEnabled());
    // A token padded with whitespace is accepted.
    sheet.tokenField()->setText(QStringLiteral(" ") + bridge.token() + QStringLiteral("\n"));
    QVERIFY(sheet.defaultButton()->isEnabled());
    sheet.defaultButton()->click();
    // The field empties as soon as the claim starts.
    QVERIFY(sheet.tokenField()->text().isEmpty());
    QCOMPARE(sheet.defaultButton()->text(), QStringLiteral("Linking…"));
    QVERIFY(!sheet.defaultButton()->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!sheet.working(), 60000);
    QVERIFY(sheet.ok());
    QCOMPARE(sheet.result(), QStringLiteral("✓ Linked. Next: Pull now, then name the accounts."));
    QCOMPARE(done, 1);
    QVERIFY(folders.engine().linked());
    QVERIFY(folders.engine().linkStatus().linked);
    QCOMPARE(sheet.defaultButton()->text(), QStringLiteral("Done"));
    QVERIFY(sheet.defaultButton()->isEnabled());
    // After success the same button reads Done, and clicking it only closes the sheet.
    sheet.defaultButton()->click();
    QVERIFY(!sheet.isVisible());
    QCOMPARE(done, 1); // no second claim
}

// With a 403 bridge the claim fails, the field empties, the button goes back to a disabled Link,
// and done is never called.
void TstSetupView::linkSheetFailure()
{
    FakeBridgeServer bridge(QStringLiteral("403"));
    QVERIFY(bridge.isRunning());
    SetupFolders folders;
    folders.start();
    int done = 0;
    // Made on the heap so it can be deleted in the middle of a claim; the QPointer then shows that
    // it is gone.
    auto* sheet = new LinkSheet(
        folders.engine(), [&] { ++done; }, nullptr, [](const QUrl&) {});
    QPointer<LinkSheet> guard(sheet);
    sheet->show();
    sheet->tokenField()->setText(bridge.token());
    sheet->link();
    QTRY_VERIFY_WITH_TIMEOUT(!sheet->working(), 60000);
    QVERIFY(!sheet->ok());
    QVERIFY(sheet->result().startsWith(QStringLiteral("✗ ")));
    QVERIFY(sheet->tokenField()->text().isEmpty());
    QCOMPARE(sheet->defaultButton()->text(), QStringLiteral("Link"));
    QVERIFY(!sheet->defaultButton()->isEnabled());
    QCOMPARE(done, 0);

    // Cancel while a claim runs: the claim finishes in the background with the sheet gone.
    sheet->tokenField()->setText(bridge.token());
    sheet->link();
    // Deleted while the claim is running. The three-second wait leaves the background claim time
    // to finish, and done must still not be called.
    delete sheet;
    QTest::qWait(3000);
    QVERIFY(!guard);
    QCOMPARE(done, 0);
}

void TstSetupView::namesSheetRules()
{
    SetupFolders folders;
    folders.start();
    ConfigStore& store = folders.store();
    // A and B share the name Visa, and Z has an empty name.
    store.setAccounts({{"A", "Visa"}, {"B", "Visa"}, {"Z", ""}});
    int done = 0;
    NamesSheet sheet(
        {{"A", "x"}, {"B", "y"}}, [&] { ++done; }, folders.engine(), store);
    sheet.show();
    QCOMPARE(sheet.namer()->ids(), (QStringList{"A", "B"})); // "Z" has no row
    QCOMPARE(sheet.statusText(), QStringLiteral("Two accounts have the same name"));
    QVERIFY(!sheet.saveButton()->isEnabled());
    // Renaming B removes the duplicate; the next rule asks for a checking tick.
    sheet.namer()->typeName("B", QStringLiteral("Savings"));
    QCOMPARE(sheet.statusText(), QStringLiteral("Tick which one is your checking account"));
    sheet.namer()->setTicked("B", true);
    QCOMPARE(sheet.statusText(), QStringLiteral("Checking: Savings"));
    QVERIFY(sheet.saveButton()->isEnabled());
    QVERIFY(sheet.namer()->tick("B")->isChecked());
    QVERIFY(!sheet.namer()->tick("A")->isChecked());

    // Cancel puts back what the sheet changed, as it was when it opened.
    sheet.cancelButton()->click();
    QCOMPARE(store.accounts(), (AccountNameMap{{"A", "Visa"}, {"B", "Visa"}, {"Z", ""}}));
    QCOMPARE(store.tav().checking_account, QStringLiteral("Checking"));
    QCOMPARE(done, 0);
}

// A broken tav.json makes load() fail, and the store then refuses to save. The sheet stays open
// with the store's error and keeps the names.
void TstSetupView::namesSheetRefusedSaveStaysOpen()
{
    SetupFolders folders;
    folders.start();
    ConfigStore& store = folders.store();
    SetupFolders::write(folders.dataPath("tav.json"), "{ broken");
    store.load();
    QVERIFY(store.loadFailed());
    store.setAccounts({{"A", "Checking"}});
    TavConfig tav = store.tav();
    tav.checking_account = QStringLiteral("Checking");
    store.setTav(tav);
    int done = 0;
    NamesSheet sheet(
        {{"A", "x"}}, [&] { ++done; }, folders.engine(), store);
    sheet.show();
    QVERIFY(sheet.saveButton()->isEnabled());
    // save() returns with the sheet still visible and no longer working.
    sheet.save();
    QVERIFY(sheet.isVisible());
    QVERIFY(!sheet.working());
    QCOMPARE(sheet.message(), store.error());
    QVERIFY(!sheet.message().isEmpty());
    QCOMPARE(store.accounts().value("A"), QStringLiteral("Checking"));
    QCOMPARE(done, 0);
}

// Every way of leaving the sheet without saving throws the typed names away.
void TstSetupView::namesSheetClosedWithoutSaving_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel") << "Cancel";
    QTest::newRow("Escape") << "Escape";
    QTest::newRow("closing the window") << "close";
}

// Typing in the sheet goes into the store at once; each way of leaving takes A back out.
void TstSetupView::namesSheetClosedWithoutSaving()
{
    QFETCH(QString, how);
    SetupFolders folders;
    folders.start();
    ConfigStore& store = folders.store();
    int done = 0;
    NamesSheet sheet(
        {{"A", "x"}}, [&] { ++done; }, folders.engine(), store);
    sheet.show();
    // Waits for the sheet to be active, so the Escape key press reaches it.
    QVERIFY(QTest::qWaitForWindowActive(&sheet));
    sheet.namer()->typeName("A", QStringLiteral("Visa"));
    QCOMPARE(store.accounts().value("A"), QStringLiteral("Visa"));
    if (how == "Cancel")
        sheet.cancelButton()->click();
    else if (how == "Escape")
        QTest::keyClick(&sheet, Qt::Key_Escape);
    else
        sheet.close();
    QVERIFY(!sheet.isVisible());
    QVERIFY(!store.accounts().contains("A")); // as it was: the next save elsewhere cannot write it
    QCOMPARE(done, 0);
}

// Unsaved edits in the settings window outlive the names sheet's Cancel, and the next Save there writes them; the
// name typed in the sheet and its tick do not.
void TstSetupView::namesSheetCancelKeepsTheSettingsEdits()
{
    // The settings window edits the title and the rent amount in the shared store without saving.
    // Then the names sheet is opened, edited and cancelled.
    auto tab = std::make_unique<Tab>();
    SetupFolders::write(tab->folders.dataPath("tav.json"),
                        R"({"title": "Our money", "checking_account": "Checking", "monthly": [[1, 1200, "Rent"]]})");
    SetupFolders::write(tab->folders.dataPath("accounts.json"), R"({"ACT-1": "Checking", "ACT-2": "Savings"})");
    tab->folders.start();
    ConfigStore& store = tab->folders.store();
    CardsStore cards(tab->folders.engine());
    SettingsView settings(tab->folders.engine(), store, cards);
    settings.show();
    QVERIFY(QTest::qWaitForWindowExposed(&settings));
    // Finds a line edit on the current settings tab by its exact text.
    const auto field = [&](const QString& text) -> QLineEdit* {
        for (QLineEdit* edit : settings.tabs()->currentWidget()->findChildren<QLineEdit*>()) {
            if (edit->text() == text)
                return edit;
        }
        return nullptr;
    };
    // Replaces an edit's text by typing, then presses Tab to move focus away; the checks below
    // show that the value is in the store by then.
    const auto retype = [](QLineEdit* edit, const QString& text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Tab);
    };
    // Switches to the tab with that title and processes events, so its widgets are in place before
    // field() searches them.
    const auto showTab = [&](const QString& title) {
        for (int i = 0; i < settings.tabs()->count(); ++i) {
            if (settings.tabs()->tabText(i) == title)
                settings.tabs()->setCurrentIndex(i);
        }
        QCoreApplication::processEvents();
    };
    showTab(QStringLiteral("General"));
    QLineEdit* title = field(QStringLiteral("Our money"));
    QVERIFY(title);
    retype(title, QStringLiteral("Home budget"));
    // In a tab title "&&" shows one "&".
    showTab(QStringLiteral("Bills && income"));
    QLineEdit* rent = field(SettingsForm::plainNumber(1200)); // an amount shows with its cents
    QVERIFY(rent);
    retype(rent, QStringLiteral("1777"));
    // Both edits are already in the store, though nothing has been saved.
    QCOMPARE(store.tav().title, QStringLiteral("Home budget"));
    QCOMPARE(store.tav().monthly.value(0).amount, 1777.0);

    SetupView::Hooks hooks;
    hooks.loginItem = &tab->login;
    hooks.open = [](const QUrl&) {};
    tab->view = std::make_unique<SetupView>(tab->folders.engine(), store, hooks);
    tab->view->show();
    // Opens the names sheet as the Names action does.
    tab->view->trigger(SetupModel::Action::Names);
    QVERIFY(tab->view->namesSheet());
    NamesSheet& sheet = *tab->view->namesSheet();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    QLineEdit* name = sheet.namer()->field("ACT-2");
    name->setFocus();
    name->selectAll();
    // Typing replaces the selected name.
    QTest::keyClicks(name, "Rainy day");
    // Ticking ACT-2 makes the plan's checking account "Rainy day" straight away.
    QTest::mouseClick(sheet.namer()->tick("ACT-2"), Qt::LeftButton);
    QCOMPARE(store.tav().checking_account, QStringLiteral("Rainy day"));
    // The file's contents are kept to prove that Cancel writes nothing.
    const QByteArray planOnDisk = fileBytes(tab->folders.dataPath("tav.json"));
    sheet.cancelButton()->click();
    QTRY_VERIFY(!tab->view->namesSheet());

    // The sheet's own edits are gone, nothing was saved, and the settings window still holds its edits.
    QCOMPARE(store.accounts().value("ACT-2"), QStringLiteral("Savings"));
    QCOMPARE(store.tav().checking_account, QStringLiteral("Checking"));
    QCOMPARE(fileBytes(tab->folders.dataPath("tav.json")), planOnDisk);
    QCOMPARE(store.tav().title, QStringLiteral("Home budget"));
    QCOMPARE(store.tav().monthly.value(0).amount, 1777.0);
    QVERIFY(field(SettingsForm::plainNumber(1777))); // the tab shows them too

    // The next Save writes them.
    QPushButton* save = button(settings.tabs()->currentWidget(), QStringLiteral("Save && redraw"));
    QVERIFY(save);
    save->click();
    const QJsonObject plan = QJsonDocument::fromJson(fileBytes(tab->folders.dataPath("tav.json"))).object();
    QCOMPARE(plan.value("title").toString(), QStringLiteral("Home budget"));
    QCOMPARE(plan.value("monthly").toArray(), (QJsonArray{QJsonArray{1, 1777, "Rent"}}));
    QCOMPARE(plan.value("checking_account").toString(), QStringLiteral("Checking"));
    const QJsonObject names = QJsonDocument::fromJson(fileBytes(tab->folders.dataPath("accounts.json"))).object();
    QCOMPARE(names.value("ACT-2").toString(), QStringLiteral("Savings"));
    // Waits up to 120 s for background work, so the test does not end while work is still running.
    QVERIFY(waitForBackgroundWork(120000));
}

// A status line styled again at every update keeps the size it was given.
void TstSetupView::statusLinesKeepTheirSize()
{
    // The base size comes from an unstyled label.
    QLabel plain(QStringLiteral("status"));
    const double base = plain.font().pointSizeF();
    // Each delta is applied five times, alternating green and red. The size must end at base plus
    // delta, with a floor of 6 points. For example, with a 13-point base and -2, it must be 11,
    // not 3 after five shrinks.
    for (const double delta : {-1.0, -2.0, 0.0, 3.0}) {
        QLabel line(QStringLiteral("status"));
        for (int update = 0; update < 5; ++update)
            SetupLook::style(&line, update % 2 ? SetupLook::green() : SetupLook::red(), delta);
        QCOMPARE(line.font().pointSizeF(), std::max(6.0, base + delta));
    }

    SetupFolders folders;
    folders.start();
    ConfigStore& store = folders.store();
    NamesSheet sheet(
        {{"A", "x"}, {"B", "y"}}, [] {}, folders.engine(), store);
    QLabel* status = nullptr;
    // The status label is found by matching the sheet's current status text.
    for (QLabel* l : sheet.findChildren<QLabel*>())
        if (l->text() == sheet.statusText())
            status = l;
    QVERIFY(status);
    const double size = status->font().pointSizeF();
    // Typing B through names that change the status several times must leave that label's size as
    // it was.
    for (const char* name : {"V", "Vi", "Vis", "Visa", "Savings", "Visa"})
        sheet.namer()->typeName("B", name);
    QCOMPARE(status->font().pointSizeF(), size);
}

QTEST_MAIN(TstSetupView)
#include "tst_setupview.moc"
