// Every form that saves a day typed into a day field: while the field holds no day its save is disabled, and
// neither its button nor Return writes anything; a day typed in the short form with a two-digit year is the day
// saved.

#include "FakeStatementsTool.h"
#include "WriteFile.h"
#include "board/AddSheet.h"
#include "board/CardDetailSheet.h"
#include "board/CardPlanPane.h"
#include "board/CardRulesSheet.h"
#include "board/CardRules.h"
#include "board/CardsTab.h"
#include "board/CardWizard.h"
#include "budget/PlanEditor.h"
#include "engine/Engine.h"
#include "investments/InvestmentsView.h"
#include "model/CardsStore.h"
#include "model/ConfigStore.h"
#include "platform/Queues.h"
#include "platform/UserDefaults.h"
#include "platform/gui/AmountField.h"
#include "platform/gui/DateField.h"
#include "settings/BillsTab.h"
#include "settings/SaveBar.h"
#include "statements/StatementsSheet.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QDate kToday(2026, 12, 15);

const QByteArray kPlan = R"({"scenarios":{"A":{"label":"as is","events":[["2026-06-01",-50,"x"]]}},)"
                         R"("incomes":[["2026-06-01",3000,"Pay"]]})";

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every file under a folder and what it holds.
QMap<QString, QByteArray> files(const QString& folder)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out.insert(QDir(folder).relativeFilePath(path), contents(path));
    }
    return out;
}

// One form on screen, its day field, the buttons that save beside it, and where the saved day lands.
struct Surface
{
    std::unique_ptr<QWidget> window;
    DateField* field = nullptr;
    QList<QPushButton*> saves;   // none where the form saves as the day is taken (the plan editor)
    std::function<void()> save;  // saves as a person would, once the day is right
    std::function<bool()> saved; // the file holds the day typed
    // A list of many entries (Settings › Cards): a red day holds back no save; the entry keeps its day.
    bool savesPastRed = false;
};

// The word on what a red field wants, in sight in its window (a keyboard never brings up a tooltip) with the room
// its lines need.
bool wordInSight(const DateField* field)
{
    QCoreApplication::processEvents();
    for (const QLabel* note : field->window()->findChildren<QLabel*>(u"fieldNote"_s)) {
        if (note->isVisible() && !field->toolTip().isEmpty() && note->text() == field->toolTip()
            && note->height() >= note->heightForWidth(note->width()) && note->width() > 0)
            return true;
    }
    return false;
}

} // namespace

