#include "board/CardDetailSheet.h"
#include "board/CardPlanPane.h"
#include "board/CardRulesSheet.h"
#include "board/CardRules.h"
#include "board/CardsTab.h"
#include "board/ColorDots.h"
#include "model/CardsStore.h"
#include "platform/Notifications.h"
#include "platform/Queues.h"
#include "platform/Texts.h"
#include "platform/gui/AmountField.h"
#include "platform/gui/DateField.h"

#include "support/BoardFixture.h"
#include "AmountCases.h"
#include "AmountTyping.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextCursor>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QVBoxLayout>
#include <QtTest>

#include <atomic>

using namespace Qt::StringLiterals;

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

// Keys as a person presses them: the field gets focus, the keys go in, the text stays where it was typed.
void typeInto(QWidget* field, const QString& keys, bool replace = false)
{
    focusOn(field);
    if (replace)
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    else
        QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
    if (replace && keys.isEmpty())
        QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, keys);
}

QPushButton* buttonNamed(QWidget* in, const QString& text)
{
    const auto buttons = in->findChildren<QPushButton*>();
    auto it = std::find_if(buttons.cbegin(), buttons.cend(), [&](QPushButton* b) { return b->text() == text; });
    return it == buttons.cend() ? nullptr : *it;
}

ProjectCard stored()
{
    ProjectCard card = makeCard("trip", "Trip", {"Delta", "  airbnb"});
    card.categories = {"Travel"};
    card.groups = {{"Hotels", {"airbnb"}}};
    card.budget = 500;
    return card;
}

// The Cards tab in a settings-sized window of its own, shown.
CardsTab* cardsTabShownIn(QDialog& settings, CardsStore& store)
{
    auto* layout = new QVBoxLayout(&settings);
    auto* tab = new CardsTab(store, [] {});
    layout->addWidget(tab);
    settings.resize(720, 800);
    settings.show();
    return tab;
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
    void groupEditsKeepTheRestOfTheGroup_data();
    void groupEditsKeepTheRestOfTheGroup();
    void directMembers();
    void anotherCardLoadsItsTexts();
    void tabSavesRevertsAndDeletes();
    void tabShowsTheStoreError();
    void tabShowsTheCardAsTheRulesSheetLeftIt();
    void editorFollowsTheCardButNotTheFieldBeingTyped();
    void windowDays_data();
    void windowDays();
    void storedTextThatIsNoDayShowsRedAndStays();
    void budgetsAsTyped_data();
    void budgetsAsTyped();
    void oneBadEntryHoldsBackNoOtherCard_data();
    void oneBadEntryHoldsBackNoOtherCard();
    void aRedFieldInTheRulesSheetKeepsTheCardsLastValue_data();
    void aRedFieldInTheRulesSheetKeepsTheCardsLastValue();
    void anEmptiedNameKeepsTheCard_data();
    void anEmptiedNameKeepsTheCard();
};

void TstCardRules::words_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("lower");
    QTest::addColumn<QStringList>("out");
    QTest::newRow("match words trimmed and lowered")
        << "Delta, AirBnB , ,home depot" << true << QStringList{"delta", "airbnb", "home depot"};
    QTest::newRow("categories keep their case")
        << "Travel,,  , Dining out" << false << QStringList{"Travel", "Dining out"};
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
    QTest::newRow("only complete lines count")
        << "Trip: delta\n\nnolabel\n : x\nHotels:" << Groups{{"Trip", {"delta"}}};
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

