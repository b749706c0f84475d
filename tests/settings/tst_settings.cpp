// The settings window: the save bar, the plan tabs writing only through the store, the theme list, the window
// dressing per theme, a change of theme redrawing the pages, and the login item's autostart entry.

#include "engine/Engine.h"
#include "engine/ToolCommands.h"
#include "model/CardsStore.h"
#include "model/ConfigStore.h"
#include "model/ProjectCard.h"
#include "platform/LoginItem.h"
#include "platform/Notifications.h"
#include "platform/Queues.h"
#include "platform/Texts.h"
#include "platform/UserDefaults.h"
#include "platform/gui/Appearance.h"
#include "platform/gui/DateField.h"
#include "platform/gui/NameField.h"
#include "settings/AccountsTab.h"
#include "settings/BillsTab.h"
#include "settings/GeneralTab.h"
#include "settings/SaveBar.h"
#include "platform/gui/PendingEdits.h"
#include "settings/SettingsForm.h"
#include "settings/SettingsView.h"
#include "settings/ThemeInfo.h"
#include "settings/ThemeView.h"
#include "settings/ThemedChrome.h"

#include "DefaultLocale.h"
#include "PaintedText.h"
#include "WriteFile.h"

#include <QApplication>
#include <QScopeGuard>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <atomic>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Reads the whole file, or gives an empty array when it cannot be opened, so a missing file and an
// empty one compare the same in the snapshot checks below.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The plan every test function starts from. The two equal Phone bills and the two equal Savings
// floors let the removal checks show that the clicked row goes, found by its id and not by its
// content. keep_me is a key no tab knows, which a save must carry through untouched. horizon_days
// 150 is where the General tab's spinner starts.
const QByteArray kPlan = R"({"title": "Our money", "checking_account": "Checking", "horizon_days": 150,
  "monthly": [[1, 1200, "Rent"], [15, 40, "Phone"], [15, 40, "Phone"]],
  "incomes": [["2026-06-01", 3000, "Pay"]],
  "watch": [{"account": "Savings", "floor": 500, "label": "cushion"}, {"account": "Savings", "floor": 500, "label": "cushion"}],
  "cards": [], "daily_subs": 2.5, "daily_variable": 30, "keep_me": {"x": 1}})";

// The theme tool's listing with a warning line ahead of the JSON, decoded in initTestCase as the
// list every test sees. It holds five entries: midnight with a full set of colours, tinted with
// only a gold, classic and sage without colours, and a second, dark entry under the id sage for
// the first-of-two checks.
const QString kThemesOutput = QStringLiteral("warning: something the tool wanted to say\n"
                                             R"([{"id": "classic", "name": "Classic"},
       {"id": "midnight", "name": "Midnight", "dark": true, "colors": {"ink": "#0f1420", "panel": "#172033",
        "paper": "#e4e8f1", "emerald": "#4fc3a1", "coral": "#f07167", "gold": "#7aa2f7"}},
       {"id": "sage", "name": "Sage", "dark": false},
       {"id": "tinted", "name": "Tinted", "colors": {"gold": "#e9a23b"}},
       {"id": "sage", "name": "Second sage", "dark": true}])");

// Lets the queued posts and background work of the tabs finish.
bool waitFor(const std::function<bool()>& done, int msecs = 60000)
{
    // qWaitFor keeps processing events while it polls, until done returns true or msecs pass, and
    // returns the last answer, so callers wrap it in QVERIFY.
    return QTest::qWaitFor(done, msecs);
}

} // namespace

// Each test function and data row gets its own data folder, user defaults and config store from
// init. The temporary directory lives for the whole run, and the posted notice names are collected
// across a function.
class TstSettings : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The current test's data folder, holding tav.json and accounts.json; set afresh by init.
    QString m_data;
    // Made new in init, so no test sees another's theme or toggles.
    std::unique_ptr<UserDefaults> m_defaults;
    // Made new in init over the freshly written files, so edits held in one test's store never
    // reach the next.
    std::unique_ptr<ConfigStore> m_store;
    // The posted notification names, in order.
    QStringList m_posted;

