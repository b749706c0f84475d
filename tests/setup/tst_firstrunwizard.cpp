// The first-run wizard against the real engine tools and the SimpleFIN server the tools' own tests use.

#include "setup/FirstRunWizard.h"
#include "setup/NamesSheet.h"

#include "platform/LoginItem.h"
#include "platform/Notifications.h"

#include "support/SetupFixture.h"

#include <QCheckBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using Step = SetupRules::Step;

namespace {

// Reads a JSON file as an object. A file that cannot be opened gives an empty object. Unparsable
// content also ends as an empty object, because fromJson then returns a null document. Either way
// a later value() check fails on an empty string instead of crashing.
QJsonObject readObject(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Returns the page's status line text only when the label exists and is visible within the wizard.
// A hidden or missing label reads as empty, so comparing this with message() also proves the line
// is actually shown.
QString statusLineText(FirstRunWizard& w)
{
    auto* line = w.page()->findChild<QLabel*>(QStringLiteral("statusLine"));
    return line && line->isVisibleTo(&w) ? line->text() : QString();
}

} // namespace

// Each test builds its own wizard over fresh folders through start(). Tests that need a bank feed
// make a FakeBridgeServer first, so the wizard's engine can reach it.
class TstFirstRunWizard : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void emptyFolderToNamedFeed();
    void startWithStatements();
    void stepsWithoutPython();
    void linkPageTokenRules();
    void failedClaimEmptiesTheField();
    void pullFindingNothing();
    void refusedSaveKeepsNames();
    void failedFreshPullIsTold();
    void workAfterCloseIsDropped();
    void loginSwitch();

private:
    // Keeps everything one wizard run uses alive together: the folders (engine and store the
    // wizard is built on), the tabs the wizard asked to open, and the fake login item given in its
    // hooks. The wizard is declared last, so it is destroyed first, before the objects it refers
    // to.
    struct Walk
    {
        SetupFolders folders;
        QStringList tabs;
        FakeLoginItem login;
        std::unique_ptr<FirstRunWizard> wizard;
    };
    std::unique_ptr<Walk> start(bool pythonOK = true);
    void linkAndPull(Walk& walk, FakeBridgeServer& bridge);
};

void TstFirstRunWizard::init()
{
}

void TstFirstRunWizard::cleanup()
{
    // Clears the process-wide login item after each test, so nothing set during one test is seen
    // by the next.
    LoginItem::setShared(nullptr);
}

// Python availability is set on the engine before the wizard is built, because the number of steps
// depends on it: 5 dots with Python, 6 without. The open-tab callback captures the raw Walk
// pointer, not the unique_ptr, because the unique_ptr is moved out on return while the Walk keeps
// its address.
std::unique_ptr<TstFirstRunWizard::Walk> TstFirstRunWizard::start(bool pythonOK)
{
    auto walk = std::make_unique<Walk>();
    walk->folders.start();
    walk->folders.engine().setPythonOK(pythonOK);
    Walk* raw = walk.get();
    walk->wizard = std::make_unique<FirstRunWizard>(
        walk->folders.engine(), walk->folders.store(), [raw](const QString& tab) { raw->tabs << tab; },
        FirstRunWizard::Hooks{&walk->login, [](const QUrl&) {}});
    walk->wizard->show();
    return walk;
}

// Drives Welcome, then Link, then Pull, and stops on Names, against the given fake bridge. The
// claim and the pull each get up to 60 s.
void TstFirstRunWizard::linkAndPull(Walk& walk, FakeBridgeServer& bridge)
{
    FirstRunWizard& w = *walk.wizard;
    w.go(+1);
    QCOMPARE(w.step(), Step::Link);
    // The token is padded with spaces and a newline, so the test also checks that pasted input is
    // trimmed before it is judged and claimed.
    w.tokenField()->setText(QStringLiteral("  ") + bridge.token() + QStringLiteral("\n"));
    QVERIFY(w.looksRight());
    w.doLink();
    QCOMPARE(w.tokenField()->text(), QString()); // emptied before the claim runs
    // The claim runs in the background; QTRY keeps the event loop running until working() clears.
    QTRY_VERIFY_WITH_TIMEOUT(!w.working(), 60000);
    QCOMPARE(w.message(), QStringLiteral("✓ Linked."));
    QVERIFY(w.linked());
    QVERIFY(w.page()->findChild<QLabel*>(QStringLiteral("linkedLabel")));
    QVERIFY(w.primaryButton()->isEnabled());
    w.primaryButton()->click(); // Continue: the pull starts as the page comes into view
    QCOMPARE(w.step(), Step::Pull);
    QVERIFY(w.working());
    // The pull moves the wizard on to Names by itself once accounts come back.
    QTRY_COMPARE_WITH_TIMEOUT(w.step(), Step::Names, 60000);
}