void TstCardRules::groupEditsKeepTheRestOfTheGroup_data()
{
    QTest::addColumn<int>("at");         // where the cursor goes in "Food: cafe\nHotels: inn"
    QTest::addColumn<int>("select");     // how many characters after it are selected
    QTest::addColumn<QString>("keys");   // typed there; "\b" is a BackSpace
    QTest::addColumn<QString>("groups"); // the groups of the saved file
    const QString food = R"({"label": "Food", "match": ["cafe"], "why": "because"})";
    const QString hotels = R"({"label": "Hotels", "match": ["inn"], "colour": "red", "n": 2})";
    QTest::newRow("a label typed into and taken back") << 4 << 0 << "X\b"
                                                       << "[" + food + ", " + hotels + "]";
    QTest::newRow("a label renamed") << 11 << 6 << "Stays"
                                     << "[" + food
                                            + R"(, {"label": "Stays", "match": ["inn"], "colour": "red", "n": 2}])";
    QTest::newRow("words added") << 10 << 0 << ", bakery"
                                 << R"([{"label": "Food", "match": ["cafe", "bakery"], "why": "because"}, )" + hotels
                                        + "]";
    QTest::newRow("a label and its words retyped in their line")
        << 0 << 10 << "Meals: deli"
        << R"([{"label": "Meals", "match": ["deli"], "why": "because"}, )" + hotels + "]";
}