private slots:
    // Runs once before any test, which is why the connection to the notification hub is made here
    // and not in init.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The hub is one shared instance; every notice posted during a test lands in m_posted,
        // which init empties.
        connect(&NotificationHub::instance(), &NotificationHub::posted, this,
                [this](const QString& name) { m_posted << name; });
        // Fixes the theme list from the canned output, so theme tests never run the tool.
        // themeChangeRestylesThePages puts the tool's real list in place and sets this one back at
        // its end.
        ThemeInfo::setThemesForTesting(ThemeInfo::decodeList(kThemesOutput));
    }

    // Runs before every test function and every data row.
    void init()
    {
        // The folder is named from the function and the data tag together, so each row writes its
        // files apart from every other.
        const QString root = m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction())
                                            + QString::fromLatin1(QTest::currentDataTag()));
        // Clears anything already under that name before writing the starting files.
        QDir(root).removeRecursively();
        m_data = root + "/data";
        writeFile(m_data + "/tav.json", kPlan);
        // Account ids map to names; "_comment" is a key that is no account. The ids mix upper and
        // lower case for the ordering test.
        writeFile(m_data + "/accounts.json",
                  R"({"_comment": "names", "acct-b": "Savings", "ACCT-Z": "Checking", "acct-a": "Visa"})");
        m_defaults = std::make_unique<UserDefaults>(root + "/settings.ini");
        // The store reads both files when it is built; an empty error means both read.
        m_store = std::make_unique<ConfigStore>(m_data);
        QVERIFY(m_store->error().isEmpty());
        // Only this test's notices count in the checks on m_posted.
        m_posted.clear();
    }

    // Lets the tabs' and engines' background work finish before the process ends.
    void cleanupTestCase() { QVERIFY(waitForBackgroundWork(120000)); }

    // ---- The save bar -----------------------------------------------------------------------------------------

    void saveBarStates_data()
    {
        // With broken set, tav.json is overwritten with text that is no JSON and reloaded before
        // the edit.
        QTest::addColumn<bool>("broken");    // tav.json unreadable before the action
        QTest::addColumn<QString>("action"); // "save", "shortcut" or "revert"
        QTest::addColumn<QString>("titleOnDisk");
        QTest::addColumn<QString>("titleInStore");
        QTest::addColumn<QString>("error"); // the start of the bar's text; empty: the bar shows none
        // Whether the render callback must run exactly once and a Rendered notice be posted.
        QTest::addColumn<bool>("redrawn");

        // A save by button and one by shortcut both write the edited title and redraw once, with
        // no error.
        QTest::newRow("edit, save") << false << "save"
                                    << "Edited"
                                    << "Edited"
                                    << "" << true;
        QTest::newRow("edit, Ctrl+S") << false << "shortcut"
                                      << "Edited"
                                      << "Edited"
                                      << "" << true;
        // Revert rereads the file, so the store's title goes back to what is on disk and nothing
        // is drawn.
        QTest::newRow("edit, revert") << false << "revert"
                                      << "Our money"
                                      << "Our money"
                                      << "" << false;
        // With an unreadable file the save writes nothing, so the broken bytes stay; the store
        // keeps the edit and the pages are still redrawn.
        QTest::newRow("unreadable file, save: refused, still redrawn")
            << true << "save"
            << ""
            << "Edited"
            << "tav.json could not be read, so nothing was saved (it would have replaced your plan with blanks). "
               "Fix the file, then Revert."
            << true;
        // Reverting over an unreadable file fails to read again: the bar shows the read error, and
        // the store keeps the edit it held.
        QTest::newRow("unreadable file, revert: a fresh read error, plan kept")
            << true << "revert"
            << ""
            << "Edited"
            << "tav.json could not be read (" << false;
    }

    // Drives one SaveBar by one action and checks the store, the file, the redraws and the bar's
    // error text.
    void saveBarStates()
    {
        QFETCH(bool, broken);
        QFETCH(QString, action);
        QFETCH(QString, titleOnDisk);
        QFETCH(QString, titleInStore);
        QFETCH(QString, error);
        QFETCH(bool, redrawn);

        // Counts calls of the bar's render callback.
        std::atomic<int> renders{0};
        QWidget tab;
        // The bar is a child of the host widget, which owns and deletes it.
        auto* bar = new SaveBar(
            *m_store, [&renders] { ++renders; }, &tab);
        tab.show();
        // The host must be on screen for the visibility checks of the error label and for Ctrl+S
        // to reach the bar.
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        QVERIFY(bar->errorLabel()->isHidden());
        QCOMPARE(bar->revertButton()->text(), QString("Revert"));
        QCOMPARE(bar->saveButton()->text(), QString("Save && redraw"));

        if (broken) {
            // The load after this marks the store as failed, the state the save and revert rows
            // are about.
            writeFile(m_data + "/tav.json", "{ not json");
            m_store->load();
            QVERIFY(m_store->loadFailed());
        }
        // The edit goes into the store only; nothing is written until the action below.
        TavConfig tav = m_store->tav();
        tav.title = QStringLiteral("Edited");
        m_store->setTav(tav);

        // Ctrl+S is sent to the host widget, not to a button, so it reaches the bar through its
        // shortcut.
        if (action == "save")
            QTest::mouseClick(bar->saveButton(), Qt::LeftButton);
        else if (action == "shortcut")
            QTest::keyClick(&tab, Qt::Key_S, Qt::ControlModifier);
        else
            QTest::mouseClick(bar->revertButton(), Qt::LeftButton);

        if (redrawn) {
            // Waits for the Rendered notice, then checks that the callback ran once and only once.
            QVERIFY(waitFor([this] { return m_posted.contains(Notice::Rendered); }));
            QCOMPARE(renders.load(), 1);
        } else {
            // Gives a late redraw 100 ms in which to show up; none may.
            QTest::qWait(100);
            QCOMPARE(renders.load(), 0);
            QVERIFY(!m_posted.contains(Notice::Rendered));
        }
        QCOMPARE(m_store->tav().title, titleInStore);
        const QByteArray disk = readFile(m_data + "/tav.json");
        // A refused save or a failed revert must leave the broken bytes exactly as written.
        if (broken) {
            QCOMPARE(disk, QByteArray("{ not json"));
        } else {
            const auto saved = TavConfig::fromJson(disk);
            QVERIFY(saved);
            QCOMPARE(saved->title, titleOnDisk);
        }
        // The label shows exactly when an error is expected. Only the start of its text is
        // compared, as the rest of a read error is not fixed here.
        QCOMPARE(bar->errorLabel()->isVisible(), !error.isEmpty());
        if (error.isEmpty())
            QVERIFY(bar->errorLabel()->text().isEmpty());
        else
            QVERIFY2(bar->errorLabel()->text().startsWith(error), qPrintable(bar->errorLabel()->text()));
    }

    // Edits in the plan tabs change the shared store at once and reach the files only through the store's save.
    void tabsWriteOnlyThroughTheStore()
    {
        // The host owns both tabs. Only the bills tab's bar is used to save, and that one save
        // writes both files.
        QWidget host;
        auto* bar = new SaveBar(*m_store, [] {});
        auto* bills = new BillsTab(*m_store, bar, &host);
        auto* accounts = new AccountsTab(*m_store, new SaveBar(*m_store, [] {}), &host);
        // Snapshots of both files, to show that no edit below reaches the disk before the save.
        const QByteArray planBefore = readFile(m_data + "/tav.json");
        const QByteArray namesBefore = readFile(m_data + "/accounts.json");

        // Remove the second of two equal "Phone" bills: exactly that one goes.
        const QUuid second = m_store->tav().monthly[2].id;
        // Every tool button in the bills tab is a remove button, once the date fields' calendar
        // buttons are filtered out.
        QList<QToolButton*> removes = bills->findChildren<QToolButton*>();
        // (A day field's calendar button is not one of them.)
        removes.removeIf([](QToolButton* b) { return qobject_cast<DateField*>(b->parentWidget()) != nullptr; });
        // Three bills and one income give four remove buttons; the third belongs to the second
        // Phone bill.
        QCOMPARE(removes.size(), 4); // three bills, one income
        removes[2]->click();
        QCOMPARE(m_store->tav().monthly.size(), 2);
        // The Phone bill that is left has another id, so the row removed was the one clicked and
        // not just the first of two equal ones.
        QVERIFY(m_store->tav().monthly[1].id != second);
        QCOMPARE(m_store->tav().monthly[1].label, QString("Phone"));
        // Lets the tab's queued rebuild of its rows run before its fields are searched again.
        QCoreApplication::processEvents();

        // Add a bill; letters typed into an amount leave it; a number typed is taken.
        const auto button = [](QWidget* in, const QString& text) {
            for (QPushButton* b : in->findChildren<QPushButton*>())
                if (b->text() == text)
                    return b;
            return static_cast<QPushButton*>(nullptr);
        };
        // A new bill is appended as day 1, amount 0, no label, as the saved JSON below shows.
        button(bills, "Add bill")->click();
        QCoreApplication::processEvents();
        // The rent amount shows as plainNumber(1200); the loop keeps the last field with that
        // text.
        QLineEdit* rentAmount = nullptr;
        for (QLineEdit* field : bills->findChildren<QLineEdit*>())
            if (field->text() == SettingsForm::plainNumber(1200))
                rentAmount = field;
        QVERIFY(rentAmount);
        // A letter makes the text no number, so the store keeps 1200.
        QTest::keyClicks(rentAmount, "x");
        QCOMPARE(m_store->tav().monthly[0].amount, 1200.0);
        rentAmount->clear();
        // Each keystroke updates the store; after the last one it holds 1250.5.
        QTest::keyClicks(rentAmount, "1250.5");
        QCOMPARE(m_store->tav().monthly[0].amount, 1250.5);

        // Clear a name; add a credit card; drop one of two equal floors.
        QLineEdit* visa = nullptr;
        // Finds the name field of the account acct-a by the name it shows.
        for (QLineEdit* field : accounts->findChildren<QLineEdit*>())
            if (field->text() == "Visa")
                visa = field;
        QVERIFY(visa);
        visa->selectAll();
        QTest::keyClick(visa, Qt::Key_Backspace);
        // An emptied account name is kept as an empty string under its id, not removed; the saved
        // file below shows the key with "".
        QCOMPARE(m_store->accounts().value("acct-a"), QString(""));
        // The new card is saved with an empty name, autopay day 1 and no minimum payment.
        button(accounts, "Add card")->click();
        QCoreApplication::processEvents();
        // The first tool button of the accounts tab removes one of the two equal floors, leaving
        // one.
        accounts->findChildren<QToolButton*>().first()->click();
        QCoreApplication::processEvents();
        QCOMPARE(m_store->tav().watch.size(), 1);

        // Up to here every edit lives in the store alone; both files are still byte for byte as
        // before.
        QCOMPARE(readFile(m_data + "/tav.json"), planBefore);
        QCOMPARE(readFile(m_data + "/accounts.json"), namesBefore);

        // The store's save writes both files and triggers the redraw waited for below.
        bar->save();
        const QJsonObject plan = QJsonDocument::fromJson(readFile(m_data + "/tav.json")).object();
        // Rent at its new amount, the one Phone bill left, and the added blank bill, in that
        // order.
        QCOMPARE(plan["monthly"].toArray(),
                 QJsonDocument::fromJson(R"([[1, 1250.5, "Rent"], [15, 40, "Phone"], [1, 0, ""]])").array());
        QCOMPARE(plan["cards"].toArray(),
                 QJsonDocument::fromJson(R"([{"name": "", "autopay_day": 1, "min_payment": 0}])").array());
        QCOMPARE(plan["watch"].toArray().size(), 1);
        // The key no tab knows is written back as it was read.
        QCOMPARE(plan["keep_me"].toObject()["x"].toInt(), 1);
        const QJsonObject names = QJsonDocument::fromJson(readFile(m_data + "/accounts.json")).object();
        QVERIFY(names.contains("acct-a"));
        QCOMPARE(names["acct-a"].toString(), QString(""));
        QVERIFY(waitFor([this] { return m_posted.contains(Notice::Rendered); }));
    }

    // A credit card's name emptied key by key is never saved empty: the card keeps it until another is typed.
    void creditCardKeepsItsNameWhenEmptied()
    {
        // The card is put straight into the store, with its own id, before the tab is built.
        TavConfig plan = m_store->tav();
        TavConfig::Card visa;
        visa.id = QUuid::createUuid();
        visa.name = "Visa";
        visa.autopay_day = 5;
        plan.cards = {visa};
        m_store->setTav(plan);
        QWidget host;
        auto* bar = new SaveBar(*m_store, [] {});
        auto* accounts = new AccountsTab(*m_store, bar, &host);
        // Finds the card's name field by the name it shows.
        NameField* name = nullptr;
        for (NameField* field : accounts->findChildren<NameField*>())
            if (field->text() == "Visa")
                name = field;
        QVERIFY(name);
        host.show();
        // The host must be the active window for focus, Backspace and Tab to act on the field.
        QApplication::setActiveWindow(&host);
        QVERIFY(QTest::qWaitForWindowActive(&host));
        name->setFocus();
        name->selectAll();
        // Emptied, the field is refused and the store keeps the last name it had.
        QTest::keyClick(name, Qt::Key_Backspace);
        QVERIFY(name->refused());
        QCOMPARE(m_store->tav().cards.first().name, QString("Visa"));
        // A lone space and then Tab away: leaving the field puts the kept name back in it, and the
        // store still holds it.
        QTest::keyClick(name, Qt::Key_Space);
        QTest::keyClick(name, Qt::Key_Tab);
        QCOMPARE(name->text(), QString("Visa"));
        QCOMPARE(m_store->tav().cards.first().name, QString("Visa"));
        // A real name typed over it and committed with Return replaces the stored one, and the
        // save writes it.
        name->setFocus();
        name->selectAll();
        QTest::keyClicks(name, "Amex");
        QTest::keyClick(name, Qt::Key_Return);
        QCOMPARE(m_store->tav().cards.first().name, QString("Amex"));
        bar->save();
        const QJsonObject saved = QJsonDocument::fromJson(readFile(m_data + "/tav.json")).object();
        QCOMPARE(saved["cards"].toArray().first().toObject()["name"].toString(), QString("Amex"));
    }

    // Built without a save bar. Each account row's label carries the account's id as its tooltip.
    void accountRowsInCharacterOrder()
    {
        AccountsTab tab(*m_store, nullptr);
        QStringList ids;
        for (QLabel* label : tab.findChildren<QLabel*>())
            if (label->toolTip().startsWith("acct", Qt::CaseInsensitive))
                ids << label->toolTip();
        // Rows come in character order, so upper-case "ACCT-Z" sorts before the lower-case ids; a
        // sort that ignored case would put it last.
        QCOMPARE(ids, QStringList({"ACCT-Z", "acct-a", "acct-b"}));
    }

    // A floor's account is chosen from every account the ledger knows, or typed as any name.
    void floorsOfferEveryAccount()
    {
        // The fourth argument supplies the names the ledger knows; each floor's list offers
        // exactly those.
        AccountsTab tab(*m_store, nullptr, nullptr, [] { return QStringList{"Depot", "Girokonto", "Tagesgeld"}; });
        tab.show();
        const QList<QComboBox*> floors = tab.findChildren<QComboBox*>();
        // One combo box per floor, both floors naming Savings.
        QCOMPARE(floors.size(), 2);
        QComboBox* first = floors.first();
        // The stored account shows as current although it is not among the items, and it is not
        // added to them.
        QCOMPARE(first->currentText(), u"Savings"_s);
        QStringList offered;
        for (int i = 0; i < first->count(); ++i)
            offered << first->itemText(i);
        QCOMPARE(offered, (QStringList{"Depot", "Girokonto", "Tagesgeld"}));
        // Chosen from the list.
        first->activated(first->findText(u"Tagesgeld"_s));
        QCOMPARE(m_store->tav().watch[0].account, u"Tagesgeld"_s);
        QCOMPARE(m_store->tav().watch[1].account, u"Savings"_s);
        // Typed: any name, not added to the list.
        QComboBox* second = tab.findChildren<QComboBox*>().last();
        second->lineEdit()->selectAll();
        QTest::keyClicks(second->lineEdit(), u"Notgroschen"_s);
        QCOMPARE(m_store->tav().watch[1].account, u"Notgroschen"_s);
        QCOMPARE(second->count(), 3);
    }

    // Bills & income in the person's locale: the rates' unit is their currency, the days are in their order and
    // the amounts in their marks, every one with its cents (1200 as "1200,00" beside 2.5 as "2,50"); in Germany no
    // dollar sign anywhere.
    void billsInThePersonsLocale_data()
    {
        // Each row gives a locale and the texts that must all be painted somewhere on the bills
        // tab.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("de_DE") << "de_DE"
                               << QStringList{u"Subscriptions & small recurring (€/day)"_s,
                                              u"Groceries, gas, misc (€/day)"_s,
                                              u"1. Juni 2026"_s,
                                              u"2,50"_s,
                                              u"1200,00"_s,
                                              u"40,00"_s};
        QTest::newRow("en_US") << "en_US"
                               << QStringList{u"Subscriptions & small recurring ($/day)"_s,
                                              u"Groceries, gas, misc ($/day)"_s,
                                              u"Jun 1, 2026"_s,
                                              u"2.50"_s,
                                              u"1200.00"_s,
                                              u"40.00"_s};
    }

    // DefaultLocale sets the default locale for the length of this function.
    void billsInThePersonsLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QStringList, texts);
        const DefaultLocale here(locale);
        BillsTab tab(*m_store, new SaveBar(*m_store, [] {}));
        // Tall enough for every row of the tab to be painted.
        tab.resize(900, 1200);
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        // Returns the expected texts not found painted, empty when all are there. The third
        // argument is true only for de_DE, the row that must show no dollar sign.
        const QString lacking = PaintedText::lacking(&tab, texts, locale == u"de_DE"_s);
        QVERIFY2(lacking.isEmpty(), qPrintable(lacking));
    }

    // checkingChoices gives the known names in order and adds the stored account at the end when
    // no known name matches it exactly, even when it is empty.
    void checkingChoices_data()
    {
        QTest::addColumn<QStringList>("known");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QStringList>("choices");
        QTest::newRow("nothing known yet") << QStringList() << "Checking" << QStringList({"Checking"});
        QTest::newRow("a known name") << QStringList({"Checking", "Visa"}) << "Checking"
                                      << QStringList({"Checking", "Visa"});
        QTest::newRow("renamed away: shown last")
            << QStringList({"Joint", "Visa"}) << "Checking" << QStringList({"Joint", "Visa", "Checking"});
        QTest::newRow("empty stored value") << QStringList({"Joint"}) << "" << QStringList({"Joint", ""});
        // The match is on exact text: "checking" does not stand for "Checking", so both are
        // offered.
        QTest::newRow("exact text only") << QStringList({"checking"}) << "Checking"
                                         << QStringList({"checking", "Checking"});
    }

    void checkingChoices()
    {
        QFETCH(QStringList, known);
        QFETCH(QString, current);
        QFETCH(QStringList, choices);
        QCOMPARE(GeneralTab::checkingChoices(known, current), choices);
    }

    // The login item writes the desktop's autostart entry; a refusal shows in the save bar.
    void loginItemAutostartEntry()
    {
        // The autostart entry is written under this folder.
        const QString config = m_dir.filePath("xdg-config");
        // The program path holds a space, which the entry's Exec line must quote.
        AutostartLoginItem item(config, "/opt/Purslet here/bin/purslet");
        Engine engine(m_dir.filePath("login/home"), m_dir.filePath("login/data"), PURSLET_SOURCE_DIR "/tav");
        engine.setUserDefaults(m_defaults.get());
        // A store built over the engine's own data folder, apart from the shared one.
        ConfigStore store(engine);
        GeneralTab::Hooks hooks;
        hooks.defaults = m_defaults.get();
        hooks.loginItem = &item;
        // Unparented, so it is deleted at the end of the test.
        auto* tab = new GeneralTab(store, engine, new SaveBar(store, [] {}), hooks);
        // No entry exists yet, so the toggle starts off.
        QVERIFY(!tab->loginToggle()->isChecked());

        // Checking the toggle writes the entry at once, with no save.
        tab->loginToggle()->setChecked(true);
        const QString entry = config + "/autostart/purslet.desktop";
        const QString text = QString::fromUtf8(readFile(entry));
        QVERIFY2(text.contains("Exec=\"/opt/Purslet here/bin/purslet\"\n"), qPrintable(text));
        QVERIFY(text.startsWith("[Desktop Entry]\n"));
        QVERIFY(item.enabled());
        QVERIFY(store.error().isEmpty());
        // A tab made afresh reads the entry.
        auto* again = new GeneralTab(store, engine, nullptr, hooks);
        QVERIFY(again->loginToggle()->isChecked());
        // Turning it off removes the entry file.
        tab->loginToggle()->setChecked(false);
        QVERIFY(!QFileInfo::exists(entry));

        // A login item that refuses with a fixed reason: the store's error carries it behind
        // "Login item: ".
        FakeLoginItem refusing;
        refusing.refusal = QStringLiteral("the autostart folder is read-only");
        hooks.loginItem = &refusing;
        GeneralTab failing(store, engine, nullptr, hooks);
        failing.loginToggle()->setChecked(true);
        QCOMPARE(store.error(), QString("Login item: the autostart folder is read-only"));
        QVERIFY(failing.loginToggle()->isChecked()); // the toggle keeps its new position
        delete tab;
        delete again;
    }

    void generalTabRowsAndOptions()
    {
        // The refresh time shows in two combo boxes found by object name; unset, it reads 09 : 15.
        Engine engine(m_dir.filePath("general/home"), m_data, PURSLET_SOURCE_DIR "/tav");
        engine.setUserDefaults(m_defaults.get());
        GeneralTab::Hooks hooks;
        hooks.defaults = m_defaults.get();
        FakeLoginItem login;
        hooks.loginItem = &login;
        GeneralTab tab(*m_store, engine, nullptr, hooks);
        auto* hour = tab.findChild<QComboBox*>("refreshHour");
        auto* minute = tab.findChild<QComboBox*>("refreshMinute");
        QCOMPARE(hour->currentText() + " : " + minute->currentText(), QString("09 : 15"));

        // The checking account follows a rename made elsewhere in the store at once.
        QCOMPARE(tab.checkingPicker()->currentText(), QString("Checking"));
        // Renames the checking account's id in the store only; the plan still names "Checking".
        AccountNameMap names = m_store->accounts();
        names["ACCT-Z"] = "Joint";
        m_store->setAccounts(names);
        QStringList shown;
        for (int i = 0; i < tab.checkingPicker()->count(); ++i)
            shown << tab.checkingPicker()->itemText(i);
        // The picker follows the rename at once: the known names, then the stored "Checking" last
        // because no known name now matches it, as checkingChoices does.
        QCOMPARE(shown, QStringList({"Joint", "Savings", "Visa", "Checking"}));
        QCOMPARE(tab.checkingPicker()->currentText(), QString("Checking"));

        // The horizon holds within 30 and 400, stepping by 10 from wherever it is.
        auto* horizon = tab.findChild<QSpinBox*>();
        QCOMPARE(horizon->text(), QString("Projection horizon: 150 days"));
        // Thirty steps of 10 from 150 would make 450, held at the maximum of 400.
        horizon->stepBy(30);
        QCOMPARE(m_store->tav().horizon_days, 400);
        // Forty steps down from 400 would make 0, held at the minimum of 30.
        horizon->stepBy(-40);
        QCOMPARE(m_store->tav().horizon_days, 30);

        // The ticker period is disabled while the ticker is off; the options write at once.
        QComboBox* every = nullptr;
        // Finds the ticker period's combo box by one of its items.
        for (QComboBox* box : tab.findChildren<QComboBox*>())
            if (box->findText("15 minutes") >= 0)
                every = box;
        QVERIFY(every && !every->isEnabled());
        // Checking the ticker's box writes to the user defaults at once and enables the period.
        for (QCheckBox* box : tab.findChildren<QCheckBox*>())
            if (box->text().startsWith("Scroll my positions"))
                box->setChecked(true);
        QVERIFY(m_defaults->tickerOn());
        QVERIFY(every->isEnabled());
        // None of these options reaches tav.json; the horizon changed the store but not the file.
        QCOMPARE(readFile(m_data + "/tav.json"), kPlan);
    }

    // ---- Themes -----------------------------------------------------------------------------------------------

    void themeListDecoding_data()
    {
        // Each row gives the tool's raw output and the ids and dark flags its decoding must give.
        QTest::addColumn<QString>("output");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("darks"); // per theme: n (none), t, f

        // The warning line before the bracket is skipped; both sage entries are kept, in order.
        QTest::newRow("warning line, then the list")
            << kThemesOutput << QStringList({"classic", "midnight", "sage", "tinted", "sage"}) << "ntfnt";
        // A null dark reads the same as one left out.
        QTest::newRow("dark absent, null, true, false")
            << R"([{"id":"a","name":"A"},{"id":"b","name":"B","dark":null},{"id":"c","name":"C","dark":true},{"id":"d","name":"D","dark":false}])"
            << QStringList({"a", "b", "c", "d"}) << "nntf";
        QTest::newRow("unknown keys ignored")
            << R"([{"id":"a","name":"A","extra":[1,2],"colors":null}])" << QStringList({"a"}) << "n";
        // Any one element that fails, here by lacking a name, drops the whole list, not only that
        // element.
        QTest::newRow("an element without name") << R"([{"id":"a","name":"A"},{"id":"b"}])" << QStringList() << "";
        QTest::newRow("an element without id") << R"([{"name":"A"}])" << QStringList() << "";
        QTest::newRow("id of the wrong type") << R"([{"id":7,"name":"A"}])" << QStringList() << "";
        QTest::newRow("dark of the wrong type") << R"([{"id":"a","name":"A","dark":"yes"}])" << QStringList() << "";
        QTest::newRow("a colour that is not text")
            << R"([{"id":"a","name":"A","colors":{"gold":1}}])" << QStringList() << "";
        QTest::newRow("an element that is not an object") << R"([{"id":"a","name":"A"}, "b"])" << QStringList() << "";
        // Output with no bracket at all gives no themes.
        QTest::newRow("no bracket") << "usage: theme_lib.py list --json" << QStringList() << "";
        QTest::newRow("cut short") << R"([{"id":"a","name":"A"})" << QStringList() << "";
        QTest::newRow("an object, not a list") << R"({"id":"a","name":"A"})" << QStringList() << "";
        // An empty list decodes to no themes, like the failures above.
        QTest::newRow("empty list") << "[]" << QStringList() << "";
    }

    void themeListDecoding()
    {
        QFETCH(QString, output);
        QFETCH(QStringList, ids);
        QFETCH(QString, darks);
        const QList<ThemeInfo> list = ThemeInfo::decodeList(output);
        QStringList gotIds;
        QString gotDarks;
        for (const ThemeInfo& t : list) {
            gotIds << t.id;
            // n when dark is absent, t when it is true, f when it is false.
            gotDarks += !t.dark ? 'n' : (*t.dark ? 't' : 'f');
        }
        QCOMPARE(gotIds, ids);
        QCOMPARE(gotDarks, darks);
    }

    // The tool's own listing reads as a list of themes, the chosen default among them.
    void theToolsListing()
    {
        // Runs the real theme tool from the source tree through an engine of its own.
        Engine engine(m_dir.filePath("tool/home"), m_dir.filePath("tool/data"), PURSLET_SOURCE_DIR "/tav");
        const QList<ThemeInfo> list = ThemeInfo::decodeList(engine.runTool(ToolCommands::themeList()).output);
        QVERIFY(ThemeInfo::find(list, "classic"));
        // The real listing holds the default theme and at least one dark theme.
        QVERIFY(std::any_of(list.begin(), list.end(), [](const ThemeInfo& t) { return t.dark == true; }));
    }

    void windowDressing_data()
    {
        // Each row names a theme and the window colour and highlight it must give.
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("look"); // dark, light or system
        QTest::addColumn<QString>("tint"); // the highlight's colour; empty: the look's own

        QTest::newRow("dark with a gold") << "midnight"
                                          << "dark"
                                          << "#7aa2f7";
        QTest::newRow("light without colours") << "sage"
                                               << "light"
                                               << "";
        // A theme with only a gold leaves the look to the system but tints the highlight.
        QTest::newRow("left to the system, tinted") << "tinted"
                                                    << "system"
                                                    << "#e9a23b";
        QTest::newRow("listed without dark or colours") << "classic"
                                                        << "system"
                                                        << "";
        // An id not in the list dresses as classic does.
        QTest::newRow("names no listed theme") << "gone"
                                               << "system"
                                               << "";
    }

    void windowDressing()
    {
        QFETCH(QString, theme);
        QFETCH(QString, look);
        QFETCH(QString, tint);
        // With classic installed, the application palette is the system's own, taken as the base
        // of the system rows.
        m_defaults->setTheme("classic");
        themedChrome(*m_defaults);
        const QPalette system = QGuiApplication::palette();
        QWidget window;
        auto* inside = new QLabel("text", &window);
        // Going through midnight makes setting the row's theme always a change, even for classic,
        // which was set already.
        m_defaults->setTheme("midnight");
        m_defaults->setTheme(theme);
        QCoreApplication::processEvents(); // the application's palette reaches its windows through the event loop

        const QPalette& p = window.palette();
        const QColor base = look == "dark"    ? ThemedChrome::darkPalette().color(QPalette::Window)
                            : look == "light" ? ThemedChrome::lightPalette().color(QPalette::Window)
                                              : system.color(QPalette::Window);
        QCOMPARE(p.color(QPalette::Window), base);
        // A child widget has the same window colour as its window.
        QCOMPARE(inside->palette().color(QPalette::Window), base); // everything in the window wears it
        if (look == "dark")
            QVERIFY(p.color(QPalette::WindowText).lightness() > 180 && base.lightness() < 80);
        // The expected highlight is the theme's tint, or else the highlight of the palette its
        // look uses.
        const QColor highlight = tint.isEmpty() ? (look == "dark"    ? ThemedChrome::darkPalette()
                                                   : look == "light" ? ThemedChrome::lightPalette()
                                                                     : system)
                                                      .color(QPalette::Highlight)
                                                : QColor(tint);
        QCOMPARE(p.color(QPalette::Highlight), highlight);
    }

    // Two themes with one id: the first dresses the window and is the one marked.
    void firstOfTwoEqualIds()
    {
        // With two entries sharing the id sage, the window takes the light palette, that of the
        // first, which is not dark.
        QWidget window;
        m_defaults->setTheme("sage");
        themedChrome(*m_defaults);
        QCoreApplication::processEvents();
        QCOMPARE(window.palette().color(QPalette::Window), ThemedChrome::lightPalette().color(QPalette::Window));
        // The callback does nothing; only the swatches' marks are looked at.
        AppearanceTab tab([] {}, *m_defaults);
        QList<bool> marks;
        for (ThemeSwatch* s : tab.swatches())
            marks << s->isCurrent();
        // Only the third swatch, the first sage, is marked; the second sage is not.
        QCOMPARE(marks, QList<bool>({false, false, true, false, false}));
    }

    void swatches()
    {
        AppearanceTab tab([] {}, *m_defaults);
        const QList<ThemeSwatch*> s = tab.swatches();
        // One swatch per listed theme, duplicates included.
        QCOMPARE(s.size(), 5);
        // The tooltip follows the theme's look: classic leaves it open, midnight is dark, sage is
        // light.
        QCOMPARE(s[0]->toolTip(), QString("The original look"));
        QCOMPARE(s[1]->toolTip(), QString("Dark"));
        QCOMPARE(s[2]->toolTip(), QString("Light"));
        QCOMPARE(ThemeSwatch::previews(s[0]->theme()).size(), 2); // no colours: the fixed dark and light pair
        QCOMPARE(ThemeSwatch::previews(s[0]->theme())[0].ink, QString("#13161d"));
        // midnight's one preview takes its text from paper and its accent from gold.
        const ThemeSwatch::Mini mini = ThemeSwatch::previews(s[1]->theme()).value(0);
        QCOMPARE(mini.text, QString("#e4e8f1"));                  // "paper"
        QCOMPARE(mini.accent, QString("#7aa2f7"));                // "gold"
        QCOMPARE(ThemeSwatch::previews(s[3]->theme()).size(), 1); // partial colours: gray stands in, no failure
        QVERIFY(s[0]->isCurrent());                               // unset reads as "classic"
    }

    void pickingAThemeRedrawsAndPosts()
    {
        // The render callback spins until release is set, holding the tab in its working state.
        // The test goes on while it spins, so the callback runs off the GUI thread, which is why
        // these flags are atomic.
        std::atomic<bool> release{false};
        std::atomic<int> renders{0};
        std::atomic<bool> sawNewTheme{false};
        UserDefaults* defaults = m_defaults.get();
        AppearanceTab tab(
            [&] {
                sawNewTheme = defaults->theme() == "midnight"; // the setting comes first
                ++renders;
                while (!release)
                    QThread::msleep(5);
            },
            *m_defaults);
        const QList<ThemeSwatch*> s = tab.swatches();

        s[0]->click(); // the current one: nothing
        QTest::qWait(50);
        QCOMPARE(renders.load(), 0);
        QVERIFY(!tab.working());

        // Picking another theme writes it at once and moves the mark before the redraw ends.
        s[1]->click();
        QVERIFY(tab.working());
        QCOMPARE(m_defaults->theme(), QString("midnight"));
        QVERIFY(s[1]->isCurrent() && !s[0]->isCurrent());
        QVERIFY(!s[2]->isEnabled());
        s[2]->click(); // while redrawing: nothing
        // Picking through the tab's own method while it works is refused as the click is.
        tab.pick(s[2]->theme());
        QCOMPARE(m_defaults->theme(), QString("midnight"));
        release = true;
        QVERIFY(waitFor([&] { return !tab.working(); }));
        // The refused picks drew nothing more: one redraw in all.
        QCOMPARE(renders.load(), 1);
        QVERIFY(sawNewTheme);
        // Exactly these two notices, in this order, since init emptied the list.
        QCOMPARE(m_posted, QStringList({Notice::Rendered, Notice::PlansRendered}));
        QVERIFY(s[2]->isEnabled());
    }

    // With the real tools: a change of theme draws the pages again with the new theme's block, and the windows
    // wearing the dressing turn dark.
    void themeChangeRestylesThePages()
    {
        // The tool's real list replaces the canned one for this test, as the real pages are drawn
        // from it.
        ThemeInfo::setThemesForTesting(ThemeInfo::decodeList(
            Engine(m_dir.filePath("list/home"), m_dir.filePath("list/data"), PURSLET_SOURCE_DIR "/tav")
                .runTool(ToolCommands::themeList())
                .output));
        Engine engine(m_dir.filePath("pages/home"), m_dir.filePath("pages/data"), PURSLET_SOURCE_DIR "/tav");
        engine.setUserDefaults(m_defaults.get());
        // The first drawing, so today.html is on disk before its theme block is read.
        engine.render();
        const QString today = engine.dataDir() + "/today.html";
        // Cuts the page from its theme style tag to just before the tag's end; empty when the page
        // has none.
        const auto block = [&] {
            const QString page = QString::fromUtf8(readFile(today));
            const qsizetype at = page.indexOf("<style id=\"pu-theme\">");
            return at < 0 ? QString() : page.mid(at, page.indexOf("</style>", at) - at);
        };
        const QString before = block();
        QVERIFY2(!before.isEmpty(), "the today page has a theme block");

        QWidget window;
        // Installs the dressing over the current theme before the window's colour is taken.
        themedChrome(*m_defaults);
        QCoreApplication::processEvents();
        const QColor light = window.palette().color(QPalette::Window);
        // Built over the engine, so a pick runs the real redraw.
        AppearanceTab tab(engine, *m_defaults);
        ThemeSwatch* midnight = nullptr;
        for (ThemeSwatch* s : tab.swatches())
            if (s->theme().id == "midnight")
                midnight = s;
        QVERIFY(midnight);
        midnight->click();
        // The new palette reaches the window through the event loop, hence the retry.
        QTRY_VERIFY(window.palette().color(QPalette::Window).lightness() < 80);
        QVERIFY(window.palette().color(QPalette::Window) != light);
        // The real tools take a while, hence the two minute wait for the plans' redraw.
        QVERIFY(waitFor([this] { return m_posted.contains(Notice::PlansRendered); }, 120000));
        const QString after = block();
        QVERIFY(after != before);
        // The new block carries the dark colour scheme and midnight's ink colour.
        QVERIFY2(after.contains("color-scheme:dark") && after.contains("#0f1420"), qPrintable(after));
        // Puts the canned list back for the tests that follow.
        ThemeInfo::setThemesForTesting(ThemeInfo::decodeList(kThemesOutput));
    }

    // Every way of saving takes what the focused field shows: the button, Ctrl+S and Return, typed into the
    // General, Bills & income, Accounts and Cards tabs of the real window.
    void savePaths_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("path");
        // Six fields times three ways of saving: eighteen rows. "Income date" is a field of the
        // bills tab and "Card's From" one of the cards tab.
        for (const char* tab : {"General", "Bills && income", "Income date", "Accounts", "Cards", "Card's From"})
            for (const char* path : {"button", "Ctrl+S", "Return"})
                QTest::addRow("%s, %s", tab, path) << QString::fromLatin1(tab) << QString::fromLatin1(path);
    }

    void savePaths()
    {
        QFETCH(QString, tab);
        QFETCH(QString, path);
        // The card's From is typed in the short form of en_US, month first.
        const auto locale = qScopeGuard([] { QLocale::setDefault(QLocale::system()); });
        if (tab == "Card's From")
            QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // No tools: the redraw after a save fails at once and is not what this test looks at.
        const QString noTools = m_dir.filePath(QStringLiteral("no-tools"));
        QDir().mkpath(noTools);
        Engine engine(m_dir.filePath("paths/home"), m_data, noTools);
        engine.setUserDefaults(m_defaults.get());
        CardsStore cards(engine);
        // A card with a budget of 900, saved, so the Cards tab has an amount field to type into.
        ProjectCard trip(QStringLiteral("Trip"), QString(), QStringLiteral("#dd6a52"));
        trip.budget = 900;
        cards.add(trip);
        cards.save();
        SettingsView view(engine, *m_store, cards);
        view.show();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        int index = 0;
        // Tabs are found by their labels, where && stands for the one ampersand shown.
        const QString tabName = tab == "Income date"   ? QStringLiteral("Bills && income")
                                : tab == "Card's From" ? QStringLiteral("Cards")
                                                       : tab;
        while (index < view.tabs()->count() && view.tabs()->tabText(index) != tabName)
            ++index;
        view.tabs()->setCurrentIndex(index);
        QWidget* page = view.tabs()->currentWidget();

        // The field, what is typed into it, and what must then be on disk.
        QLineEdit* field = nullptr;
        QString typed;
        QString shown; // what the field shows once saved, when not what was typed
        std::function<bool()> saved;
        // An exact match first; failing that, a number is looked for as plainNumber shows it, so
        // "1200" also finds a field showing 1200 with its cents.
        const auto fieldShowing = [page](const QString& text) -> QLineEdit* {
            for (QLineEdit* edit : page->findChildren<QLineEdit*>())
                if (edit->text() == text)
                    return edit;
            // An amount shows with its cents.
            bool number = false;
            const double value = text.toDouble(&number);
            for (QLineEdit* edit : page->findChildren<QLineEdit*>())
                if (number && edit->text() == SettingsForm::plainNumber(value))
                    return edit;
            return nullptr;
        };
        // Rereads tav.json on each call; an unreadable file gives an empty plan, so the checks
        // fail instead of crashing.
        const auto plan = [this] { return TavConfig::fromJson(readFile(m_data + "/tav.json")).value_or(TavConfig()); };
        if (tab == "General") {
            field = fieldShowing(QStringLiteral("Our money"));
            typed = QStringLiteral("Our house");
            // Each check reads the disk, so it passes only when the save has written.
            saved = [&] { return plan().title == typed; };
        } else if (tab == "Bills && income") {
            field = fieldShowing(QStringLiteral("1200"));
            typed = QStringLiteral("1250");
            saved = [&] { return !plan().monthly.isEmpty() && plan().monthly.first().amount == 1250; };
        } else if (tab == "Income date") {
            // A date field: typed as yyyy-mm-dd, kept as one.
            field = fieldShowing(Texts::mediumDate(QDate(2026, 6, 1)));
            typed = QStringLiteral("2026-07-01");
            shown = Texts::mediumDate(QDate(2026, 7, 1));
            saved = [&] { return !plan().incomes.isEmpty() && plan().incomes.first().date == "2026-07-01"; };
        } else if (tab == "Accounts") {
            field = fieldShowing(QStringLiteral("Savings"));
            typed = QStringLiteral("Rainy day");
            saved = [&] { return readFile(m_data + "/accounts.json").contains("\"Rainy day\""); };
        } else if (tab == "Card's From") {
            // A day field too: typed in the short form with a two-digit year, kept as yyyy-mm-dd.
            field = page->findChild<DateField*>(QStringLiteral("since"));
            typed = QStringLiteral("12/9/26");
            shown = QStringLiteral("Dec 9, 2026");
            saved = [&] {
                // A fresh CardsStore rereads cards.json, so the check is on the file, not on the
                // store in memory.
                CardsStore reread(engine);
                return !reread.cards().isEmpty() && reread.cards().first().since == "2026-12-09";
            };
        } else {
            field = fieldShowing(QStringLiteral("900"));
            typed = QStringLiteral("950");
            saved = [&] {
                CardsStore reread(engine);
                return !reread.cards().isEmpty() && reread.cards().first().budget == 950;
            };
        }
        QVERIFY2(field, qPrintable(tab));
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, typed);
        // The text is still uncommitted in the focused field; every way of saving must take it
        // from there.
        QVERIFY(field->hasFocus());

        if (path == "button") {
            // Every tab has its own bar; only the current page's Save is visible.
            QPushButton* save = nullptr;
            for (QPushButton* button : page->findChildren<QPushButton*>())
                if (button->text() == "Save && redraw" && button->isVisible())
                    save = button;
            QVERIFY(save);
            save->click(); // a click that leaves the focus where it was, as a shortcut does
        } else if (path == "Ctrl+S") {
            QTest::keyClick(field, Qt::Key_S, Qt::ControlModifier);
        } else {
            QTest::keyClick(field, Qt::Key_Return);
        }
        // Checked once, straight after the save, so the save must have written by the time it
        // returns.
        QVERIFY2(saved(), qPrintable(tab + ", " + path));
        // Date fields may show the typed text in their own form once saved; every other field
        // shows exactly what was typed.
        if (shown.isEmpty() || field->text() != shown)
            QCOMPARE(field->text(), typed);
        QVERIFY(view.isVisible());
        QVERIFY(waitForBackgroundWork(60000)); // the redraw uses the engine made here
    }

    // An amount field typed into key by key with a text that names no amount: it stays as typed, red, with the word
    // on what to type in sight under it; the store keeps the amount it had and no way of saving writes anything.
    // Put right, it saves.
    void amountNamingNoneIsHeldBack_data()
    {
        // Each row types a text that names no amount into a field and tries one way of saving.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("stored"); // the text of the field before
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("path");
        // Per locale: four texts times four ways for the bill amount, one income row and four rate
        // and floor rows, 21 rows in all.
        for (const char* locale : {"en_US", "en_GB", "de_DE"}) {
            // "0,99" is no amount where the comma groups digits; in Germany it is 0.99.
            const QStringList texts = QString::fromLatin1(locale) == u"de_DE"_s
                                          ? QStringList{u"abc"_s, u""_s, u"12 dollars"_s, u"1,650.50"_s}
                                          : QStringList{u"abc"_s, u""_s, u"12 dollars"_s, u"0,99"_s};
            // The empty text is among them: an emptied amount field is held back like the others.
            for (const QString& typed : texts) {
                for (const char* path : {"button", "Ctrl+S", "Return", "closed, then a save elsewhere"}) {
                    QTest::addRow("%s bill amount '%s', %s", locale, qPrintable(typed), path)
                        << QString::fromLatin1(locale) << u"Bills && income"_s << u"1200"_s << typed
                        << QString::fromLatin1(path);
                }
            }
            // The income amount is tried with one text and one way only.
            QTest::addRow("%s income amount 'abc', Ctrl+S", locale)
                << QString::fromLatin1(locale) << u"Bills && income"_s << u"3000"_s << u"abc"_s << u"Ctrl+S"_s;
            for (const char* path : {"Ctrl+S", "closed, then a save elsewhere"}) {
                QTest::addRow("%s daily rate '12 dollars', %s", locale, path)
                    << QString::fromLatin1(locale) << u"Bills && income"_s << u"30"_s << u"12 dollars"_s
                    << QString::fromLatin1(path);
                QTest::addRow("%s floor '12 dollars', %s", locale, path)
                    << QString::fromLatin1(locale) << u"Accounts"_s << u"500"_s << u"12 dollars"_s
                    << QString::fromLatin1(path);
            }
        }
    }

    void amountNamingNoneIsHeldBack()
    {
        QFETCH(QString, locale);
        QFETCH(QString, tab);
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(QString, path);
        // Keeps the default locale in force before this row and sets it back when the row ends.
        const QLocale before;
        QLocale::setDefault(QLocale(locale));
        const auto restore = qScopeGuard([before] { QLocale::setDefault(before); });
        const QString noTools = m_dir.filePath(QStringLiteral("no-tools"));
        QDir().mkpath(noTools);
        Engine engine(m_dir.filePath("amounts/home"), m_data, noTools);
        engine.setUserDefaults(m_defaults.get());
        CardsStore cards(engine);
        // Another edit of the plan waits in the store: a held save writes it neither.
        m_store->setTav([this] {
            TavConfig t = m_store->tav();
            t.title = u"Changed"_s;
            return t;
        }());
        const QByteArray onDisk = readFile(m_data + "/tav.json");
        SettingsView view(engine, *m_store, cards);
        view.show();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        int index = 0;
        while (index < view.tabs()->count() && view.tabs()->tabText(index) != tab)
            ++index;
        view.tabs()->setCurrentIndex(index);
        QWidget* page = view.tabs()->currentWidget();
        // Two floors both show 500; the loop keeps the first field showing the stored amount.
        QLineEdit* field = nullptr;
        for (QLineEdit* edit : page->findChildren<QLineEdit*>())
            if (edit->text() == SettingsForm::plainNumber(stored.toDouble()) && !field)
                field = edit;
        QVERIFY(field);
        // The Save button of the current page's bar.
        QPushButton* save = nullptr;
        for (QPushButton* button : page->findChildren<QPushButton*>())
            if (button->text() == "Save && redraw" && button->isVisible())
                save = button;
        QVERIFY(save);

        field->setFocus();
        field->selectAll();
        // Empties the field before the text is typed key by key.
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, typed);
        if (path == "button") {
            // Tabbing away leaves the refused text in the field and the Save button disabled; the
            // click on it then saves nothing.
            QTest::keyClick(field, Qt::Key_Tab);
            QVERIFY(!field->hasFocus());
            QVERIFY(!save->isEnabled());
            save->click();
        } else if (path == "Ctrl+S") {
            QTest::keyClick(field, Qt::Key_S, Qt::ControlModifier);
        } else if (path == "Return") {
            QTest::keyClick(field, Qt::Key_Return);
        } else {
            // Closing asks first, naming the text it would drop; kept, the window stays. Dropped, the window goes
            // with the text in it; the next save of the plan, from anywhere, writes what the store holds: the other
            // edit, and none of what was typed.
            QStringList asked;
            bool drop = false;
            PendingEdits::setAnswer([&](const QString&, const QStringList& what) {
                asked = what;
                return drop;
            });
            // Clears the answer hook however the row ends.
            const auto answered = qScopeGuard([] { PendingEdits::setAnswer({}); });
            view.close();
            // With the answer "keep" the window stays open.
            QVERIFY(view.isVisible());
            QCOMPARE(asked.size(), 1);
            // The one held text is named in curly quotes and ends with its tab's label, the &&
            // shown as one ampersand.
            QVERIFY2(asked.first().startsWith(u"“"_s + typed + u"”"_s), qPrintable(asked.first()));
            QVERIFY2(asked.first().endsWith(u"("_s + QString(tab).replace(u"&&"_s, u"&"_s) + u")"_s),
                     qPrintable(asked.first()));
            drop = true;
            view.close();
            QVERIFY(!view.isVisible());
            // The save from elsewhere: the store's own save.
            m_store->save();
            const TavConfig written = TavConfig::fromJson(readFile(m_data + "/tav.json")).value_or(TavConfig());
            // The waiting title edit is written; every amount stays as it was before anything was
            // typed.
            QCOMPARE(written.title, u"Changed"_s);
            const TavConfig before = TavConfig::fromJson(onDisk).value_or(TavConfig());
            QCOMPARE(written.monthly.first().amount, before.monthly.first().amount);
            QCOMPARE(written.daily_variable, before.daily_variable);
            QCOMPARE(written.watch.first().floor, before.watch.first().floor);
            QCOMPARE(written.incomes.first().amount, before.incomes.first().amount);
            QVERIFY(waitForBackgroundWork(60000));
            // The window is closed, so the checks below on its fields do not apply.
            return;
        }
        // Held back: the text stays as typed, marked refused, drawn red, and Save stays disabled.
        QCOMPARE(field->text(), typed);
        QVERIFY(field->property("refused").toBool());
        QCOMPARE(field->palette().color(QPalette::Text), Appearance::color(Appearance::Role::Red));
        QVERIFY(!save->isEnabled());
        // The word is in sight, not only in a tooltip.
        QLabel* note = nullptr;
        // The note is a visible label named fieldNote.
        for (QLabel* label : page->findChildren<QLabel*>(u"fieldNote"_s))
            if (label->isVisible())
                note = label;
        QVERIFY(note);
        QVERIFY2(note->text().startsWith(u"Not an amount."_s), qPrintable(note->text()));
        // The note is tall enough for all its wrapped lines, give or take a pixel.
        QVERIFY(note->height() >= note->heightForWidth(note->width()) - 1);
        // The bar says which field holds the save, however far the form is scrolled, and takes the person there.
        auto* bar = page->findChild<SaveBar*>();
        QVERIFY(bar);
        QVERIFY(bar->heldLabel()->isVisible());
        // The held label quotes the typed text, HTML-escaped because the label is rich text.
        QVERIFY2(bar->heldLabel()->text().contains(u"“"_s + typed.toHtmlEscaped() + u"”"_s),
                 qPrintable(bar->heldLabel()->text()));
        field->clearFocus();
        // The label's link takes the focus back to the field and scrolls the field into sight.
        emit bar->heldLabel()->linkActivated(u"#held"_s);
        QVERIFY(field->hasFocus());
        QVERIFY(!field->visibleRegion().isEmpty());
        // None of the tries wrote anything.
        QCOMPARE(readFile(m_data + "/tav.json"), onDisk);
        // Not even a text that read as an amount on its way ("12" of "12 dollars", "0" of "0,99") stays behind.
        QCOMPARE(m_store->tav().monthly.first().amount, 1200.0);
        // No partial reading reached the rate or the floor either.
        QCOMPARE(m_store->tav().daily_variable, 30.0);
        QCOMPARE(m_store->tav().watch.first().floor, 500.0);

        // Put right, it is taken and saved.
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, u"1250"_s);
        QVERIFY(!field->property("refused").toBool());
        QVERIFY(save->isEnabled());
        QVERIFY(!note->isVisible());
        QVERIFY(!bar->heldLabel()->isVisible());
        // Now the shortcut writes, and the file holds the new amount.
        QTest::keyClick(field, Qt::Key_S, Qt::ControlModifier);
        QVERIFY(readFile(m_data + "/tav.json") != onDisk);
        QVERIFY(readFile(m_data + "/tav.json").contains("1250"));
        QVERIFY(waitForBackgroundWork(60000));
    }

    // cards.json broken from outside while a note is typed in Settings › Cards: Save is refused and the note stays,
    // also through a reload of the board; once the file is mended, Save saves the note over the mended file and the
    // red text goes because it saved.
    void cardsTabBrokenThenMended()
    {
        const QString noTools = m_dir.filePath(QStringLiteral("no-tools"));
        QDir().mkpath(noTools);
        Engine engine(m_dir.filePath("mend/home"), m_data, noTools);
        engine.setUserDefaults(m_defaults.get());
        CardsStore cards(engine);
        // A card with no note and no budget, saved before the window opens.
        cards.add(ProjectCard(QStringLiteral("Trip"), QString(), QStringLiteral("#dd6a52")));
        cards.save();
        SettingsView view(engine, *m_store, cards);
        view.show();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        int index = 0;
        while (index < view.tabs()->count() && view.tabs()->tabText(index) != "Cards")
            ++index;
        view.tabs()->setCurrentIndex(index);
        QWidget* page = view.tabs()->currentWidget();
        QLineEdit* note = nullptr;
        // The card's note field is found by its placeholder.
        for (QLineEdit* edit : page->findChildren<QLineEdit*>())
            if (edit->placeholderText() == "optional")
                note = edit;
        QPushButton* save = nullptr;
        for (QPushButton* button : page->findChildren<QPushButton*>())
            if (button->text() == "Save && redraw")
                save = button;
        QVERIFY(note && save);
        // Joins the visible labels that begin with the file's name, the red error text; empty when
        // there is none.
        const auto redText = [page] {
            QStringList texts;
            for (QLabel* label : page->findChildren<QLabel*>())
                if (label->isVisible() && label->text().startsWith("cards.json"))
                    texts << label->text();
            return texts.join('\n');
        };

        // JSON cut off after the first card: the file cannot be read.
        const QByteArray broken = R"({"cards": [{"id": "trip", "name": "Trip"}, )";
        writeFile(m_data + "/cards.json", broken);
        note->setFocus();
        QTest::keyClicks(note, "by train");
        // Tab commits the note to the card store before Save is clicked.
        QTest::keyClick(note, Qt::Key_Tab);
        save->click();
        // The save is refused and leaves the broken file as it was.
        QCOMPARE(readFile(m_data + "/cards.json"), broken);
        QVERIFY2(redText().startsWith("cards.json could not be read"), qPrintable(redText()));
        QCOMPARE(note->text(), QStringLiteral("by train"));
        // Refreshing over the unreadable file keeps the note held in memory and in the field.
        cards.refresh(); // the board shown again
        QCOMPARE(cards.cards().first().note, QStringLiteral("by train"));
        QCOMPARE(note->text(), QStringLiteral("by train"));

        // The mended file gives the card a budget of 300 and adds a second card.
        writeFile(m_data + "/cards.json", R"({"cards": [{"id": "trip", "name": "Trip", "budget": 300},
            {"id": "bike", "name": "Bike"}]})");
        // Refreshing over the mended file reads it, and still keeps the unsaved note.
        cards.refresh(); // the board shown again, now that the file reads
        QCOMPARE(note->text(), QStringLiteral("by train"));
        // The save writes the note over the mended file: both cards kept, budget 300 kept, and the
        // red text gone.
        save->click();
        QCOMPARE(redText(), QString());
        const auto written = CardsStore::readFile(m_data + "/cards.json");
        QVERIFY(written && written->cards.size() == 2);
        QCOMPARE(written->cards.first().note, QStringLiteral("by train"));
        QCOMPARE(written->cards.first().budget, 300.0);
        QCOMPARE(note->text(), QStringLiteral("by train"));
        QVERIFY(waitForBackgroundWork(60000)); // the redraws use the engine made here
    }

    // At the window's least size the Categories tab's explanation has every line it needs, between its heading and
    // its row of fields.
    void categoriesTabAtTheLeastSize()
    {
        Engine engine(m_dir.filePath("least/home"), m_data, PURSLET_SOURCE_DIR "/tav");
        engine.setUserDefaults(m_defaults.get());
        CardsStore cards(engine);
        SettingsView view(engine, *m_store, cards);
        view.show();
        // Asks for 1 by 1; the window holds at its least size.
        view.resize(1, 1); // as small as the window goes
        // Index 4 is the Categories tab in the order settingsWindow checks.
        view.tabs()->setCurrentIndex(4);
        QWidget* tab = view.tabs()->currentWidget();
        QLabel *heading = nullptr, *explanation = nullptr;
        for (QLabel* l : tab->findChildren<QLabel*>()) {
            if (l->text() == "What each charge is")
                heading = l;
            else if (l->text().startsWith("Your rules come first"))
                explanation = l;
        }
        QLineEdit* words = tab->findChild<QLineEdit*>();
        QVERIFY(heading && explanation && words);
        // A widget's rectangle in the tab's coordinates, so labels in different layouts can be
        // compared.
        const auto frame = [tab](QWidget* w) { return QRect(w->mapTo(tab, QPoint(0, 0)), w->size()); };
        // The layout settles through the event loop, hence the retry before the height check.
        QTRY_VERIFY(explanation->height() >= explanation->heightForWidth(explanation->width()));
        // Heading, explanation and fields follow one another without overlap.
        QVERIFY(frame(heading).bottom() < frame(explanation).top());
        QVERIFY(frame(explanation).bottom() < frame(words).top());
        QVERIFY(waitForBackgroundWork(60000)); // the tab's rules, read for it, before its engine goes
    }

    // The window: seven tabs in order, none without an icon, dressed like the others.
    void settingsWindow()
    {
        Engine engine(m_dir.filePath("window/home"), m_data, PURSLET_SOURCE_DIR "/tav");
        engine.setUserDefaults(m_defaults.get());
        CardsStore cards(engine);
        SettingsView view(engine, *m_store, cards);
        QStringList labels;
        for (int i = 0; i < view.tabs()->count(); ++i) {
            labels << view.tabs()->tabText(i);
            // Every tab's icon must give a pixmap at 16 pixels.
            QVERIFY2(!view.tabs()->tabIcon(i).pixmap(16, 16).isNull(), qPrintable(view.tabs()->tabText(i)));
        }
        QCOMPARE(labels,
                 QStringList({"General", "Bills && income", "Plans", "Cards", "Categories", "Appearance", "Accounts"}));
        // Installs the dressing before the theme changes, so the view follows them.
        themedChrome(*m_defaults);
        m_defaults->setTheme("midnight");
        QTRY_VERIFY(view.palette().color(QPalette::Window).lightness() < 80);
        m_defaults->setTheme("classic");
        // Back on classic, the view wears the application's palette again.
        QTRY_COMPARE(view.palette().color(QPalette::Window), QGuiApplication::palette().color(QPalette::Window));
    }
};

// QTEST_MAIN builds the application object and runs the private slots in order, with the init and
// cleanup slots around them.
QTEST_MAIN(TstSettings)
#include "tst_settings.moc"
