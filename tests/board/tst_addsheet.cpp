// The add sheet: typed amounts as the person's locale writes them, what each kind writes into tav.json (other keys
// kept), and the redraw and tab switch after Add.

#include "board/AddSheet.h"
#include "model/CardsStore.h"
#include "model/ConfigStore.h"
#include "platform/Notifications.h"
#include "platform/gui/DateField.h"

#include "support/SheetFixture.h"
#include "AmountCases.h"
#include "AmountTyping.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Every typed-amount row runs once in each of these locales. They differ in which of point, comma
// or space groups the digits and which marks the decimals.
const QStringList kLocales{u"en_US"_s, u"en_GB"_s, u"de_DE"_s, u"fr_FR"_s};

const QStringList kRenderTools{"gen_today.py",    "gen_spend_calendar.py", "gen_ledger.py", "gen_cards.py",
                               "gen_holdings.py", "gen_accounts.py",       "gen_budget.py", "theme_lib.py"};

// Returns the first push button, in findChildren order, whose text matches exactly, or null when
// none does. Callers dereference the result without a check.
QPushButton* buttonTitled(QWidget* root, const QString& text)
{
    for (QPushButton* b : root->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Files laid out in the data folder: path below it, content.
using Files = QMap<QString, QByteArray>;

// Item texts in index order, so the leading placeholder entry is part of every comparison.
QStringList comboTexts(QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

} // namespace

// Every slot calls start() first, so each test gets a fresh folder, engine, stores and tab record.
class TestAddSheet : public QObject
{
    Q_OBJECT

    SheetFixture fx;
    std::unique_ptr<ConfigStore> store;
    std::unique_ptr<CardsStore> cards;
    // Tab names handed to the sheet's tab callback, in call order. start() empties the list.
    QStringList tabs;

    // A plan file with the given plans and a key the plan record does not model.
    void start(const QJsonObject& scenarios, const QJsonObject& accounts = {{"a1", "Savings"}, {"a2", "Checking"}})
    {
        // Dropped before the fixture is replaced, so nothing built over the old engine and folder
        // lingers once they are gone.
        store.reset();
        cards.reset();
        // Assigning a fresh fixture destroys the old temporary folders. prepareRoot() only makes a
        // new root when none is set, so this reset is what gives each test a clean folder.
        fx = SheetFixture();
        QVERIFY(fx.prepareRoot());
        // Besides the plans, tav.json gets a title and a key the plan record does not model.
        // planStep and otherKinds check that both survive a write.
        QJsonObject tav{{"title", "Mine"}, {"scenarios", scenarios}, {"future_key", QJsonObject{{"kept", true}}}};
        // The files go in after prepareRoot() has made data/ and before the engine and stores are
        // built over that folder.
        QVERIFY(SheetFixture::write(fx.dataPath("tav.json"), QJsonDocument(tav).toJson()));
        QVERIFY(SheetFixture::write(fx.dataPath("accounts.json"), QJsonDocument(accounts).toJson()));
        QVERIFY(fx.makeWithStandIns(kRenderTools));
        store = std::make_unique<ConfigStore>(*fx.engine);
        cards = std::make_unique<CardsStore>(fx.dataPath());
        tabs.clear();
    }

    // Each sheet reports its tab switch through the lambda into tabs. Tests read that list to see
    // where an Add moved.
    std::unique_ptr<AddSheet> sheet(AddSheet::Kind kind)
    {
        return std::make_unique<AddSheet>(
            kind, [this](const QString& tab) { tabs << tab; }, *fx.engine, *store, *cards);
    }

    // With PURSLET_SHOT_DIR set, keeps a picture of the sheet to look at.
    static void shot(QWidget* w, const QString& name)
    {
        // With the variable unset or empty, the sheet is neither shown nor saved, so normal runs
        // stay headless.
        const QString dir = qEnvironmentVariable("PURSLET_SHOT_DIR");
        if (!dir.isEmpty()) {
            // The sheet is shown before grab() so the picture is taken at its laid-out size.
            w->show();
            w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
        }
    }

    // Reads tav.json from disk each time. A file that does not parse gives an empty object.
    QJsonObject savedPlan() const
    {
        return QJsonDocument::fromJson(SheetFixture::read(fx.dataPath("tav.json"))).object();
    }

    // Looks the widget up by objectName. Null when no child has that name.
    template <class T>
    static T* child(QWidget* root, const char* name)
    {
        return root->findChild<T*>(QString::fromLatin1(name));
    }

private slots:
    // An amount or a floor typed key by key in the person's locale: the amount meant is written, or the field is red
    // with its word under it and nothing is written, by Return, by leaving the field or by the Add button.
    void amountsAsTyped_data() { addTypedAmountRows(kLocales); }

    // An empty stored value means the row's text must be refused. Otherwise stored is the number
    // that must be written.
    void amountsAsTyped()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(std::optional<double>, stored);
        start({});
        const LocaleScope scope(locale);
        // The same text goes through the bill's amount field and the watch's floor field.
        for (const AddSheet::Kind kind : {AddSheet::Kind::Bill, AddSheet::Kind::Watch}) {
            // The snapshot is taken per kind, so a bill accepted in the first pass is not counted
            // against the watch.
            const QByteArray before = SheetFixture::read(fx.dataPath("tav.json"));
            // A fresh spy per sheet lets the Rendered count below be one for this sheet alone.
            QSignalSpy posted(&NotificationHub::instance(), &NotificationHub::posted);
            auto s = sheet(kind);
            s->show();
            // Key-by-key typing needs the sheet to hold focus.
            QVERIFY(QTest::qWaitForWindowActive(s.get()));
            const bool bill = kind == AddSheet::Kind::Bill;
            // The other required field is filled in, so only the typed amount decides whether Add
            // can go through. Savings comes from start()'s default accounts.
            if (bill) {
                child<QLineEdit>(s.get(), "label")->setText(u"Rent"_s);
            } else {
                auto* account = child<QComboBox>(s.get(), "account");
                account->setCurrentIndex(account->findText(u"Savings"_s));
            }
            auto* field = child<QLineEdit>(s.get(), bill ? "amount" : "floor");
            typeThenReturn(field, text);
            // Accepted path: the value is read from the last monthly row, where index 1 is the
            // amount, or from the last watch object's floor.
            if (stored) {
                QCOMPARE(s->result(), int(QDialog::Accepted));
                const QJsonObject plan = savedPlan();
                const double written = bill ? plan.value("monthly").toArray().last().toArray().at(1).toDouble()
                                            : plan.value("watch").toArray().last().toObject().value("floor").toDouble();
                QCOMPARE(written, *stored);
                QTRY_COMPARE(countOf(posted, Notice::Rendered), 1); // the redraw is over before the next sheet
                continue;
            }
            // Refused path: the sheet stays open and the field stays red even after focus leaves
            // it. Add is disabled and clicking it changes nothing, and tav.json is byte-for-byte
            // unchanged.
            QVERIFY(s->isVisible());
            QVERIFY(shownRed(field));
            tabAway(field);
            QVERIFY(shownRed(field));
            auto* add = child<QPushButton>(s.get(), "add");
            QVERIFY(!add->isEnabled());
            QTest::mouseClick(add, Qt::LeftButton);
            QVERIFY(s->isVisible());
            QCOMPARE(SheetFixture::read(fx.dataPath("tav.json")), before);
        }
        // A refused text must not have started a redraw. Accepted rows are not checked here.
        QVERIFY(stored || fx.standInsRan().isEmpty());
    }

    // A red amount holds on every way out of the sheet: Return, leaving it, Add, switching kinds and back, and
    // closing; it says under it what to type, in the locale's own form.
    void redAmountAddsNothing()
    {
        // One plan exists, so the step sheet has a plan to choose.
        start({{"A", QJsonObject{{"label", "Base"}, {"events", QJsonArray{}}}}});
        const QByteArray before = SheetFixture::read(fx.dataPath("tav.json"));
        const LocaleScope scope(u"de_DE"_s);
        auto s = sheet(AddSheet::Kind::Event);
        s->show();
        QVERIFY(QTest::qWaitForWindowActive(s.get()));
        child<QLineEdit>(s.get(), "label")->setText(u"Pay off the Visa"_s);
        typeThenReturn(child<QLineEdit>(s.get(), "amount"), u"12 Euro"_s);
        QVERIFY(s->isVisible());
        // Under de_DE the example in the note groups with a point and marks decimals with a comma.
        // The note appears asynchronously, hence QTRY.
        QTRY_COMPARE(shownNotes(s.get()), QStringList{u"Not an amount. Type one like 1.650,50."_s});
        tabAway(child<QLineEdit>(s.get(), "amount"));
        QVERIFY(!child<QPushButton>(s.get(), "add")->isEnabled());
        QTest::mouseClick(child<QPushButton>(s.get(), "add"), Qt::LeftButton);
        // Switching to a bill and back keeps the typed amount, and its red state goes with it.
        buttonTitled(s.get(), u"Monthly bill"_s)->click();
        QVERIFY(shownRed(child<QLineEdit>(s.get(), "amount")));
        QVERIFY(!child<QPushButton>(s.get(), "add")->isEnabled());
        buttonTitled(s.get(), u"Plan a step"_s)->click();
        QTest::keyClick(child<QLineEdit>(s.get(), "amount"), Qt::Key_Return);
        QVERIFY(s->isVisible());
        // Escape is the last way out. It rejects the dialog.
        QTest::keyClick(s.get(), Qt::Key_Escape);
        QCOMPARE(s->result(), int(QDialog::Rejected));
        // A short wait gives any queued write or redraw a chance to show before the file is
        // compared.
        QTest::qWait(50);
        QCOMPARE(SheetFixture::read(fx.dataPath("tav.json")), before);
        QVERIFY(fx.standInsRan().isEmpty());
        // The floor's example is written as the locale writes it.
        auto watch = sheet(AddSheet::Kind::Watch);
        // The watch sheet is never shown. Its placeholder text is already set once it is built.
        QCOMPARE(child<QLineEdit>(watch.get(), "floor")->placeholderText(), u"Floor (e.g. 10.000)"_s);
    }

    // The sheet opens ready for typing: its first field has the focus, whichever kind it opens on.
    void opensOnItsFirstField_data()
    {
        // Each row names the objectName that must hold focus once the sheet of that kind is
        // active.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("field");
        QTest::newRow("plan a step") << int(AddSheet::Kind::Event) << u"date"_s;
        QTest::newRow("watch a balance") << int(AddSheet::Kind::Watch) << u"account"_s;
        QTest::newRow("monthly bill") << int(AddSheet::Kind::Bill) << u"day"_s;
        QTest::newRow("milestone") << int(AddSheet::Kind::Milestone) << u"date"_s;
    }

    void opensOnItsFirstField()
    {
        QFETCH(int, kind);
        QFETCH(QString, field);
        start(QJsonObject{{"A", QJsonObject{{"label", "Base"}, {"events", QJsonArray{}}}}});
        auto s = sheet(AddSheet::Kind(kind));
        s->show();
        QVERIFY(QTest::qWaitForWindowActive(s.get()));
        // The focus widget must sit inside the sheet, not merely carry the right name somewhere
        // else.
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused);
        QCOMPARE(focused->objectName(), field);
        QVERIFY(s->isAncestorOf(focused));
    }

    void kindsAndFreshState()
    {
        start(QJsonObject{{"A", QJsonObject{{"label", "Base"}, {"events", QJsonArray{}}}}});
        QStringList raw;
        // rawValue() follows the order of kinds(). fromRawValue() round-trips a title and gives
        // nullopt for a title no kind has.
        for (AddSheet::Kind k : AddSheet::kinds())
            raw << AddSheet::rawValue(k);
        QCOMPARE(raw, (QStringList{"Plan a step", "Watch a balance", "Monthly bill", "Milestone"}));
        QCOMPARE(AddSheet::fromRawValue(u"Monthly bill"_s), std::optional(AddSheet::Kind::Bill));
        QVERIFY(!AddSheet::fromRawValue(u"Card"_s));

        auto s = sheet(AddSheet::Kind::Watch);
        QVERIFY(buttonTitled(s.get(), u"Watch a balance"_s)->isChecked());
        QVERIFY(!buttonTitled(s.get(), u"Plan a step"_s)->isChecked());
        auto* account = child<QComboBox>(s.get(), "account");
        QVERIFY(account);
        // accounts.json lists Savings first, yet the combo offers Checking before Savings. Names
        // come after the placeholder in sorted order.
        QCOMPARE(comboTexts(account), (QStringList{u"choose\u2026"_s, "Checking", "Savings"}));
        // With the placeholder chosen there is no account, so Add stays disabled.
        QVERIFY(!child<QPushButton>(s.get(), "add")->isEnabled());
        shot(s.get(), u"add-watch"_s);

        // Every kind starts disabled, with its own defaults; a label typed for one kind stays for the next.
        buttonTitled(s.get(), u"Plan a step"_s)->click();
        // A new step defaults to today, money out, and every plan.
        QCOMPARE(child<DateField>(s.get(), "date")->date(), QDate::currentDate());
        QVERIFY(buttonTitled(s.get(), u"Money out"_s)->isChecked());
        QCOMPARE(child<QComboBox>(s.get(), "scenario")->currentText(), u"every plan"_s);
        shot(s.get(), u"add-step"_s);
        QVERIFY(!child<QPushButton>(s.get(), "add")->isEnabled());
        child<QLineEdit>(s.get(), "label")->setText(u"Rent"_s);
        buttonTitled(s.get(), u"Monthly bill"_s)->click();
        // A bill's day starts at 1, and the spin box shows it with its prefix.
        QCOMPARE(child<QSpinBox>(s.get(), "day")->value(), 1);
        QCOMPARE(child<QSpinBox>(s.get(), "day")->text(), u"Day of month: 1"_s);
        QCOMPARE(child<QLineEdit>(s.get(), "label")->text(), u"Rent"_s);
        QVERIFY(!child<QPushButton>(s.get(), "add")->isEnabled());
        child<QLineEdit>(s.get(), "amount")->setText(u"1,20"_s); // a comma where no group can stand
        QVERIFY(!child<QPushButton>(s.get(), "add")->isEnabled());
        child<QLineEdit>(s.get(), "amount")->setText(u"1200"_s);
        QVERIFY(child<QPushButton>(s.get(), "add")->isEnabled());
        shot(s.get(), u"add-bill"_s);
        // Switching to Milestone fills in a default emoji.
        buttonTitled(s.get(), u"Milestone"_s)->click();
        shot(s.get(), u"add-milestone"_s);
        QCOMPARE(child<QLineEdit>(s.get(), "emoji")->text(), u"\U0001F4CC"_s);
    }

    void planChoices_data()
    {
        // With no plans, the choices are every plan and a new plan. Plans are listed as key, dot
        // and label, sorted by key, so C then A becomes A, C. With three plans, no new-plan entry
        // is offered.
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("none") << QStringList{} << QStringList{"every plan", u"a new plan\u2026"_s};
        QTest::newRow("two") << QStringList{
            "C", "A"} << QStringList{"every plan", u"A \u00B7 Plan A"_s, u"C \u00B7 Plan C"_s, u"a new plan\u2026"_s};
        QTest::newRow("three: no new plan")
            << QStringList{"B", "A", "C"}
            << QStringList{"every plan", u"A \u00B7 Plan A"_s, u"B \u00B7 Plan B"_s, u"C \u00B7 Plan C"_s};
    }

    void planChoices()
    {
        QFETCH(QStringList, keys);
        QFETCH(QStringList, texts);
        // Each plan is labelled "Plan " plus its key, which is what the expected texts read.
        QJsonObject plans;
        for (const QString& k : keys)
            plans[k] = QJsonObject{{"label", "Plan " + k}, {"events", QJsonArray{}}};
        start(plans);
        auto s = sheet(AddSheet::Kind::Event);
        QCOMPARE(comboTexts(child<QComboBox>(s.get(), "scenario")), texts);
    }

    void planStep_data()
    {
        QTest::addColumn<QStringList>("plans");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("moneyIn");
        QTest::addColumn<QString>("amount");
        // plan key -> [label, number of steps, last step's amount, last step's date]
        QTest::addColumn<QJsonObject>("expected");
        // Every plan: the step goes into both A and B, each ends with two steps, and 250 typed as
        // money out is stored as -250.
        QTest::newRow("every plan") << QStringList{"A", "B"} << u"every plan"_s << false << u"250"_s
                                    << QJsonObject{{"A", QJsonArray{"Plan A", 2, -250, "2026-07-04"}},
                                                   {"B", QJsonArray{"Plan B", 2, -250, "2026-07-04"}}};
        // With no plans yet, every plan creates plan A labelled "my plan" holding the one step.
        QTest::newRow("every plan, none yet") << QStringList{} << u"every plan"_s << false << u"250"_s
                                              << QJsonObject{{"A", QJsonArray{"my plan", 1, -250, "2026-07-04"}}};
        // Between A and C the new plan takes key B and the step's label as its own label. Money in
        // keeps 99.5 positive, and A and C keep their single seeded step.
        QTest::newRow("a new plan between A and C")
            << QStringList{"A", "C"} << u"a new plan\u2026"_s << true << u"99.5"_s
            << QJsonObject{{"A", QJsonArray{"Plan A", 1, 10, "2026-01-01"}},
                           {"B", QJsonArray{"Pay off the Visa", 1, 99.5, "2026-07-04"}},
                           {"C", QJsonArray{"Plan C", 1, 10, "2026-01-01"}}};
        // Money out of a typed -250 is stored as +250. Only B gains a step.
        QTest::newRow("one plan, money out of a negative")
            << QStringList{"A", "B"} << u"B \u00B7 Plan B"_s << false << u"-250"_s
            << QJsonObject{{"A", QJsonArray{"Plan A", 1, 10, "2026-01-01"}},
                           {"B", QJsonArray{"Plan B", 2, 250, "2026-07-04"}}};
    }

    void planStep()
    {
        QFETCH(QStringList, plans);
        QFETCH(QString, target);
        QFETCH(bool, moneyIn);
        QFETCH(QString, amount);
        QFETCH(QJsonObject, expected);
        QJsonObject scenarios;
        // Each plan is seeded with one step of 10, so untouched plans must still show one step of
        // 10 afterwards.
        for (const QString& k : plans)
            scenarios[k] =
                QJsonObject{{"label", "Plan " + k}, {"events", QJsonArray{QJsonArray{"2026-01-01", 10, "x"}}}};
        start(scenarios);
        QSignalSpy posted(&NotificationHub::instance(), &NotificationHub::posted);
        auto s = sheet(AddSheet::Kind::Event);
        // A fixed date, so every expected last-step date matches.
        child<DateField>(s.get(), "date")->setDate(QDate(2026, 7, 4));
        if (moneyIn)
            buttonTitled(s.get(), u"Money in"_s)->click();
        child<QLineEdit>(s.get(), "amount")->setText(amount);
        child<QLineEdit>(s.get(), "label")->setText(u"Pay off the Visa"_s);
        auto* box = child<QComboBox>(s.get(), "scenario");
        // findText() gives -1 for a text the combo lacks. The check stops a row whose target is
        // not offered.
        box->setCurrentIndex(box->findText(target));
        QVERIFY(box->currentIndex() >= 0);
        QTest::mouseClick(child<QPushButton>(s.get(), "add"), Qt::LeftButton);
        QCOMPARE(s->result(), int(QDialog::Accepted));

        const QJsonObject written = savedPlan().value("scenarios").toObject();
        // Comparing keys shows that no plan was added beyond the expected ones and none was
        // dropped.
        QCOMPARE(written.keys(), expected.keys());
        for (const QString& key : expected.keys()) {
            const QJsonArray want = expected.value(key).toArray();
            const QJsonObject plan = written.value(key).toObject();
            const QJsonArray events = plan.value("events").toArray();
            QCOMPARE(plan.value("label").toString(), want.at(0).toString());
            QCOMPARE(events.size(), want.at(1).toInt());
            QCOMPARE(events.last().toArray().at(1).toDouble(), want.at(2).toDouble());
            QCOMPARE(events.last().toArray().at(0).toString(), want.at(3).toString());
        }
        // Keys the plan record does not model and the title are written back unchanged.
        QCOMPARE(savedPlan().value("future_key").toObject().value("kept").toBool(), true);
        QCOMPARE(savedPlan().value("title").toString(), u"Mine"_s);

        // The redraw runs every page generator, then the notice, then the Plans tab.
        QTRY_COMPARE(tabs, QStringList{"plans"});
        // Exactly one Rendered notice for the one Add.
        QVERIFY(countOf(posted, Notice::Rendered) == 1);
        for (const QString& tool : kRenderTools)
            if (tool.startsWith(u"gen_"_s)) // the theme pass runs nothing for the classic theme
                QVERIFY2(fx.standInsRan().contains(tool), qPrintable(tool));
    }

    void otherKinds()
    {
        // Three sheets add in turn, none of them shown. Each write must keep what the earlier ones
        // wrote.
        start({});
        QSignalSpy posted(&NotificationHub::instance(), &NotificationHub::posted);

        auto watch = sheet(AddSheet::Kind::Watch);
        auto* account = child<QComboBox>(watch.get(), "account");
        account->setCurrentIndex(account->findText(u"Savings"_s));
        child<QLineEdit>(watch.get(), "floor")->setText(u"10000"_s);
        QVERIFY(child<QPushButton>(watch.get(), "add")->isEnabled());
        QTest::mouseClick(child<QPushButton>(watch.get(), "add"), Qt::LeftButton);

        auto bill = sheet(AddSheet::Kind::Bill);
        // Day 31 is taken as is.
        child<QSpinBox>(bill.get(), "day")->setValue(31);
        child<QLineEdit>(bill.get(), "amount")->setText(u"-1850.5"_s);
        child<QLineEdit>(bill.get(), "label")->setText(u"  "_s); // blanks count as a label, stored as typed
        QTest::mouseClick(child<QPushButton>(bill.get(), "add"), Qt::LeftButton);

        auto milestone = sheet(AddSheet::Kind::Milestone);
        child<DateField>(milestone.get(), "date")->setDate(QDate(2027, 2, 1));
        child<QLineEdit>(milestone.get(), "emoji")->clear();
        child<QLineEdit>(milestone.get(), "label")->setText(u"Baby"_s);
        QTest::mouseClick(child<QPushButton>(milestone.get(), "add"), Qt::LeftButton);

        // A watch records the account's name as its label. A bill row is day, amount, label. The
        // emoji field was emptied, yet the milestone is written with the default emoji.
        const QJsonObject plan = savedPlan();
        QCOMPARE(plan.value("watch").toArray(),
                 (QJsonArray{QJsonObject{{"account", "Savings"}, {"floor", 10000}, {"label", "Savings"}}}));
        QCOMPARE(plan.value("monthly").toArray(), (QJsonArray{QJsonArray{31, -1850.5, "  "}}));
        QCOMPARE(plan.value("milestones").toArray(), (QJsonArray{QJsonArray{"2027-02-01", u"\U0001F4CC"_s, "Baby"}}));
        QCOMPARE(plan.value("future_key").toObject().value("kept").toBool(), true);

        // One redraw per Add, three in all.
        QTRY_COMPARE(countOf(posted, Notice::Rendered), 3);
        QTest::qWait(50);
        QVERIFY(tabs.isEmpty()); // only a plan step moves to the Plans tab
    }

    // A balance can be watched on every account the ledger knows, wherever its figures come from: the feed's names,
    // statements, typed balances, the last render's balances and the holdings. A folder of statements alone names
    // none in accounts.json.
    void watchOffersEveryAccountTheLedgerKnows_data()
    {
        QTest::addColumn<QJsonObject>("names");
        QTest::addColumn<Files>("files");
        QTest::addColumn<QStringList>("offered");
        const QByteArray statements = "id,file,account,kind,start,end,rows,added,check\n"
                                      "s1,giro-sep.csv,Girokonto,bank,2026-09-01,2026-09-30,40,40,tied\n"
                                      "s2,tg-sep.csv,Tagesgeld,bank,2026-09-01,2026-09-30,2,2,tied\n"
                                      "s3,giro-okt.csv,Girokonto,bank,2026-10-01,2026-10-31,38,38,tied\n";
        // Statements alone: Girokonto appears twice but is offered once, and names come in sorted
        // order.
        QTest::newRow("a folder of statements only") << QJsonObject{} << Files{{"ledger/statements.csv", statements}}
                                                     << QStringList{u"choose\u2026"_s, u"Girokonto"_s, u"Tagesgeld"_s};
        // The a2 entry with an empty name is not offered. Savings comes from accounts.json and
        // today.json but is listed once, and all four sources merge into one sorted list.
        QTest::newRow("feed, typed balances, the last render and holdings")
            << QJsonObject{{"a1", "Savings"}, {"a2", ""}}
            << Files{{"ledger/balances.csv",
                      "account,date,balance,kind,source\nKreditkarte,2026-11-30,-310.40,credit,typed\n"},
                     {"today.json", R"j({"accounts": {"Savings": 1200, "Joint (from the bank)": 80}})j"},
                     {"holdings.json", R"({"Depot": [{"date": "2026-11-30", "positions": []}]})"}}
            << QStringList{u"choose\u2026"_s, u"Depot"_s, u"Joint (from the bank)"_s, u"Kreditkarte"_s, u"Savings"_s};
        // With nothing known, only the placeholder is offered, so Add can never be enabled.
        QTest::newRow("nothing known: nothing to watch") << QJsonObject{} << Files{} << QStringList{u"choose\u2026"_s};
    }

    void watchOffersEveryAccountTheLedgerKnows()
    {
        QFETCH(QJsonObject, names);
        QFETCH(Files, files);
        QFETCH(QStringList, offered);
        start({}, names);
        // These files are written after start() but before the sheet is built, and the sheet's
        // list must include them.
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            QVERIFY(SheetFixture::write(fx.dataPath(it.key()), it.value()));
        auto s = sheet(AddSheet::Kind::Watch);
        auto* account = child<QComboBox>(s.get(), "account");
        QCOMPARE(comboTexts(account), offered);
        child<QLineEdit>(s.get(), "floor")->setText(u"500"_s);
        // A floor without an account leaves Add disabled.
        QVERIFY(!child<QPushButton>(s.get(), "add")->isEnabled());
        if (offered.size() == 1)
            return;
        // Picks the last name, which is also last in sorted order.
        account->setCurrentIndex(offered.size() - 1);
        QVERIFY(child<QPushButton>(s.get(), "add")->isEnabled());
        QTest::mouseClick(child<QPushButton>(s.get(), "add"), Qt::LeftButton);
        QCOMPARE(savedPlan().value("watch").toArray(),
                 (QJsonArray{QJsonObject{{"account", offered.last()}, {"floor", 500}, {"label", offered.last()}}}));
    }

    // A milestone with a typed label is cancelled. The file stays the same and no redraw runs.
    void cancelChangesNothing()
    {
        start({});
        const QByteArray before = SheetFixture::read(fx.dataPath("tav.json"));
        auto s = sheet(AddSheet::Kind::Milestone);
        child<QLineEdit>(s.get(), "label")->setText(u"Trip"_s);
        QTest::mouseClick(child<QPushButton>(s.get(), "cancel"), Qt::LeftButton);
        QCOMPARE(s->result(), int(QDialog::Rejected));
        QTest::qWait(50);
        QCOMPARE(SheetFixture::read(fx.dataPath("tav.json")), before);
        QVERIFY(fx.standInsRan().isEmpty());
    }

private:
    // Counts the emissions whose first argument equals the notice name. Each spy entry holds one
    // emission's arguments.
    static int countOf(const QSignalSpy& spy, const QString& name)
    {
        int n = 0;
        for (const QList<QVariant>& args : spy)
            n += args.at(0).toString() == name ? 1 : 0;
        return n;
    }
};

// QTEST_MAIN builds the application object the widget tests need before running every slot.
QTEST_MAIN(TestAddSheet)
#include "tst_addsheet.moc"