// An edit of a group's label or words keeps what else the file gives the group, key by key.
void TstCardRules::groupEditsKeepTheRestOfTheGroup()
{
    QFETCH(int, at);
    QFETCH(int, select);
    QFETCH(QString, keys);
    QFETCH(QString, groups);
    QTemporaryDir dir;
    writeFile(dir.filePath("cards.json"), R"({"cards": [{"id": "trip", "name": "Trip", "groups": [
        {"label": "Food", "match": ["cafe"], "why": "because"},
        {"label": "Hotels", "match": ["inn"], "colour": "red", "n": 2}]}]})");
    CardsStore store(dir.path());
    CardRules rules(store, "trip", {});
    QPlainTextEdit* editor = rules.groupsEditor();
    QCOMPARE(editor->toPlainText(), QStringLiteral("Food: cafe\nHotels: inn"));
    focusOn(editor);
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(at);
    cursor.setPosition(at + select, QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
    for (const QChar key : keys) {
        if (key == QLatin1Char('\b'))
            QTest::keyClick(editor, Qt::Key_Backspace);
        else
            QTest::keyClicks(editor, QString(key));
    }
    store.save();
    QVERIFY2(store.error().isEmpty(), qPrintable(store.error()));
    const QJsonValue written = QJsonDocument::fromJson(readFile(dir.filePath("cards.json")))
                                   .object()["cards"]
                                   .toArray()[0]
                                   .toObject()["groups"];
    QCOMPARE(written, QJsonValue(QJsonDocument::fromJson(groups.toUtf8()).array()));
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

    // The budget follows the locale; text that does not read leaves it, and stays in sight, red.
    QLineEdit* budget = rules.budgetField();
    focusOn(budget);
    budget->setText("1,250.5");
    QTest::keyClick(budget, Qt::Key_Return);
    QCOMPARE(f.store->card("trip")->budget, 1250.5);
    budget->setText("abc");
    QTest::keyClick(budget, Qt::Key_Return);
    QCOMPARE(f.store->card("trip")->budget, 1250.5);
    QCOMPARE(budget->text(), QStringLiteral("abc"));
    QVERIFY(rules.holdsSave());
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

// The settings window opened once keeps its tab; the card's rules then change in the rules sheet. Coming back, the
// tab shows the card as the sheet saved it, and a save there writes what was typed there, over the rest.
void TstCardRules::tabShowsTheCardAsTheRulesSheetLeftIt()
{
    Fixture f({makeCard("streams", "Untitled", {"cloudflare", "netflix"})});
    QDialog settings;
    auto* tab = cardsTabShownIn(settings, *f.store);
    QVERIFY(QTest::qWaitForWindowExposed(&settings));
    settings.hide();

    CardDetailSheet detail(*f.store, nullptr, "streams", false);
    detail.show();
    detail.openRules();
    CardRulesSheet* sheet = detail.rulesSheet();
    QVERIFY(sheet && sheet->editor());
    CardRules* rules = sheet->editor();
    typeInto(rules->field(CardRules::F::Name), "Streaming", true);
    typeInto(rules->field(CardRules::F::Match), ", Spotify");
    typeInto(rules->field(CardRules::F::Note), "billed yearly");
    typeInto(rules->groupsEditor(), "Music: spotify");
    QTest::mouseClick(buttonNamed(sheet, "Save && redraw"), Qt::LeftButton);
    QCOMPARE(f.onDisk().first().match, (QStringList{"cloudflare", "netflix", "spotify"}));
    QTRY_VERIFY(!detail.rulesSheet());
    detail.close();

    settings.show();
    QVERIFY(QTest::qWaitForWindowExposed(&settings));
    CardRules* inTab = tab->editors().first();
    QCOMPARE(inTab->field(CardRules::F::Name)->text(), QStringLiteral("Streaming"));
    QCOMPARE(inTab->field(CardRules::F::Match)->text(), QStringLiteral("cloudflare, netflix, spotify"));
    QCOMPARE(inTab->field(CardRules::F::Note)->text(), QStringLiteral("billed yearly"));
    QCOMPARE(inTab->groupsEditor()->toPlainText(), QStringLiteral("Music: spotify"));

    typeInto(inTab->field(CardRules::F::Match), ", amazon");
    QTest::keyClick(inTab->field(CardRules::F::Match), Qt::Key_S, Qt::ControlModifier);
    const ProjectCard saved = f.onDisk().first();
    QCOMPARE(saved.match, (QStringList{"cloudflare", "netflix", "spotify", "amazon"}));
    QCOMPARE(saved.name, QStringLiteral("Streaming"));
    QCOMPARE(saved.note, QStringLiteral("billed yearly"));
    QCOMPARE(saved.groups, (Groups{{"Music", {"spotify"}}}));
    QVERIFY(waitForBackgroundWork(10000));
}

// The card changes under an editor while the person types in one of its fields: the other fields show the change,
// the one typed in keeps every key, and only what was typed is written.
void TstCardRules::editorFollowsTheCardButNotTheFieldBeingTyped()
{
    Fixture f({stored()});
    CardRules rules(*f.store, "trip", {});
    QLineEdit* match = rules.field(CardRules::F::Match);
    typeInto(match, ", Lisbon");
    ProjectCard elsewhere = *f.store->card("trip");
    elsewhere.note = "from the card's page";
    elsewhere.match = {"tap"};
    elsewhere.categories = {"Flights"};
    f.store->setCard(0, elsewhere);
    QCOMPARE(rules.field(CardRules::F::Note)->text(), QStringLiteral("from the card's page"));
    QCOMPARE(rules.field(CardRules::F::Cats)->text(), QStringLiteral("Flights"));
    QCOMPARE(match->text(), QStringLiteral("Delta,   airbnb, Lisbon"));
    QTest::keyClick(match, Qt::Key_A);
    QCOMPARE(f.store->card("trip")->match, (QStringList{"delta", "airbnb", "lisbona"}));
    QCOMPARE(f.store->card("trip")->note, QStringLiteral("from the card's page"));

    // Once left, a field whose member changes again shows the card.
    focusOn(rules.field(CardRules::F::Note));
    elsewhere = *f.store->card("trip");
    elsewhere.match = {"tap", "azores"};
    f.store->setCard(0, elsewhere);
    QCOMPARE(match->text(), QStringLiteral("tap, azores"));
    QVERIFY(!rules.touched().contains(CardRules::F::Match));
    QCOMPARE(f.store->card("trip")->match, (QStringList{"tap", "azores"}));

    // The file read again shows too, in every field but the one typed in.
    typeInto(rules.field(CardRules::F::Note), "!");
    f.store->load();
    QCOMPARE(match->text(), QStringLiteral("Delta,   airbnb"));
    QCOMPARE(rules.field(CardRules::F::Note)->text(), QStringLiteral("from the card's page!"));
}

void TstCardRules::windowDays_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("kept"); // what cards.json holds after the save; "-" for no save at all

    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale gb(QLocale::English, QLocale::UnitedKingdom);
    const QLocale de(QLocale::German, QLocale::Germany);
    for (const char* how : {"Ctrl+S", "button", "Return"}) {
        const auto row = [how](const char* name) -> QTestData& {
            return QTest::newRow(qPrintable(QString("%1, %2").arg(name, how)));
        };
        row("us short form") << us << "12/9/26" << how << "2026-12-09";
        row("gb short form") << gb << "12/9/26" << how << "2026-09-12";
        row("de short form") << de << "12.9.26" << how << "2026-09-12";
        row("year first in de") << de << "2026-12-09" << how << "2026-12-09";
        row("us digits alone") << us << "12092026" << how << "2026-12-09";
        row("emptied") << gb << "" << how << "";
        row("no day") << us << "hello" << how << "-";
        row("a day that never came") << us << "12/14" << how << "-";
        row("de no day") << de << "31.2.2026" << how << "-";
    }
}

