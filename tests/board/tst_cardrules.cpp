#include "board/CardRules.h"
#include "board/CardsTab.h"
#include "board/ColorDots.h"
#include "model/CardsStore.h"
#include "platform/Notifications.h"

#include "support/BoardFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>

using Groups = QList<ProjectCard::Group>;
Q_DECLARE_METATYPE(Groups)

namespace {

struct Fixture
{
    QTemporaryDir dir;
    std::unique_ptr<CardsStore> store;
    explicit Fixture(const QList<ProjectCard>& cards)
    {
        writeFile(dir.filePath("cards.json"), cardsFile(cards));
        store = std::make_unique<CardsStore>(dir.path());
    }
    QList<ProjectCard> onDisk() const { return CardsStore::readFile(dir.filePath("cards.json"))->cards; }
};

void focusOn(QWidget* field)
{
    field->window()->show();
    QApplication::setActiveWindow(field->window());
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
}

ProjectCard stored()
{
    ProjectCard card = makeCard("trip", "Trip", {"Delta", "  airbnb"});
    card.categories = {"Travel"};
    card.groups = {{"Hotels", {"airbnb"}}};
    card.budget = 500;
    return card;
}

} // namespace

class TstCardRules : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void words_data();
    void words();
    void parseGroups_data();
    void parseGroups();
    void showingNeverRewrites();
    void touchedFieldsWriteNormalised();
    void directMembers();
    void anotherCardLoadsItsTexts();
    void tabSavesRevertsAndDeletes();
    void tabShowsTheStoreError();
};

void TstCardRules::words_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("lower");
    QTest::addColumn<QStringList>("out");
    QTest::newRow("match words trimmed and lowered") << "Delta, AirBnB , ,home depot" << true
                                                     << QStringList{"delta", "airbnb", "home depot"};
    QTest::newRow("categories keep their case") << "Travel,,  , Dining out" << false
                                                << QStringList{"Travel", "Dining out"};
    QTest::newRow("duplicates and order stay") << "b, a, b" << true << QStringList{"b", "a", "b"};
    QTest::newRow("tabs are blanks") << "\tuber\t" << true << QStringList{"uber"};
    QTest::newRow("empty") << "" << true << QStringList{};
}

void TstCardRules::words()
{
    QFETCH(QString, text);
    QFETCH(bool, lower);
    QFETCH(QStringList, out);
    QCOMPARE(CardRules::words(text, lower), out);
}

void TstCardRules::parseGroups_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Groups>("groups");
    QTest::newRow("one group") << "Wenatchee: wenatchee, east d" << Groups{{"Wenatchee", {"wenatchee", "east d"}}};
    QTest::newRow("only complete lines count") << "Trip: delta\n\nnolabel\n : x\nHotels:"
                                               << Groups{{"Trip", {"delta"}}};
    QTest::newRow("label without words") << "Label: , ," << Groups{{"Label", {}}};
    QTest::newRow("second colon is part of the words") << "Label: a: b" << Groups{{"Label", {"a: b"}}};
    QTest::newRow("leading colons skipped") << "::Food: Cafe" << Groups{{"Food", {"cafe"}}};
    QTest::newRow("line order kept") << "B: x\nA: y" << Groups{{"B", {"x"}}, {"A", {"y"}}};
}

void TstCardRules::parseGroups()
{
    QFETCH(QString, text);
    QFETCH(Groups, groups);
    QCOMPARE(CardRules::parseGroups(text), groups);
}

void TstCardRules::showingNeverRewrites()
{
    Fixture f({stored()});
    QSignalSpy changes(f.store.get(), &CardsStore::cardsChanged);
    CardRules rules(*f.store, "trip", {});
    rules.show();
    QCOMPARE(rules.field(CardRules::F::Match)->text(), QStringLiteral("Delta,   airbnb"));
    QCOMPARE(rules.groupsEditor()->toPlainText(), QStringLiteral("Hotels: airbnb"));
    QCOMPARE(changes.count(), 0);
    QCOMPARE(f.store->card("trip")->match, (QStringList{"Delta", "  airbnb"}));

    // Typing into a field that never had focus writes nothing either.
    rules.field(CardRules::F::Match)->setText("changed");
    QCOMPARE(f.store->card("trip")->match, (QStringList{"Delta", "  airbnb"}));
}