// The whole happy path: link, pull, name both feed accounts, pick checking, save and render, then
// finish on Done and open Today.
void TstFirstRunWizard::emptyFolderToNamedFeed()
{
    FakeBridgeServer bridge;
    QVERIFY(bridge.isRunning());
    auto walk = start();
    FirstRunWizard& w = *walk->wizard;
    // Five dots because Python is available; stepsWithoutPython shows six.
    QCOMPARE(w.dotCount(), 5);
    QCOMPARE(w.primaryButton()->text(), QStringLiteral("Get started"));
    QVERIFY(!w.backButton()->isVisible());
    linkAndPull(*walk, bridge);

    // The feed's names start the names page; the plan's default checking account names none of them.
    const QMap<QString, QString> found{{"ACT-1", "Everyday Checking"}, {"ACT-2", "Rewards Visa\u00ae"}};
    QCOMPARE(w.found(), found);
    // The feed's names are used as they came, and none of them equals the plan's checking account,
    // so the names step holds Continue disabled.
    QVERIFY(!w.namesOK());
    QCOMPARE(w.namesHint(), QStringLiteral("Tick which one is your checking account"));
    QVERIFY(!w.primaryButton()->isEnabled());
    auto* namer = w.page()->findChild<AccountNamer*>();
    QVERIFY(namer);
    QCOMPARE(namer->field("ACT-1")->text(), QStringLiteral("Everyday Checking"));
    namer->typeName("ACT-1", QStringLiteral("Checking"));
    namer->typeName("ACT-2", QStringLiteral("Visa"));
    QVERIFY(w.namesOK()); // the plan's checking account is "Checking" from the start
    // Ticking ACT-2 writes its typed name into the store's plan right away, before any save.
    namer->setTicked("ACT-2", true);
    QCOMPARE(walk->folders.store().tav().checking_account, QStringLiteral("Visa"));
    namer->setTicked("ACT-2", false); // unticking changes nothing
    // A tick can be moved to another row but cannot be cleared by clicking it again.
    QVERIFY(namer->tick("ACT-2")->isChecked());
    namer->setTicked("ACT-1", true);
    QCOMPARE(w.page()->findChild<QLabel*>(QStringLiteral("namesLine"))->text(), QStringLiteral("Checking: Checking"));
    QCOMPARE(w.primaryButton()->text(), QStringLiteral("Save && draw")); // "&&" shows one "&"

    // The spy is made before the click, so the Rendered notice posted by the save-and-draw run is
    // recorded.
    QSignalSpy posted(&NotificationHub::instance(), &NotificationHub::posted);
    w.primaryButton()->click();
    QCOMPARE(w.primaryButton()->text(), QStringLiteral("Working…"));
    // Saving, the fresh pull and the render can take long, hence the 180 s limit.
    QTRY_COMPARE_WITH_TIMEOUT(w.step(), Step::Done, 180000);
    // A visible status line here would mean an error; its text is printed if the check fails.
    QVERIFY2(statusLineText(w).isEmpty(), qPrintable(statusLineText(w)));
    QVERIFY(std::any_of(posted.begin(), posted.end(),
                        [](const QList<QVariant>& a) { return a.at(0).toString() == Notice::Rendered; }));

    // The files on disk must carry the typed names and the chosen checking account, not only the
    // in-memory store.
    const QJsonObject accounts = readObject(walk->folders.dataPath("accounts.json"));
    QCOMPARE(accounts.value("ACT-1").toString(), QStringLiteral("Checking"));
    QCOMPARE(accounts.value("ACT-2").toString(), QStringLiteral("Visa"));
    QCOMPARE(readObject(walk->folders.dataPath("tav.json")).value("checking_account").toString(),
             QStringLiteral("Checking"));
    // Each page the render is expected to write into the data folder.
    for (const char* page : {"today.html", "ledger.html", "accounts.html", "budget.html", "spend-calendar.html"})
        QVERIFY2(QFile::exists(walk->folders.dataPath(page)), page);
    QVERIFY(walk->folders.engine().unnamedAccounts().isEmpty()); // the fresh pull saw the names

    QVERIFY(!w.leadingButton()->isVisible());
    QVERIFY(!w.backButton()->isVisible());
    // The first-run flag is set only by the final button, not by reaching Done.
    QVERIFY(!walk->folders.defaults().firstRunDone());
    w.primaryButton()->click(); // Open Today
    QVERIFY(walk->folders.defaults().firstRunDone());
    QCOMPARE(walk->tabs, QStringList{"today"});
    // Open Today asks for exactly the "today" tab and hides the wizard.
    QVERIFY(!w.isVisible());
}