// "From" and "To" in the cards tab, typed key by key and saved each way a person saves.
void TstCardRules::windowDays()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, typed);
    QFETCH(QString, how);
    QFETCH(QString, kept);
    QLocale::setDefault(locale);
    ProjectCard card = stored();
    card.since = "2026-01-01";
    card.until = "2026-06-30";
    Fixture f({card});
    QDialog settings;
    auto* tab = cardsTabShownIn(settings, *f.store);
    QApplication::setActiveWindow(&settings);
    QVERIFY(QTest::qWaitForWindowActive(&settings));
    CardRules* rules = tab->editors().first();

    for (const CardRules::F which : {CardRules::F::Since, CardRules::F::Until}) {
        DateField* field = rules->dayField(which);
        field->setToday(QDate(2026, 12, 15));
        typeInto(field, typed, true);
        if (how == "Ctrl+S")
            QTest::keyClick(field, Qt::Key_S, Qt::ControlModifier);
        else if (how == "button")
            QTest::mouseClick(tab->saveButton(), Qt::LeftButton);
        else
            QTest::keyClick(field, Qt::Key_Return);
        const ProjectCard onDisk = f.onDisk().first();
        if (kept == "-") {
            QVERIFY(field->refused());
            QCOMPARE(field->text(), typed);
            // The card keeps its last good day, in memory and on disk, and the bar names the field; nothing else is
            // held back.
            QVERIFY(tab->saveButton()->isEnabled());
            const bool since = which == CardRules::F::Since;
            QCOMPARE(since ? onDisk.since : onDisk.until, QString(since ? "2026-01-01" : "2026-06-30"));
            QCOMPARE(since ? f.store->card("trip")->since : f.store->card("trip")->until,
                     QString(since ? "2026-01-01" : "2026-06-30"));
            QVERIFY(rules->holdsSave());
            QVERIFY(tab->heldLabel()->isVisible());
            QVERIFY(tab->heldLabel()->text().contains(since ? QString("› From") : QString("› To")));
            // Emptied, it is no longer named, and the next field is tried on its own.
            typeInto(field, "", true);
            QVERIFY(!rules->holdsSave());
            QVERIFY(tab->heldLabel()->isHidden());
        } else {
            QVERIFY(!field->refused());
            QCOMPARE(which == CardRules::F::Since ? onDisk.since : onDisk.until, kept);
            QVERIFY(tab->saveButton()->isEnabled());
        }
        QTest::keyClick(field, Qt::Key_Tab);
    }
    QVERIFY(waitForBackgroundWork(10000));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// A "since" or "until" stored as a text that is not a day (by hand, or by an earlier version) shows as it is, red,