void TstCardRules::touchedFieldsWriteNormalised()
{
    Fixture f({stored()});
    CardRules rules(*f.store, "trip", {});
    QLineEdit* match = rules.field(CardRules::F::Match);
    focusOn(match);
    match->setText("Delta, AirBnB , ");
    QCOMPARE(f.store->card("trip")->match, (QStringList{"delta", "airbnb"}));
    QCOMPARE(match->text(), QStringLiteral("Delta, AirBnB , ")); // what was typed stays on screen
    match->clear();
    QVERIFY(f.store->card("trip")->match.isEmpty());

    QLineEdit* since = rules.field(CardRules::F::Since);
    focusOn(since);
    since->setText("  2025-01-05\t");
    QCOMPARE(f.store->card("trip")->since, QStringLiteral("2025-01-05"));

    QLineEdit* name = rules.field(CardRules::F::Name);
    focusOn(name);
    name->setText(" Trip ");
    QCOMPARE(f.store->card("trip")->name, QStringLiteral(" Trip ")); // the name is kept as typed

    focusOn(rules.groupsEditor());
    rules.groupsEditor()->setPlainText("Trip: delta\nHalf line");
    QCOMPARE(f.store->card("trip")->groups, (Groups{{"Trip", {"delta"}}}));

    // The budget follows the locale; text that does not read leaves it.
    QLineEdit* budget = rules.budgetField();
    focusOn(budget);
    budget->setText("1,250.5");
    QTest::keyClick(budget, Qt::Key_Return);
    QCOMPARE(f.store->card("trip")->budget, 1250.5);
    budget->setText("abc");
    QTest::keyClick(budget, Qt::Key_Return);
    QCOMPARE(f.store->card("trip")->budget, 1250.5);
    QVERIFY(f.onDisk().first().match == (QStringList{"Delta", "  airbnb"})); // nothing saved by the editor
}

void TstCardRules::directMembers()
{
    ProjectCard upper = stored();
    upper.color = "#DD6A52";
    Fixture f({upper});
    bool deleteAsked = false;
    CardRules rules(*f.store, "trip", [&] { deleteAsked = true; });
    rules.resize(640, 420);
    rules.show();
    QCOMPARE(rules.dots()->current(), QStringLiteral("#DD6A52")); // no palette entry matches, so no ring
    QTest::mouseClick(rules.dots(), Qt::LeftButton, {}, rules.dots()->dotRect(0).center());
    QCOMPARE(f.store->card("trip")->color, QStringLiteral("#dd6a52"));

    rules.shapePicker()->setCurrentIndex(rules.shapePicker()->findData("month"));
    emit rules.shapePicker()->activated(rules.shapePicker()->currentIndex());
    QCOMPARE(f.store->card("trip")->shape, QStringLiteral("month"));

    // A "card-option" from the card's page shows in the picker.
    ProjectCard card = *f.store->card("trip");
    card.stack = "payee";
    f.store->setCard(0, card);
    QCOMPARE(rules.stackPicker()->currentData().toString(), QStringLiteral("payee"));

    const auto buttons = rules.findChildren<QPushButton*>();
    auto it = std::find_if(buttons.cbegin(), buttons.cend(),
                           [](QPushButton* b) { return b->text() == QStringLiteral("Delete card…"); });
    QVERIFY(it != buttons.cend());
    (*it)->click();
    QVERIFY(deleteAsked);
    QVERIFY(f.store->card("trip")); // the editor only asks
}