// Choosing statements instead of a bank link from the welcome page ends first run at once and asks
// for the budget tab.
void TstFirstRunWizard::startWithStatements()
{
    auto walk = start();
    QSignalSpy posted(&NotificationHub::instance(), &NotificationHub::posted);
    auto* button = walk->wizard->page()->findChild<QPushButton*>(QStringLiteral("startWithStatements"));
    QVERIFY(button && button->isEnabled());
    button->click();
    QVERIFY(walk->folders.defaults().firstRunDone());
    QCOMPARE(walk->tabs, QStringList{"budget"});
    QVERIFY(!walk->wizard->isVisible());
    QVERIFY(posted.isEmpty()); // the statement picker waits a moment for the sheet to go
    // QTRY keeps polling until the delayed Import notice arrives.
    QTRY_VERIFY(std::any_of(posted.begin(), posted.end(),
                            [](const QList<QVariant>& a) { return a.at(0).toString() == Notice::Import; }));
}

// Without Python an extra Tools step appears, making 6 dots. When Check again finds Python the
// step goes away, leaving 5 dots with the first one lit.
void TstFirstRunWizard::stepsWithoutPython()
{
    auto walk = start(false);
    FirstRunWizard& w = *walk->wizard;
    QCOMPARE(w.dotCount(), 6);
    // Starting from statements is also disabled while Python is missing.
    QVERIFY(!w.page()->findChild<QPushButton*>(QStringLiteral("startWithStatements"))->isEnabled());
    w.go(+1);
    QCOMPARE(w.step(), Step::Tools);
    QVERIFY(!w.primaryButton()->isEnabled());
    QCOMPARE(w.leadingButton()->text(), QStringLiteral("Later"));
    QCOMPARE(w.leadingButton()->toolTip(),
             QStringLiteral("Close this. Everything you did is kept; the Setup page shows what's left."));
    w.checkAgain(); // this machine has Python
    QCOMPARE(w.message(), QStringLiteral("✓ Installed."));
    QVERIFY(w.messageOK());
    QCOMPARE(w.dotCount(), 5);
    QCOMPARE(w.litDots(), 1);
    QVERIFY(w.primaryButton()->isEnabled());
    // Going back to Welcome and forward again lands on Link, which shows that Tools is gone from
    // the sequence.
    w.go(-1);
    QCOMPARE(w.step(), Step::Welcome);
    QVERIFY(w.message().isEmpty()); // a step change empties the status line
    w.go(+1);
    QCOMPARE(w.step(), Step::Link);
    QVERIFY(!w.primaryButton()->isEnabled());
    // Later, pressed from the Link page, still marks first run done and asks for the "setup" tab.
    w.leadingButton()->click();
    QCOMPARE(walk->tabs, QStringList{"setup"});
    QVERIFY(walk->folders.defaults().firstRunDone());
}

// Token field rules: input is masked, a 40-character text shows the warning and keeps Link
// disabled, and 41 characters clear the warning and enable Link.
void TstFirstRunWizard::linkPageTokenRules()
{
    auto walk = start();
    FirstRunWizard& w = *walk->wizard;
    w.go(+1);
    // Finds the warning by its opening words among all labels on the current page.
    auto* warning = [&] {
        for (QLabel* l : w.page()->findChildren<QLabel*>())
            if (l->text().startsWith(QStringLiteral("That doesn't look like a setup token")))
                return l;
        return static_cast<QLabel*>(nullptr);
    }();
    QVERIFY(warning);
    // Finds the Link button by its caption.
    auto* link = [&] {
        for (QPushButton* b : w.page()->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("Link"))
                return b;
        return static_cast<QPushButton*>(nullptr);
    }();
    QVERIFY(link);
    QCOMPARE(w.tokenField()->echoMode(), QLineEdit::Password);
    // An empty field shows no warning and keeps Link disabled.
    QVERIFY(!warning->isVisibleTo(&w));
    QVERIFY(!link->isEnabled());
    w.tokenField()->setText(QString(40, QLatin1Char('a')));
    QVERIFY(warning->isVisibleTo(&w));
    QVERIFY(!link->isEnabled());
    QTest::keyClick(w.tokenField(), Qt::Key_Return); // does nothing with such a text
    QVERIFY(!w.working());
    QCOMPARE(w.tokenField()->text(), QString(40, QLatin1Char('a')));
    w.tokenField()->setText(QString(41, QLatin1Char('a')));
    QVERIFY(!warning->isVisibleTo(&w));
    QVERIFY(link->isEnabled());
}