// with a word on why; it is kept until the person types a day over it, and it does not hold back a save.
void TstCardRules::storedTextThatIsNoDayShowsRedAndStays()
{
    ProjectCard card = stored();
    card.since = "12/9/26";
    card.until = "hello";
    Fixture f({card});
    CardsTab tab(*f.store, [] {});
    tab.resize(720, 800);
    tab.show();
    CardRules* rules = tab.editors().first();
    DateField* since = rules->dayField(CardRules::F::Since);
    DateField* until = rules->dayField(CardRules::F::Until);
    QCOMPARE(since->text(), QStringLiteral("12/9/26"));
    QCOMPARE(until->text(), QStringLiteral("hello"));
    QVERIFY(since->refused() && until->refused());
    QVERIFY(since->toolTip().contains(QStringLiteral("“12/9/26”, which is not a day, so the card has no start")));
    QVERIFY(until->toolTip().contains(QStringLiteral("no end")));
    QVERIFY(tab.saveButton()->isEnabled());

    // Another field saved: the texts stay as they were stored.
    typeInto(rules->field(CardRules::F::Note), "x");
    QTest::mouseClick(tab.saveButton(), Qt::LeftButton);
    QCOMPARE(f.onDisk().first().note, QStringLiteral("x"));
    QCOMPARE(f.onDisk().first().since, QStringLiteral("12/9/26"));
    QCOMPARE(f.onDisk().first().until, QStringLiteral("hello"));

    // A day typed over one is the day stored.
    typeInto(until, "2026-07-01", true);
    QTest::keyClick(until, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(f.onDisk().first().until, QStringLiteral("2026-07-01"));
    QVERIFY(!until->refused());

    // Leaving the red field takes the day its text reads, as any day field does, and shows it in full.
    focusOn(since);
    QTest::keyClick(since, Qt::Key_Tab);
    QCOMPARE(since->text(), QStringLiteral("Dec 9, 2026"));
    QVERIFY(!since->refused());
    QCOMPARE(f.store->card("trip")->since, QStringLiteral("2026-12-09"));
    QVERIFY(waitForBackgroundWork(10000));
}

void TstCardRules::budgetsAsTyped_data()
{
    addTypedAmountRows({"en_US", "en_GB", "de_DE", "fr_FR"});
}

// "Budget" in the cards tab, typed key by key in the person's locale, then Return, Tab away and Ctrl+S: the card
// gets the amount meant (an emptied field keeps the budget), or the field stays red with its word under it and no
// way of saving writes it.
void TstCardRules::budgetsAsTyped()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(std::optional<double>, stored);
    const LocaleScope scope(locale);
    const std::optional<double> budget = text.trimmed().isEmpty() ? std::optional<double>(500) : stored;
    Fixture f({::stored()});
    QDialog settings;
    auto* tab = cardsTabShownIn(settings, *f.store);
    QApplication::setActiveWindow(&settings);
    QVERIFY(QTest::qWaitForWindowActive(&settings));
    CardRules* rules = tab->editors().first();
    QLineEdit* field = rules->budgetField();
    typeThenReturn(field, text);
    tabAway(field);
    QTest::keyClick(&settings, Qt::Key_S, Qt::ControlModifier);
    if (budget) {
        QVERIFY(!shownRed(field));
        QCOMPARE(f.onDisk().first().budget, *budget);
        QCOMPARE(Texts::readAmount(field->text(), QLocale()), budget); // what is shown reads back as what is kept
    } else {
        QVERIFY(shownRed(field));
        QCOMPARE(field->text(), text);
        QVERIFY(rules->holdsSave());
        // Every way of saving keeps the budget the card had; the bar names the field.
        QVERIFY(tab->saveButton()->isEnabled());
        QTest::mouseClick(tab->saveButton(), Qt::LeftButton);
        tab->saveAndRedraw();
        QCOMPARE(f.store->card("trip")->budget, 500.0);
        QCOMPARE(f.onDisk().first().budget, 500.0);
        QVERIFY(tab->heldLabel()->text().contains(QStringLiteral("› Budget")));
        QTRY_COMPARE(shownNotes(&settings), QStringList{AmountField::refusal(QLocale())});
    }
    QVERIFY(waitForBackgroundWork(10000));
}