class TstDayFields : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Background runs of an earlier row may still use its engine, settings and stores: they live as long as the
    // test, as the application's do, and go in the order they lean on each other.
    std::vector<std::unique_ptr<UserDefaults>> m_earlierDefaults;
    std::unique_ptr<UserDefaults> m_defaults;
    std::vector<std::unique_ptr<Engine>> m_earlier;
    std::unique_ptr<Engine> m_engine;
    std::vector<std::unique_ptr<ConfigStore>> m_earlierStores;
    std::unique_ptr<ConfigStore> m_store;
    std::vector<std::unique_ptr<CardsStore>> m_earlierCards;
    std::unique_ptr<CardsStore> m_cards;
    std::vector<std::unique_ptr<QWidget>> m_hosts; // windows a form under test opens from
    int m_n = 0;

    QString data() const { return m_engine->dataDir(); }

    void freshEngine(const QString& tav)
    {
        if (m_engine) {
            m_earlierCards.push_back(std::move(m_cards));
            m_earlierStores.push_back(std::move(m_store));
            m_earlier.push_back(std::move(m_engine));
            m_earlierDefaults.push_back(std::move(m_defaults));
        }
        const QString base = m_dir.path() + "/" + QString::number(++m_n);
        QDir().mkpath(base + "/data");
        QDir().mkpath(tav);
        writeFile(base + "/data/tav.json", kPlan);
        m_engine = std::make_unique<Engine>(base + "/home", base + "/data", tav);
        m_defaults = std::make_unique<UserDefaults>(base + "/defaults.ini");
        m_engine->setUserDefaults(m_defaults.get());
        m_store = std::make_unique<ConfigStore>(*m_engine);
        m_cards = std::make_unique<CardsStore>(*m_engine);
    }

    // A folder without tools: the redraws that follow a save fail at once and are not what is looked at here.
    QString noTools() const { return m_dir.path() + "/no-tools"; }

    bool planHolds(const QString& day) const { return contents(data() + "/tav.json").contains(day.toUtf8()); }

    Surface surface(const QString& name)
    {
        Surface s;
        if (name == "balance editor") {
            const QString tav = m_dir.path() + "/" + QString::number(m_n + 1) + "-tav";
            writeFile(tav + "/bin/import_statements.py", kFakeStatementsTool);
            freshEngine(tav);
            auto* sheet = new StatementsSheet(*m_engine);
            s.window.reset(sheet);
            sheet->show();
            QSignalSpy listed(sheet, &StatementsSheet::listRead);
            listed.wait(30000);
            sheet->openBalance(u"Visa"_s);
            sheet->amountField()->setFocus();
            QTest::keyClicks(sheet->amountField(), u"42"_s);
            s.field = sheet->asOfField();
            s.saves = {sheet->saveButton()};
            s.save = [sheet] { QTest::mouseClick(sheet->saveButton(), Qt::LeftButton); };
            s.saved = [this] { return contents(data() + "/balances-given.txt").contains("--as-of 2026-03-02"); };
        } else if (name == "plan step in the add sheet" || name == "milestone in the add sheet") {
            freshEngine(noTools());
            const bool step = name.startsWith("plan step");
            auto* sheet = new AddSheet(step ? AddSheet::Kind::Event : AddSheet::Kind::Milestone, {}, *m_engine,
                                       *m_store, *m_cards);
            s.window.reset(sheet);
            sheet->show();
            if (step)
                QTest::keyClicks(sheet->findChild<QLineEdit*>(u"amount"_s), u"120"_s);
            QTest::keyClicks(sheet->findChild<QLineEdit*>(u"label"_s), u"laptop"_s);
            s.field = sheet->findChild<DateField*>(u"date"_s);
            s.saves = {sheet->findChild<QPushButton*>(u"add"_s)};
            s.save = [add = s.saves.first()] { QTest::mouseClick(add, Qt::LeftButton); };
            s.saved = [this] { return planHolds(u"2026-03-02"_s); };
        } else if (name == "new card's window") {
            freshEngine(noTools());
            auto* wizard = new CardWizard({}, *m_engine, *m_cards);
            s.window.reset(wizard);
            wizard->show();
            QTest::keyClicks(wizard->findChild<QLineEdit*>(u"name"_s), u"Trip"_s);
            auto* next = wizard->findChild<QPushButton*>(u"next"_s);
            next->click();
            wizard->findChild<QCheckBox*>(u"useWindow"_s)->setChecked(true);
            s.field = wizard->findChild<DateField*>(u"since"_s);
            s.saves = {next};
            s.save = [wizard, next] {
                QTest::mouseClick(next, Qt::LeftButton);
                QCOMPARE(wizard->step(), 3);
                QTest::mouseClick(wizard->findChild<QPushButton*>(u"create"_s), Qt::LeftButton);
            };
            s.saved = [this] { return contents(data() + "/cards.json").contains("2026-03-02"); };
        } else if (name == "card's From in Settings" || name == "card's To in the rules sheet") {
            freshEngine(noTools());
            m_cards->add(ProjectCard(u"Trip"_s, QString(), QString()));
            m_cards->save();
            const QString id = m_cards->cards().first().id;
            const bool inSettings = name.contains("Settings");
            QPushButton* save = nullptr;
            if (inSettings) {
                auto* settings = new QDialog;
                auto* tab = new CardsTab(*m_cards, *m_engine);
                (new QVBoxLayout(settings))->addWidget(tab);
                settings->resize(760, 700);
                s.window.reset(settings);
                save = tab->saveButton();
            } else {
                auto* detail = new CardDetailSheet(*m_cards, m_engine.get(), id, false);
                m_hosts.emplace_back(detail);
                auto* sheet = new CardRulesSheet(*detail, *m_cards);
                s.window.reset(sheet);
                const auto buttons = sheet->findChildren<QPushButton*>();
                save = *std::find_if(buttons.cbegin(), buttons.cend(),
                                     [](QPushButton* b) { return b->text() == u"Save && redraw"_s; });
            }
            s.window->show();
            s.field = s.window->findChild<DateField*>(inSettings ? u"since"_s : u"until"_s);
            s.saves = {save};
            s.save = [save] { QTest::mouseClick(save, Qt::LeftButton); };
            s.saved = [this] { return contents(data() + "/cards.json").contains("2026-03-02"); };
            s.savesPastRed = true; // the card keeps its last good day; its other edits save
        } else if (name == "income in Settings") {
            freshEngine(noTools());
            auto* bar = new SaveBar(*m_store, [] {});
            auto* tab = new BillsTab(*m_store, bar);
            s.window.reset(tab);
            tab->resize(800, 700);
            tab->show();
            s.field = tab->findChild<DateField*>(u"incomeDate"_s);
            s.saves = {bar->saveButton()};
            s.save = [bar] { QTest::mouseClick(bar->saveButton(), Qt::LeftButton); };
            s.saved = [this] { return planHolds(u"2026-03-02"_s); };
        } else if (name == "plan step in the plan editor") {
            freshEngine(noTools());
            auto* editor = new PlanEditor(*m_engine, *m_store, false, true);
            s.window.reset(editor);
            editor->resize(900, 600);
            editor->show();
            for (DateField* field : editor->findChildren<DateField*>())
                if (field->property("field").toString() == "date")
                    s.field = field;
            // It saves as the day is taken: Return, or leaving the field.
            s.save = [this] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); };
            s.saved = [this] { return planHolds(u"2026-03-02"_s); };
        } else if (name == "investments' as of") {
            freshEngine(PURSLET_SOURCE_DIR "/tav");
            writeFile(data() + "/holdings.json", R"({"A":[{"date":"2026-01-02","source":"typed","positions":)"
                                                 R"([{"symbol":"VTI","description":"","shares":2}]}]})");
            auto* sheet = new InvestmentsSheet(*m_engine);
            s.window.reset(sheet);
            QSignalSpy settled(sheet, &InvestmentsSheet::settled);
            sheet->show();
            settled.wait(60000);
            s.field = sheet->findChild<DateField*>(u"asOf"_s);
            s.saves = {sheet->findChild<QPushButton*>(u"save"_s)};
            s.save = [save = s.saves.first()] { QTest::mouseClick(save, Qt::LeftButton); };
            s.saved = [this] { return contents(data() + "/holdings.json").contains("2026-03-02"); };
        }
        return s;
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QDir().mkpath(noTools());
    }

    void savesOnlyADay_data()
    {
        QTest::addColumn<QString>("surface");
        for (const char* name : {"balance editor", "plan step in the add sheet", "milestone in the add sheet",
                                 "new card's window", "card's From in Settings", "card's To in the rules sheet",
                                 "income in Settings", "plan step in the plan editor", "investments' as of"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void savesOnlyADay()
    {
        QFETCH(QString, surface);
        Surface s = this->surface(surface);
        QVERIFY(s.window && s.field);
        QApplication::setActiveWindow(s.window.get());
        QVERIFY(QTest::qWaitForWindowActive(s.window.get()));
        s.field->setToday(kToday);
        const QDate held = s.field->date();
        const QMap<QString, QByteArray> before = files(data());

        // No day: red at once ("hello"), or once the save asks ("12/14", a day on its way that never came).
        for (const QString& typed : {u"hello"_s, u"12/14"_s}) {
            s.field->setFocus();
            s.field->selectAll();
            QTest::keyClicks(s.field, typed);
            for (QPushButton* save : std::as_const(s.saves)) {
                QTest::mouseClick(save, Qt::LeftButton);
                QVERIFY2(s.field->refused(), qPrintable(save->text()));
                QVERIFY2(save->isEnabled() == s.savesPastRed, qPrintable(save->text()));
            }
            s.field->setFocus();
            QTest::keyClick(s.field, Qt::Key_Return);
            QVERIFY(s.field->refused());
            QCOMPARE(s.field->text(), typed);
            QCOMPARE(s.field->date(), held);
            QVERIFY(s.window->isVisible());
            QVERIFY2(wordInSight(s.field), qPrintable(s.field->toolTip()));
        }
        QTest::qWait(1500); // longer than the plan editor waits before it writes
        if (s.savesPastRed) {
            QVERIFY(waitForBackgroundWork(60000));
            QVERIFY(!s.saved());
            const auto card = CardsStore::readFile(data() + "/cards.json")->cards.first();
            QCOMPARE(card.since, QString());
            QCOMPARE(card.until, QString());
        } else {
            QCOMPARE(files(data()), before);
        }

        // A short form with a two-digit year is the day written.
        s.field->setFocus();
        s.field->selectAll();
        QTest::keyClicks(s.field, u"3/2/26"_s);
        QVERIFY(!s.field->refused());
        QVERIFY(!wordInSight(s.field));
        for (QPushButton* save : std::as_const(s.saves))
            QVERIFY2(save->isEnabled(), qPrintable(save->text()));
        s.save();
        QTRY_VERIFY_WITH_TIMEOUT(s.saved(), 60000);
        // The redraw a save starts ends here, with the row that started it, and the form closes before it goes.
        QVERIFY(waitForBackgroundWork(60000));
        QCoreApplication::processEvents();
        s.window->close();
        QCoreApplication::processEvents();
    }
};

QTEST_MAIN(TstDayFields)
#include "tst_dayfields.moc"