// A bridge answering 403 makes the claim fail. The field is still emptied, and the error shown
// must not echo the token.
void TstFirstRunWizard::failedClaimEmptiesTheField()
{
    FakeBridgeServer bridge(QStringLiteral("403"));
    QVERIFY(bridge.isRunning());
    auto walk = start();
    FirstRunWizard& w = *walk->wizard;
    w.go(+1);
    w.tokenField()->setText(bridge.token());
    w.doLink();
    QTRY_VERIFY_WITH_TIMEOUT(!w.working(), 60000);
    QVERIFY(!w.linked());
    QVERIFY(w.message().startsWith(QStringLiteral("✗ ")));
    QVERIFY(!w.message().contains(bridge.token()));
    QVERIFY(w.tokenField()->text().isEmpty());
    QVERIFY(!w.primaryButton()->isEnabled());
    // The failure must be visible on the page's status line, not only in message().
    QCOMPARE(statusLineText(w), w.message());
}

// A bridge that returns no accounts. The wizard stays on Pull with a Pull now button and Continue
// disabled. Either the empty-result text or a ✗ error is accepted as the message.
void TstFirstRunWizard::pullFindingNothing()
{
    FakeBridgeServer bridge(QStringLiteral("empty"));
    QVERIFY(bridge.isRunning());
    auto walk = start();
    FirstRunWizard& w = *walk->wizard;
    w.go(+1);
    w.tokenField()->setText(bridge.token());
    w.doLink();
    // Only the link is awaited here; go(+1) then moves to Pull directly, instead of through the
    // primary button.
    QTRY_VERIFY_WITH_TIMEOUT(w.linked(), 60000);
    w.go(+1);
    QTRY_VERIFY_WITH_TIMEOUT(!w.working(), 60000);
    QCOMPARE(w.step(), Step::Pull);
    QVERIFY2(w.message().startsWith(QStringLiteral("The Bridge answered, but no accounts came back."))
                 || w.message().startsWith(QStringLiteral("✗ ")),
             qPrintable(w.message()));
    QVERIFY(w.page()->findChild<QPushButton*>(QStringLiteral("pullNow")));
    QVERIFY(!w.primaryButton()->isEnabled());
    QVERIFY(!w.backButton()->isVisible());
}

// After naming, tav.json is corrupted and the store reloaded, so the store will refuse to save.
// setAccounts puts the typed names back into the reloaded store, so the names step still passes
// before doNames runs.
void TstFirstRunWizard::refusedSaveKeepsNames()
{
    FakeBridgeServer bridge;
    QVERIFY(bridge.isRunning());
    auto walk = start();
    FirstRunWizard& w = *walk->wizard;
    linkAndPull(*walk, bridge);
    auto* namer = w.page()->findChild<AccountNamer*>();
    namer->typeName("ACT-1", QStringLiteral("Checking"));
    namer->typeName("ACT-2", QStringLiteral("Visa"));
    QVERIFY(w.namesOK());
    // The plan file turns unreadable under the wizard: the store refuses to save over it.
    SetupFolders::write(walk->folders.dataPath("tav.json"), "{ not json");
    walk->folders.store().load();
    walk->folders.store().setAccounts({{"ACT-1", "Checking"}, {"ACT-2", "Visa"}});
    QVERIFY(w.namesOK());
    // The refusal is immediate: doNames returns with the wizard still on Names and not working.
    w.doNames();
    QCOMPARE(w.step(), Step::Names);
    QVERIFY(!w.working());
    QVERIFY(!w.messageOK());
    QVERIFY(w.message().startsWith(QStringLiteral("✗ ")));
    // The message is "✗ " followed by the store's own error text; mid(2) drops those two
    // characters.
    QCOMPARE(w.message().mid(2), walk->folders.store().error());
    QCOMPARE(statusLineText(w), w.message());
    QCOMPARE(walk->folders.store().accounts().value("ACT-2"), QStringLiteral("Visa")); // still there to save again
}