void TstCardRules::oneBadEntryHoldsBackNoOtherCard_data()
{
    QTest::addColumn<QString>("field"); // "budget", "since" or "until" of the first card
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("named");
    for (const char* how : {"button", "Ctrl+S"}) {
        const auto row = [how](const char* name) -> QTestData& { return QTest::addRow("%s, %s", name, how); };
        row("budget abc") << u"budget"_s << u"abc"_s << QString::fromLatin1(how)
                          << u"Trip › Budget: “abc” is not an amount"_s;
        row("budget 12 dollars") << u"budget"_s << u"12 dollars"_s << QString::fromLatin1(how)
                                 << u"Trip › Budget: “12 dollars”"_s;
        row("from 2026-13-45") << u"since"_s << u"2026-13-45"_s << QString::fromLatin1(how)
                               << u"Trip › From: “2026-13-45” is not a day"_s;
        row("to hello") << u"until"_s << u"hello"_s << QString::fromLatin1(how) << u"Trip › To: “hello” is not a day"_s;
    }
}

// Settings › Cards with one bad entry in the first card and an edit in the last, far down the list: the save writes
// the other card's edit, the bad entry's card keeps its last good value, and the bar names the card and the field, a
// link that brings the field back into view.
void TstCardRules::oneBadEntryHoldsBackNoOtherCard()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, how);
    QFETCH(QString, named);
    ProjectCard trip = stored();
    trip.since = "2026-01-01";
    trip.until = "2026-06-30";
    QList<ProjectCard> cards{trip};
    for (const char* id : {"home", "gym", "car", "pets", "garden", "books"})
        cards << makeCard(id, QString::fromLatin1(id).toUpper(), {QString::fromLatin1(id)});
    Fixture f(cards);
    QDialog settings;
    auto* tab = cardsTabShownIn(settings, *f.store);
    QApplication::setActiveWindow(&settings);
    QVERIFY(QTest::qWaitForWindowActive(&settings));
    CardRules* first = tab->editors().first();
    QLineEdit* bad = field == "budget" ? static_cast<QLineEdit*>(first->budgetField())
                                       : first->dayField(field == "since" ? CardRules::F::Since : CardRules::F::Until);
    typeInto(bad, typed, true);
    QTest::keyClick(bad, Qt::Key_Tab);
    QVERIFY(shownRed(bad));

    // Down the list, to the last card, which the bad entry is far out of sight from.
    auto* scroll = tab->findChild<QScrollArea*>();
    QVERIFY(scroll);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QLineEdit* note = tab->editors().last()->field(CardRules::F::Note);
    typeInto(note, "kept");
    QTRY_VERIFY(bad->visibleRegion().isEmpty());
    if (how == "Ctrl+S")
        QTest::keyClick(note, Qt::Key_S, Qt::ControlModifier);
    else
        QTest::mouseClick(tab->saveButton(), Qt::LeftButton);

    const QList<ProjectCard> onDisk = f.onDisk();
    QCOMPARE(onDisk.last().note, QStringLiteral("kept"));
    QCOMPARE(onDisk.first().budget, 500.0);
    QCOMPARE(onDisk.first().since, QStringLiteral("2026-01-01"));
    QCOMPARE(onDisk.first().until, QStringLiteral("2026-06-30"));
    QCOMPARE(bad->text(), typed); // still in sight as typed, red
    QVERIFY(tab->heldLabel()->isVisible());
    QVERIFY2(QTextDocumentFragment::fromHtml(tab->heldLabel()->text()).toPlainText().startsWith(named),
             qPrintable(tab->heldLabel()->text()));

    emit tab->heldLabel()->linkActivated(QStringLiteral("#held"));
    QTRY_VERIFY(!bad->visibleRegion().isEmpty());
    QTRY_VERIFY(bad->hasFocus());
    QVERIFY(waitForBackgroundWork(10000));
}