void TstCardRules::anotherCardLoadsItsTexts()
{
    Fixture f({stored(), makeCard("home", "Home", {"ikea"})});
    CardRules rules(*f.store, "trip", {});
    focusOn(rules.field(CardRules::F::Match));
    rules.setCardId("home");
    QCOMPARE(rules.field(CardRules::F::Match)->text(), QStringLiteral("ikea"));
    QVERIFY(rules.touched().isEmpty());
    rules.field(CardRules::F::Match)->setText("IKEA, target");
    QCOMPARE(f.store->card("home")->match, QStringList{"ikea"}); // not touched since the load
    QCOMPARE(f.store->card("trip")->match, (QStringList{"Delta", "  airbnb"}));
}

void TstCardRules::tabSavesRevertsAndDeletes()
{
    Fixture f({stored(), makeCard("home", "Home", {"ikea"})});
    std::atomic<int> renders = 0;
    CardsTab tab(*f.store, [&] { ++renders; });
    tab.resize(700, 800);
    QCOMPARE(tab.editors().size(), 2);
    QCOMPARE(tab.sectionTitle("trip"), QStringLiteral("Trip"));
    QVERIFY(tab.emptyLabel()->isHidden());

    // A name typed in the editor shows in the section header.
    CardRules* trip = tab.editors().first();
    focusOn(trip->field(CardRules::F::Emoji));
    trip->field(CardRules::F::Emoji)->setText("✈️");
    QCOMPARE(tab.sectionTitle("trip"), QStringLiteral("✈️ Trip"));

    // Revert drops it; the texts go back too.
    tab.revert();
    QCOMPARE(f.store->card("trip")->emoji, QString());
    QCOMPARE(trip->field(CardRules::F::Emoji)->text(), QString());

    // Save & redraw writes and announces the pages.
    QSignalSpy rendered(&NotificationHub::instance(), &NotificationHub::posted);
    focusOn(trip->field(CardRules::F::Cats));
    trip->field(CardRules::F::Cats)->setText("Travel, Lodging");
    tab.saveAndRedraw();
    QCOMPARE(f.onDisk().first().categories, (QStringList{"Travel", "Lodging"}));
    QTRY_COMPARE(rendered.count(), 1);
    QCOMPARE(rendered.first().first().toString(), QStringLiteral("pursletRendered"));
    QCOMPARE(renders.load(), 1);

    // "Cancel" leaves everything; "Delete" removes the card and saves the other's edits with it.
    focusOn(tab.editors().last()->field(CardRules::F::Note));
    tab.editors().last()->field(CardRules::F::Note)->setText("desk");
    tab.setConfirm([](const QString& title, const QString&) { return title == QStringLiteral("Not this"); });
    tab.requestDelete("trip");
    QVERIFY(f.store->card("trip"));
    QVERIFY(!tab.confirmDelete());
    tab.setConfirm([](const QString& title, const QString& text) {
        return title == QStringLiteral("Delete this card?")
               && text == QStringLiteral("The rows stay in the ledger; only the card and its hand tags go.");
    });
    tab.requestDelete("trip");
    QCOMPARE(f.onDisk().size(), 1);
    QCOMPARE(f.onDisk().first().note, QStringLiteral("desk"));
    QTRY_COMPARE(renders.load(), 2);
    QCOMPARE(tab.editors().size(), 1);

    f.store->remove("home");
    QVERIFY(!tab.emptyLabel()->isHidden());
}

void TstCardRules::tabShowsTheStoreError()
{
    Fixture f({stored()});
    CardsTab tab(*f.store, [] {});
    writeFile(f.dir.filePath("cards.json"), "{ not json");
    tab.revert();
    QVERIFY(tab.errorLabel()->text().startsWith(QStringLiteral("cards.json could not be read: ")));
    QVERIFY(f.store->card("trip")); // what was in memory stays
    writeFile(f.dir.filePath("cards.json"), cardsFile({stored()}));
    tab.revert();
    QCOMPARE(tab.errorLabel()->text(), QString());
}

QTEST_MAIN(TstCardRules)
#include "tst_cardrules.moc"