// Held in a unique_ptr so it can be destroyed between the first pull and the fresh pull that the
// save starts.
void TstFirstRunWizard::failedFreshPullIsTold()
{
    auto bridge = std::make_unique<FakeBridgeServer>();
    QVERIFY(bridge->isRunning());
    auto walk = start();
    FirstRunWizard& w = *walk->wizard;
    linkAndPull(*walk, *bridge);
    bridge.reset(); // the Bridge is gone for the fresh pull
    auto* namer = w.page()->findChild<AccountNamer*>();
    namer->typeName("ACT-1", QStringLiteral("Checking"));
    namer->typeName("ACT-2", QStringLiteral("Visa"));
    w.doNames();
    // Even with that pull failing, the wizard reaches Done, keeps the error on its status line,
    // and today.html still exists.
    QTRY_COMPARE_WITH_TIMEOUT(w.step(), Step::Done, 180000);
    QVERIFY(!w.messageOK());
    QVERIFY2(w.message().startsWith(QStringLiteral("✗ ")), qPrintable(w.message()));
    QCOMPARE(statusLineText(w), w.message());
    QVERIFY(QFile::exists(walk->folders.dataPath("today.html")));
}

// Later is pressed while the pull is running, which closes the wizard. The pull's result must then
// reach neither the wizard nor the store.
void TstFirstRunWizard::workAfterCloseIsDropped()
{
    FakeBridgeServer bridge;
    QVERIFY(bridge.isRunning());
    auto walk = start();
    QPointer<FirstRunWizard> w(walk->wizard.get());
    w->go(+1);
    w->tokenField()->setText(bridge.token());
    w->doLink();
    QTRY_VERIFY_WITH_TIMEOUT(w->linked(), 60000);
    w->go(+1); // the pull starts
    QVERIFY(w->working());
    w->leadingButton()->click(); // Later
    QCOMPARE(walk->tabs, QStringList{"setup"});
    // The pull still runs to its end in the engine; the closed wizard is not touched and the store is not merged.
    QTRY_VERIFY_WITH_TIMEOUT(!walk->folders.engine().unnamedAccounts().isEmpty(), 60000);
    QTest::qWait(100);
    QVERIFY(w->working());
    QCOMPARE(w->step(), Step::Pull);
    QVERIFY(walk->folders.store().accounts().isEmpty());
    walk->wizard.reset(); // and a wizard deleted before its work ends is no problem either
}

// The refresh time 09:05, set in defaults before Done is reached, is what the login caption
// quotes.
void TstFirstRunWizard::loginSwitch()
{
    auto walk = start();
    FirstRunWizard& w = *walk->wizard;
    walk->folders.defaults().setRefreshHour(9);
    walk->folders.defaults().setRefreshMinute(5);
    w.go(+1);
    w.go(+1); // the pull page starts a pull, which fails without a link
    QTRY_VERIFY_WITH_TIMEOUT(!w.working(), 60000);
    // Names and then Done are reached with go(+1), without naming anything.
    w.go(+1);
    w.go(+1);
    QCOMPARE(w.step(), Step::Done);
    // The login item starts off.
    QVERIFY(!w.loginItem());
    const QString caption = w.page()->findChild<QLabel*>(QStringLiteral("loginCaption"))->text();
    QVERIFY2(caption.startsWith(QStringLiteral("so the 09:05 refresh happens without you opening the app.")),
             qPrintable(caption));
    auto* toggle = w.page()->findChild<QCheckBox*>(QStringLiteral("loginSwitch"));
    // With no refusal set, turning it on succeeds and the status line stays empty.
    toggle->click();
    QVERIFY(walk->login.on);
    QVERIFY(statusLineText(w).isEmpty());

    // With a refusal text set, the fake login item refuses the next change, and the wizard shows
    // that text as a failed message.
    walk->login.refusal = QStringLiteral("Could not write the start-up entry.");
    w.page()->findChild<QCheckBox*>(QStringLiteral("loginSwitch"))->click(); // off, refused
    QVERIFY(!w.loginItem());                                                 // the switch stays where the person put it
    QVERIFY(walk->login.on);
    QCOMPARE(statusLineText(w), QStringLiteral("Could not write the start-up entry."));
    QVERIFY(!w.messageOK());
    // The box ends up unchecked even though the fake still reports on.
    QVERIFY(!w.page()->findChild<QCheckBox*>(QStringLiteral("loginSwitch"))->isChecked());
}

QTEST_MAIN(TstFirstRunWizard)
#include "tst_firstrunwizard.moc"