// A red budget or day in the card's rules sheet keeps the card's last good value, and only it: Return in it stays in
// the field, "Save & redraw" writes the rest of what was typed, the sheet stays open and names the field (a link to
// it), Escape then leaves the file as saved, and the field mended saves it and closes the sheet.
void TstCardRules::aRedFieldInTheRulesSheetKeepsTheCardsLastValue_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("field"); // "Budget" or "From"
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("how"); // "Return" or "button"
    QTest::addColumn<QString>("mended");
    QTest::addColumn<double>("budget"); // what the mended budget is
    QTest::newRow("de_DE budget, Return") << "de_DE"
                                          << "Budget"
                                          << "1.650.5"
                                          << "Return"
                                          << "1.650,5" << 1650.5;
    QTest::newRow("de_DE budget, button") << "de_DE"
                                          << "Budget"
                                          << "abc"
                                          << "button"
                                          << "1650,5" << 1650.5;
    QTest::newRow("en_US budget, Return") << "en_US"
                                          << "Budget"
                                          << "1,650,5"
                                          << "Return"
                                          << "1,650.5" << 1650.5;
    QTest::newRow("en_US budget, button") << "en_US"
                                          << "Budget"
                                          << "12.3.4"
                                          << "button"
                                          << "75" << 75.0;
    QTest::newRow("de_DE day, Return") << "de_DE"
                                       << "From"
                                       << "2026-13-45"
                                       << "Return"
                                       << "2026-02-01" << 500.0;
    QTest::newRow("en_US day, button") << "en_US"
                                       << "From"
                                       << "tomorrowish"
                                       << "button"
                                       << "2026-02-01" << 500.0;
}

void TstCardRules::aRedFieldInTheRulesSheetKeepsTheCardsLastValue()
{
    QFETCH(QString, locale);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, how);
    QFETCH(QString, mended);
    QFETCH(double, budget);
    const LocaleScope scope(locale);
    ProjectCard trip = stored();
    trip.since = "2026-01-01";
    Fixture f({trip});
    CardDetailSheet detail(*f.store, nullptr, "trip", false);
    detail.show();
    detail.openRules();
    CardRulesSheet* sheet = detail.rulesSheet();
    QVERIFY(sheet && sheet->editor());
    QApplication::setActiveWindow(sheet);
    const bool isBudget = field == QLatin1String("Budget");
    QLineEdit* red = isBudget ? sheet->editor()->budgetField() : sheet->editor()->field(CardRules::F::Since);
    QPushButton* save = buttonNamed(sheet, "Save && redraw");

    typeInto(sheet->editor()->field(CardRules::F::Note), "billed yearly");
    QTest::keyClick(sheet->editor()->field(CardRules::F::Note), Qt::Key_Tab);
    const QByteArray before = readFile(f.dir.filePath("cards.json"));
    if (how == QLatin1String("Return")) {
        // Return in the red field stays there: the field says so, the sheet names it, nothing is written yet.
        typeInto(red, typed, true);
        QTest::keyClick(red, Qt::Key_Return);
        QVERIFY(sheet->isVisible());
        QVERIFY(sheet->heldLabel()->isVisible());
        QCOMPARE(readFile(f.dir.filePath("cards.json")), before);
    } else {
        typeInto(red, typed, true);
        QTest::keyClick(red, Qt::Key_Tab);
    }
    QVERIFY(save->isEnabled());
    QTest::mouseClick(save, Qt::LeftButton);
    QVERIFY(shownRed(red));
    QCOMPARE(red->text(), typed);
    QVERIFY(sheet->isVisible());
    QVERIFY(save->isEnabled());
    const ProjectCard saved = f.onDisk().first();
    QCOMPARE(saved.note, QStringLiteral("billed yearly"));
    QCOMPARE(saved.budget, 500.0);
    QCOMPARE(saved.since, QStringLiteral("2026-01-01"));
    QVERIFY(sheet->heldLabel()->isVisible());
    QVERIFY2(sheet->heldLabel()->text().contains("Trip › " + field), qPrintable(sheet->heldLabel()->text()));
    QVERIFY(sheet->heldLabel()->text().contains(typed.toHtmlEscaped()));

    // The link brings the field back into focus; Escape then keeps what was saved.
    red->clearFocus();
    emit sheet->heldLabel()->linkActivated(QStringLiteral("#held"));
    QTRY_VERIFY(red->hasFocus());
    if (how == QLatin1String("button")) {
        QTest::keyClick(red, Qt::Key_Escape);
        QTRY_VERIFY(!detail.rulesSheet());
        QCOMPARE(f.store->card("trip")->note, QStringLiteral("billed yearly"));
        detail.close();
        QVERIFY(waitForBackgroundWork(10000));
        QCOMPARE(f.onDisk().first().note, QStringLiteral("billed yearly"));
        QCOMPARE(f.onDisk().first().budget, 500.0);
        QCOMPARE(f.onDisk().first().since, QStringLiteral("2026-01-01"));
        return;
    }
    // Mended, it saves and the sheet closes.
    typeThenReturn(red, mended);
    QTRY_VERIFY(!detail.rulesSheet());
    QCOMPARE(f.onDisk().first().budget, budget);
    QCOMPARE(f.onDisk().first().since, isBudget ? QStringLiteral("2026-01-01") : mended);
    QCOMPARE(f.onDisk().first().note, QStringLiteral("billed yearly"));
    detail.close();
    QVERIFY(waitForBackgroundWork(10000));
}

// A card's name emptied, where a person edits it, never reaches the file: the card keeps its name (the field says so,
// red) until another is typed, so closing, a refresh and the next save of another card leave the card, its steps and
// all, where it was. Leaving the field shows the name again; a name typed over it is the card's.
void TstCardRules::anEmptiedNameKeepsTheCard_data()
{
    QTest::addColumn<bool>("inTheSheet"); // the card sheet's header, or the editor of Settings › Cards
    QTest::newRow("card sheet") << true;
    QTest::newRow("Settings › Cards") << false;
}

void TstCardRules::anEmptiedNameKeepsTheCard()
{
    QFETCH(bool, inTheSheet);
    ProjectCard trip = stored();
    trip.todo = {{"s1", "Book the hotel"}};
    Fixture f({trip, makeCard("home", "Home", {"ikea"})});
    QDialog settings;
    std::unique_ptr<CardDetailSheet> sheet;
    QLineEdit* name = nullptr;
    if (inTheSheet) {
        sheet = std::make_unique<CardDetailSheet>(*f.store, nullptr, "trip", false);
        sheet->show();
        name = sheet->nameField();
    } else {
        CardsTab* tab = cardsTabShownIn(settings, *f.store);
        name = tab->editors().first()->field(CardRules::F::Name);
    }
    typeInto(name, QString(), true);
    QCOMPARE(name->text(), QString());
    QCOMPARE(name->placeholderText(), QStringLiteral("Trip"));
    QVERIFY(shownRed(name));
    QVERIFY(
        shownNotes(name->window()).contains(QStringLiteral("Still “Trip”: it keeps its name until you type another.")));
    QCOMPARE(f.store->card("trip")->name, QStringLiteral("Trip"));
    QTest::keyClicks(name, "   ");
    QCOMPARE(f.store->card("trip")->name, QStringLiteral("Trip"));

    // Closed (the sheet) or saved (the tab) with the name still emptied.
    if (inTheSheet)
        sheet->closeWithCommit();
    else
        buttonNamed(&settings, QStringLiteral("Save && redraw"))->click();
    QVERIFY(waitForBackgroundWork(30000));
    QCOMPARE(f.onDisk().first().name, QStringLiteral("Trip"));
    f.store->refresh();
    ProjectCard home = *f.store->card("home");
    home.note = QStringLiteral("kitchen");
    f.store->setCard(f.store->indexOf("home"), home);
    f.store->save();
    const QList<ProjectCard> disk = f.onDisk();
    QCOMPARE(disk.size(), 2);
    QCOMPARE(disk.first().id, QStringLiteral("trip"));
    QCOMPARE(disk.first().name, QStringLiteral("Trip"));
    QCOMPARE(disk.first().todo, trip.todo);

    if (inTheSheet)
        return;
    // Left blank, the field shows the name again; typed over, the name is the card's.
    tabAway(name);
    QCOMPARE(name->text(), QStringLiteral("Trip"));
    QVERIFY(!shownRed(name));
    typeInto(name, QStringLiteral("Lisbon"), true);
    QCOMPARE(f.store->card("trip")->name, QStringLiteral("Lisbon"));
}

QTEST_MAIN(TstCardRules)
#include "tst_cardrules.moc"
