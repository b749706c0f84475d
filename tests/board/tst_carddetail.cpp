/*
 * Exercises the card detail sheet against a real CardsStore on a temporary folder. Typed edits
 * reach the store at once, while writing cards.json waits for a debounce that the tests drive by
 * hand through HandTimer. Fixture writes the cards and summary files, builds the store with a
 * settable clock, and makes sheets with the hand timer installed before any typing. The tests then
 * check what the file holds after the timer fires or the sheet closes, how the plan pane keeps
 * steps and links, the cancel and save paths of the rules sheet, and the static figuresLine and
 * pagePath helpers.
 */
#include "board/CardDetailSheet.h"
#include "board/CardPlanPane.h"
#include "board/CardRulesSheet.h"
#include "board/CardRules.h"
#include "model/CardsStore.h"
#include "model/ClashBackup.h"

#include "support/BoardFixture.h"

#include "DefaultLocale.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The debounce driven by hand: it remembers what was armed and runs it when told.
class HandTimer : public CommitTimer
{
public:
    // Records each requested delay and keeps only the latest callback, so arming again replaces
    // what was pending, as a restarted timer would.
    void arm(double seconds, std::function<void()> fn) override
    {
        armed << seconds;
        m_fn = std::move(fn);
    }
    // Dropping the callback makes pending false and a later fire do nothing.
    void cancel() override { m_fn = {}; }
    bool pending() const override { return bool(m_fn); }
    // The callback is moved out and the slot is cleared before it is called, so a callback that
    // arms again leaves its new callback pending instead of having it wiped afterwards.
    void fire()
    {
        auto fn = std::move(m_fn);
        m_fn = {};
        if (fn)
            fn();
    }
    // Every delay passed to arm, in order; tests count it to see how many keystrokes armed the
    // commit.
    QList<double> armed;

private:
    std::function<void()> m_fn;
};

struct Fixture
{
    QTemporaryDir dir;
    // The store reads its time through this clock, so tests move now forward to control the stamp
    // written on commit.
    TestClock clock;
    std::unique_ptr<CardsStore> store;

    // The files are written before the store is built so that it starts from them. The store is
    // declared last, so it is destroyed before the clock its lambda captures and the folder it
    // reads.
    explicit Fixture(const QList<ProjectCard>& cards, const QJsonArray& numbers = {})
    {
        writeFile(path("cards.json"), cardsFile(cards));
        writeFile(path("cards-summary.json"), summariesFile(numbers));
        store = std::make_unique<CardsStore>(dir.path(), CardsStore::Redraw(), [this] { return clock.now; });
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    // Raw bytes of cards.json, used to prove that the file stayed unchanged byte for byte.
    QByteArray file() const { return readFile(path("cards.json")); }

    // A sheet on a card with a hand-driven debounce.
    std::unique_ptr<CardDetailSheet> sheet(const QString& id, HandTimer** timer)
    {
        auto made = std::make_unique<CardDetailSheet>(*store, nullptr, id, false);
        auto hand = std::make_unique<HandTimer>();
        *timer = hand.get();
        // The sheet takes ownership of the hand timer, so the raw pointer handed back stays valid
        // for as long as the sheet lives.
        made->setCommitTimer(std::move(hand));
        return made;
    }
};

// The sheet's rules sheet, opened with the match words in focus as a person clicks into them; null if it did not open.
CardRulesSheet* openRulesAtMatchWords(CardDetailSheet& sheet)
{
    sheet.openRules();
    CardRulesSheet* rules = sheet.rulesSheet();
    if (!rules || !rules->editor())
        return nullptr;
    // Focus goes to the match field and the window is activated, as when a person clicks in. The
    // sheet is returned only once the editor lists Match as touched, and null if that never
    // happens before the wait times out.
    rules->editor()->field(CardRules::F::Match)->setFocus();
    QApplication::setActiveWindow(rules);
    return QTest::qWaitFor([&] { return rules->editor()->touched().contains(CardRules::F::Match); }) ? rules : nullptr;
}

using FieldOfSheet = std::function<QLineEdit*(CardDetailSheet&)>;

ProjectCard trip()
{
    // Its match words start as just "delta", which the rules tests compare against after a cancel.
    ProjectCard card = makeCard("trip", "Trip", {"delta"}, "2026-01-01T00:00:00Z");
    card.created = "2025-03-07T10:00:00Z";
    return card;
}

} // namespace

// Lets the lambda type be used as a QTest data column.
Q_DECLARE_METATYPE(FieldOfSheet)

class TstCardDetail : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void typingCommitsOnceAfterThePause();
    void closeCommitsAtOnceAndDropsThePending();
    void closeWithoutEditsWritesNothing();
    void stepsInTheFilesOwnForm();
    void figuresLine_data();
    void figuresLine();
    void headerFollowsTheCard();
    void daysInThePersonsLocale_data();
    void daysInThePersonsLocale();
    void goneCardShowsThePlaceholder();
    void pagePath_data();
    void pagePath();
    void stepsAndLinks();
    void returnInAFieldPressesNoButton_data();
    void returnInAFieldPressesNoButton();
    void rulesSheetCancelSaveAndGone();
    void rulesSheetCancelKeepsAnotherCardsUnsavedStep();
    void rulesSheetTakesTypingInTheMatchWords();
    void deleteRemovesAndCloses();
};

void TstCardDetail::typingCommitsOnceAfterThePause()
{
    Fixture f({trip()});
    HandTimer* timer = nullptr;
    auto sheet = f.sheet("trip", &timer);
    const QByteArray before = f.file();

    // " to Lisbon" is ten keystrokes, each arming a 0.8 second pause.
    QTest::keyClicks(sheet->nameField(), " to Lisbon");
    QCOMPARE(timer->armed.size(), 10); // every keystroke re-arms
    QVERIFY(std::all_of(timer->armed.cbegin(), timer->armed.cend(), [](double s) { return s == 0.8; }));
    // The store already holds the new name while the file is untouched.
    QCOMPARE(f.store->card("trip")->name, QStringLiteral("Trip to Lisbon"));
    QCOMPARE(f.file(), before); // nothing saved while typing

    // The clock is moved on before firing, so the written stamp is the time of the commit, not of
    // the typing.
    f.clock.now = f.clock.now.addSecs(5);
    timer->fire();
    const auto saved = CardsStore::readFile(f.path("cards.json"));
    QVERIFY(saved);
    QCOMPARE(saved->cards.first().name, QStringLiteral("Trip to Lisbon"));
    QCOMPARE(saved->cards.first().updated, QStringLiteral("2026-03-07T10:00:05Z"));
    // The commit's own stamp is no edit: nothing is armed again.
    QVERIFY(!timer->pending());
}

void TstCardDetail::closeCommitsAtOnceAndDropsThePending()
{
    Fixture f({trip()});
    HandTimer* timer = nullptr;
    auto sheet = f.sheet("trip", &timer);
    sheet->show();
    // Typing arms the debounce; closeWithCommit must then write at once and cancel what was
    // pending.
    QTest::keyClicks(sheet->tagField(), "Due Oct 3");
    QVERIFY(timer->pending());
    sheet->closeWithCommit();
    QVERIFY(!timer->pending());
    QCOMPARE(CardsStore::readFile(f.path("cards.json"))->cards.first().tag, QStringLiteral("Due Oct 3"));
    sheet.release()->deleteLater(); // the sheet lets itself go once closed
}

// Opening a card and closing it, or taking an edit back before the pause ends, is no edit: cards.json stays byte for
// byte as it was (no new stamp, so the card keeps its place on the board), and no backup of it is made.
void TstCardDetail::closeWithoutEditsWritesNothing()
{
    Fixture f({trip(), makeCard("home", "Home", {}, "2026-02-01T00:00:00Z")});
    const QByteArray before = f.file();
    HandTimer* timer = nullptr;
    {
        auto sheet = f.sheet("trip", &timer);
        sheet->show();
        // Escape closes the sheet without any edit, so nothing is written.
        QTest::keyClick(sheet.get(), Qt::Key_Escape); // Escape is "Close"
        QCOMPARE(f.file(), before);
        sheet.release()->deleteLater();
    }
    {
        auto sheet = f.sheet("home", &timer);
        sheet->show();
        QTest::keyClicks(sheet->tagField(), "x");
        // Typing a character and erasing it arms the commit, but the card ends as it was, so
        // firing writes nothing.
        QTest::keyClick(sheet->tagField(), Qt::Key_Backspace);
        QVERIFY(timer->pending());
        timer->fire();
        QCOMPARE(f.file(), before);
        sheet->closeWithCommit();
        QCOMPARE(f.file(), before);
        sheet.release()->deleteLater();
    }
    // No backup file exists, and the card's stamp in memory is unchanged.
    QVERIFY(!QFile::exists(f.path("cards.json.bak")));
    QCOMPARE(f.store->card("trip")->updated, trip().updated);
}

// Steps the file holds as a text, as an object without an id or as a number: one click ticks or removes each once,
// and the file keeps the others as it wrote them, also when the card was changed elsewhere meanwhile.
void TstCardDetail::stepsInTheFilesOwnForm()
{
    Fixture f({trip()});
    QJsonObject top = QJsonDocument::fromJson(f.file()).object();
    QJsonArray cards = top["cards"].toArray();
    QJsonObject card = cards[0].toObject();
    // The three open steps are a plain text, an object without an id, and a number.
    card["todo"] = QJsonArray{"Book", QJsonObject{{"text", "Call bank"}, {"due", "May"}}, 42};
    cards[0] = card;
    top["cards"] = cards;
    writeFile(f.path("cards.json"), QJsonDocument(top).toJson());
    f.store->load();
    HandTimer* timer = nullptr;
    auto sheet = f.sheet("trip", &timer);
    sheet->show();
    // Collects the buttons with the given accessible name, skipping those whose row is hidden, so
    // only steps on show are counted.
    const auto buttons = [&](const QString& name) {
        QList<QAbstractButton*> found;
        for (QAbstractButton* b : sheet->plan()->findChildren<QAbstractButton*>()) {
            if (b->accessibleName() == name && !b->parentWidget()->isHidden())
                found << b;
        }
        return found;
    };
    // Fires the debounce and reads the first card back from the file.
    const auto saved = [&] {
        timer->fire();
        return QJsonDocument::fromJson(f.file()).object()["cards"].toArray()[0].toObject();
    };
    // Changes the note in the file directly, as an edit made elsewhere between clicks.
    const auto outside = [&](const QString& note) {
        QJsonObject now = QJsonDocument::fromJson(f.file()).object();
        QJsonArray list = now["cards"].toArray();
        QJsonObject c = list[0].toObject();
        c["note"] = note;
        list[0] = c;
        now["cards"] = list;
        writeFile(f.path("cards.json"), QJsonDocument(now).toJson());
    };

    QCOMPARE(buttons("Mark done").size(), 3);
    outside("first");
    buttons("Mark done").first()->click();
    // Ticking "Book" moves it to done in its text form, keeps the other two as written, and keeps
    // the outside note, so the commit does not write the sheet's older copy of the card.
    QJsonObject written = saved();
    QCOMPARE(written["todo"], QJsonValue(QJsonArray{QJsonObject{{"text", "Call bank"}, {"due", "May"}}, 42}));
    QCOMPARE(written["done"], QJsonValue(QJsonArray{"Book"}));
    QCOMPARE(written["note"], QJsonValue("first"));
    // The pane's rows update only once the event loop runs, hence the retrying compare.
    QTRY_COMPARE(buttons("Mark done").size(), 2);

    outside("second");
    // The first "Remove" now belongs to the object step, leaving only the number open.
    buttons("Remove").first()->click();
    written = saved();
    QCOMPARE(written["todo"], QJsonValue(QJsonArray{42}));
    QCOMPARE(written["done"], QJsonValue(QJsonArray{"Book"}));
    QTRY_COMPARE(buttons("Remove").size(), 1);
    QCOMPARE(f.store->card("trip")->todo.size(), 1);
    // No clash copies were made, so the outside edits were not treated as a clash.
    QVERIFY(clashbackup::copies(f.dir.path(), QStringLiteral("cards.json")).isEmpty());
    sheet->closeWithCommit();
    sheet.release()->deleteLater();
}

void TstCardDetail::figuresLine_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<double>("out");
    QTest::addColumn<double>("in");
    QTest::addColumn<double>("net");
    QTest::addColumn<QString>("line");
    // Thousands are grouped, amounts are shown as whole dollars, and a negative net uses the minus
    // sign "−", not a hyphen.
    QTest::newRow("grouped, negative net")
        << 12 << 1234.4 << 56.0 << -1178.4 << "12 rows · out $1,234 · in $56 · net −$1,178";
    QTest::newRow("all zero gets +") << 3 << 0.0 << 0.0 << 0.0 << "3 rows · out $0 · in $0 · net +$0";
    // −0.4 rounds to 0, so the sign follows the rounded amount and reads "+$0".
    QTest::newRow("a loss that rounds to none reads as none")
        << 1 << 0.4 << 0.0 << -0.4 << "1 rows · out $0 · in $0 · net +$0";
    // 0.5 rounds up to 1 for out, and −0.5 to −1 for net.
    QTest::newRow("half a unit of loss is one") << 1 << 0.5 << 0.0 << -0.5 << "1 rows · out $1 · in $0 · net −$1";
    // A value that is not a number reads as a dash, both for out and for net.
    QTest::newRow("not a number reads a dash") << 2 << qQNaN() << 0.0 << qQNaN() << "2 rows · out — · in $0 · net —";
}

void TstCardDetail::figuresLine()
{
    QFETCH(int, rows);
    QFETCH(double, out);
    QFETCH(double, in);
    QFETCH(double, net);
    QFETCH(QString, line);
    CardSummary n;
    n.rows = rows;
    n.out = out;
    n.in = in;
    n.net = net;
    QCOMPARE(CardDetailSheet::figuresLine(n), line);
}

void TstCardDetail::headerFollowsTheCard()
{
    Fixture f({makeCard("note", "Note")}, {});
    HandTimer* timer = nullptr;
    auto sheet = f.sheet("note", &timer);
    // With no summary for the card, the button offers to add rules and the figures stay hidden.
    QCOMPARE(sheet->rulesButton()->text(), QStringLiteral("Add rules… (make it add up)"));
    QVERIFY(sheet->figures()->isHidden());
    QCOMPARE(sheet->size(), QSize(640, 700));
    QCOMPARE(sheet->madeText(), QString()); // no created stamp, no "made"

    // A summary without rows changes the button; with rows the figures show, and hidden they stay in place.
    writeFile(f.path("cards-summary.json"), summariesFile({summaryJson("note", 0, 0, 0, "")}));
    f.store->reloadSummaries();
    QCOMPARE(sheet->rulesButton()->text(), QStringLiteral("Edit rules…"));
    QVERIFY(sheet->figures()->isHidden());
    writeFile(f.path("cards-summary.json"), summariesFile({summaryJson("note", 3, 0, 0, "")}));
    f.store->reloadSummaries();
    QVERIFY(!sheet->figures()->isHidden());
    QCOMPARE(sheet->figures()->text(), QStringLiteral("3 rows · out $0 · in $0 · net +$0"));
    // Hiding the card does not hide its figures.
    sheet->setHide(true);
    QVERIFY(!sheet->figures()->isHidden());

    // An edit through the store (as a "card-option" from the page) shows and arms the commit.
    ProjectCard changed = *f.store->card("note");
    changed.name = "Renamed";
    f.store->setCard(0, changed);
    QCOMPARE(sheet->nameField()->text(), QStringLiteral("Renamed"));
    QVERIFY(timer->pending());
}

void TstCardDetail::daysInThePersonsLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("made");
    QTest::addColumn<QString>("tagExample");
    QTest::newRow("de_DE") << "de_DE" << QStringLiteral("made 7. März 2025")
                           << QStringLiteral("Tag (e.g. ⏰ Due 3. Okt.)");
    QTest::newRow("en_US") << "en_US" << QStringLiteral("made Mar 7, 2025") << QStringLiteral("Tag (e.g. ⏰ Due Oct 3)");
}

// The day the card was made and the tag's example day are written as the person writes days.
void TstCardDetail::daysInThePersonsLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, made);
    QFETCH(QString, tagExample);
    // Kept as a named local so that it lasts for the whole test.
    const DefaultLocale here(locale);
    Fixture f({trip()});
    HandTimer* timer = nullptr;
    auto sheet = f.sheet("trip", &timer);
    QCOMPARE(sheet->madeText(), made);
    QCOMPARE(sheet->tagField()->placeholderText(), tagExample);
}

void TstCardDetail::goneCardShowsThePlaceholder()
{
    Fixture f({trip()});
    HandTimer* timer = nullptr;
    auto sheet = f.sheet("trip", &timer);
    // Removing every card while the sheet is open turns it into a placeholder with the default
    // coral colour and an empty name, without arming a commit.
    f.store->setCards({});
    QVERIFY(!timer->pending()); // turning into the placeholder is no edit
    QCOMPARE(sheet->card().color, QStringLiteral("#dd6a52"));
    QCOMPARE(sheet->nameField()->text(), QString());
    QTest::keyClicks(sheet->nameField(), "Ghost");
    // Edits typed on the placeholder never reach the store.
    QVERIFY(f.store->cards().isEmpty()); // edits are dropped
    sheet->show();
    sheet->closeWithCommit();
    QCOMPARE(CardsStore::readFile(f.path("cards.json"))->cards.size(), 0); // "Close" still writes the file
    sheet.release()->deleteLater();
}

void TstCardDetail::pagePath_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<bool>("loads");
    QTest::newRow("a page of the data folder") << "cards/trip.html" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("missing file") << "cards/other.html" << false;
    QTest::newRow("not a page") << "cards/trip.json" << false;
    QTest::newRow("climbs out of the folder") << "../outside.html" << false;
    QTest::newRow("absolute path") << "/etc/outside.html" << false;
    // A link inside the data folder that points out of it is refused as well.
    QTest::newRow("link pointing out") << "cards/escape.html" << false;
}

void TstCardDetail::pagePath()
{
    QFETCH(QString, relative);
    QTemporaryDir root;
    QDir(root.path()).mkpath("data/cards");
    writeFile(root.filePath("data/cards/trip.html"), "<p>trip</p>");
    writeFile(root.filePath("data/cards/trip.json"), "{}");
    writeFile(root.filePath("outside.html"), "<p>outside</p>");
    QFile::link(root.filePath("outside.html"), root.filePath("data/cards/escape.html"));
    QString rel = relative;
    // The absolute row is swapped for the real outside file in the temporary root, so it is
    // refused for being outside the folder, not for being missing.
    if (rel.startsWith("/etc/"))
        rel = root.filePath("outside.html");
    const auto path = CardDetailSheet::pagePath(root.filePath("data"), rel);
    QFETCH(bool, loads);
    QCOMPARE(path.has_value(), loads);
}

void TstCardDetail::stepsAndLinks()
{
    Fixture f({trip()});
    HandTimer* timer = nullptr;
    auto sheet = f.sheet("trip", &timer);
    CardPlanPane* plan = sheet->plan();
    QVERIFY(!plan->emptyHint()->isHidden());
    QVERIFY(plan->doneHeader()->isHidden());

    // Blanks do not enable "Add"; a step is trimmed and gets a fresh upper-case id.
    plan->newItemField()->setText(" \t ");
    QVERIFY(!plan->addItemButton()->isEnabled());
    plan->newItemField()->setText("\n");
    QVERIFY(plan->addItemButton()->isEnabled());
    plan->addItem();
    QVERIFY(f.store->card("trip")->todo.isEmpty());
    plan->newItemField()->setText("  Book flights  ");
    // Return in the step field adds the step, as the button does.
    QTest::keyClick(plan->newItemField(), Qt::Key_Return);
    plan->newItemField()->setText("Pack");
    plan->addItem();
    auto card = *f.store->card("trip");
    QCOMPARE(card.todo.size(), 2);
    QCOMPARE(card.todo[0].text, QStringLiteral("Book flights"));
    // A fresh id is an upper-case UUID without braces.
    QVERIFY(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                .match(card.todo[0].id)
                .hasMatch());
    QCOMPARE(plan->newItemField()->text(), QString());
    QVERIFY(plan->emptyHint()->isHidden());

    // Checked steps stack newest first; unchecking puts one back at the end of the list, unchanged.
    const auto first = card.todo[0];
    const auto second = card.todo[1];
    // Ticking first and then second gives done as second, first.
    plan->check(first);
    plan->check(second);
    card = *f.store->card("trip");
    QCOMPARE(card.done, (QList<ProjectCard::PlanItem>{second, first}));
    QVERIFY(!plan->doneHeader()->isHidden());
    // Unticking puts the step back at the end of the open list.
    plan->uncheck(first);
    card = *f.store->card("trip");
    QCOMPARE(card.todo, (QList<ProjectCard::PlanItem>{first}));
    QCOMPARE(card.done, (QList<ProjectCard::PlanItem>{second}));
    plan->remove(second);
    QVERIFY(f.store->card("trip")->done.isEmpty());

    // A link without a title takes its address; twins go together.
    plan->newLinkUrlField()->setText("  example.com/trip \n");
    // Return in the title field adds nothing; Return in the address field adds the link with its
    // trimmed address as title.
    QTest::keyClick(plan->newLinkTitleField(), Qt::Key_Return); // Return in the title adds nothing
    QVERIFY(f.store->card("trip")->links.isEmpty());
    QTest::keyClick(plan->newLinkUrlField(), Qt::Key_Return);
    plan->newLinkUrlField()->setText("example.com/trip");
    plan->addLink();
    card = *f.store->card("trip");
    QCOMPARE(card.links.size(), 2);
    QCOMPARE(card.links[0], (ProjectCard::PlanLink{"example.com/trip", "example.com/trip"}));
    // Removing one of two equal links removes both.
    plan->removeLink(card.links[0]);
    QVERIFY(f.store->card("trip")->links.isEmpty());

    // A note shows only when there is one.
    QVERIFY(plan->noteSection()->isHidden());
    card = *f.store->card("trip");
    card.note = "Counts the flights only.";
    f.store->setCard(0, card);
    QVERIFY(!plan->noteSection()->isHidden());
}

void TstCardDetail::returnInAFieldPressesNoButton_data()
{
    QTest::addColumn<FieldOfSheet>("field");
    QTest::addColumn<int>("todo"); // open steps after Return
    // Only the step field adds a step, giving two open steps; every other field leaves one.
    QTest::newRow("the step field adds its step")
        << FieldOfSheet([](CardDetailSheet& s) { return s.plan()->newItemField(); }) << 2;
    QTest::newRow("a link's title") << FieldOfSheet([](CardDetailSheet& s) { return s.plan()->newLinkTitleField(); })
                                    << 1;
    QTest::newRow("a link's address") << FieldOfSheet([](CardDetailSheet& s) { return s.plan()->newLinkUrlField(); })
                                      << 1;
    QTest::newRow("the name") << FieldOfSheet([](CardDetailSheet& s) { return s.nameField(); }) << 1;
    QTest::newRow("the tag") << FieldOfSheet([](CardDetailSheet& s) { return s.tagField(); }) << 1;
}

// Return in a field does what the field does and nothing else: the "Undo" beside a finished step and the links are
// never the sheet's default button.
void TstCardDetail::returnInAFieldPressesNoButton()
{
    QFETCH(FieldOfSheet, field);
    QFETCH(int, todo);
    ProjectCard card = trip();
    card.todo = {{ProjectCard::newStepId(), "Book flights"}};
    card.done = {{ProjectCard::newStepId(), "Renew passport"}};
    card.links = {{"Hotel", "https://example.com/hotel"}};
    Fixture f({card});
    HandTimer* timer = nullptr;
    auto sheet = f.sheet("trip", &timer);
    sheet->show();
    QVERIFY(QTest::qWaitForWindowExposed(sheet.get()));
    // No push button is the default, so Return in a field cannot press one.
    for (QPushButton* button : sheet->findChildren<QPushButton*>())
        QVERIFY2(!button->isDefault(), qPrintable(button->text()));

    QLineEdit* typed = field(*sheet);
    typed->setFocus();
    QTest::keyClicks(typed, "Pack");
    QTest::keyClick(typed, Qt::Key_Return);
    QVERIFY(sheet->isVisible());
    // The ticked step is still in done afterwards, so the "Undo" beside it was not pressed.
    sheet->close();
    const ProjectCard after = *f.store->card("trip");
    QCOMPARE(after.todo.size(), todo);
    QCOMPARE(after.done.size(), 1);
    QCOMPARE(after.done[0].text, QStringLiteral("Renew passport"));
}

void TstCardDetail::rulesSheetCancelSaveAndGone()
{
    Fixture f({trip()});
    HandTimer* timer = nullptr;
    auto sheet = f.sheet("trip", &timer);
    sheet->show();
    CardRulesSheet* rules = openRulesAtMatchWords(*sheet);
    QVERIFY(rules);

    // Edits land in the store at once; "Cancel" goes back to the file.
    QLineEdit* match = rules->editor()->field(CardRules::F::Match);
    // The text is split at commas, trimmed and lower-cased, and lands in the store at once.
    match->setText("Delta, United");
    QCOMPARE(f.store->card("trip")->match, (QStringList{"delta", "united"}));
    // Cancel puts back the match words held in the file.
    rules->cancel();
    QCOMPARE(f.store->card("trip")->match, (QStringList{"delta"}));
    // The rules sheet goes away only once events run, hence the retrying check.
    QTRY_VERIFY(!sheet->rulesSheet());

    // "Save & redraw" writes the file.
    rules = openRulesAtMatchWords(*sheet);
    QVERIFY(rules);
    QCOMPARE(rules->errorLabel()->text(), QString());
    match = rules->editor()->field(CardRules::F::Match);
    match->setText("tap air");
    rules->saveAndRedraw();
    // "tap air" stays one match entry, because only commas split.
    QCOMPARE(CardsStore::readFile(f.path("cards.json"))->cards.first().match, QStringList{"tap air"});
    QTRY_VERIFY(!sheet->rulesSheet());

    // A card that went away shows the notice and a way out.
    f.store->setCards({});
    sheet->openRules();
    rules = sheet->rulesSheet();
    QVERIFY(rules->showsGone());
    QVERIFY(!rules->editor());
    const auto labels = rules->findChildren<QLabel*>();
    QVERIFY(std::any_of(labels.cbegin(), labels.cend(),
                        [](QLabel* l) { return l->text() == QStringLiteral("This card is gone."); }));
    const auto buttons = rules->findChildren<QPushButton*>();
    QCOMPARE(buttons.size(), 1);
    QCOMPARE(buttons.first()->text(), QStringLiteral("Close"));
    buttons.first()->click();
    QTRY_VERIFY(!sheet->rulesSheet());
}

// A step typed on one card while cards.json was broken waits in the store through the mend; another card's rules
// sheet, edited and cancelled, puts back only its own rules, and the next save writes the step.
void TstCardDetail::rulesSheetCancelKeepsAnotherCardsUnsavedStep()
{
    Fixture f({trip(), makeCard("car", "Car")});
    const QByteArray good = f.file();
    HandTimer* timer = nullptr;
    auto car = f.sheet("car", &timer);
    car->show();
    QVERIFY(QTest::qWaitForWindowExposed(car.get()));
    // The file is broken after the sheet is open, so the commit below fails and the store keeps an
    // error.
    writeFile(f.path("cards.json"), "{ broken");
    QLineEdit* step = car->plan()->newItemField();
    step->setFocus();
    QTest::keyClicks(step, "Service the brakes");
    QTest::keyClick(step, Qt::Key_Return);
    car->closeWithCommit();
    QVERIFY(!f.store->error().isEmpty());
    car.release()->deleteLater();
    // Runs the pending deletion so the car sheet is destroyed before the file is mended.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    writeFile(f.path("cards.json"), good);
    // Refreshing after the mend clears the error, and the unsaved step is still in the store.
    f.store->refresh();
    QVERIFY(f.store->error().isEmpty());
    const auto steps = [&] {
        QStringList texts;
        const auto card = f.store->card("car");
        for (const auto& item : card->todo)
            texts << item.text;
        return texts;
    };
    QCOMPARE(steps(), QStringList{"Service the brakes"});

    auto sheet = f.sheet("trip", &timer);
    sheet->show();
    CardRulesSheet* rules = openRulesAtMatchWords(*sheet);
    QVERIFY(rules);
    QLineEdit* match = rules->editor()->field(CardRules::F::Match);
    // Moves the cursor to the end without selecting, so the typed words are appended.
    match->end(false);
    QTest::keyClicks(match, ", united");
    QCOMPARE(f.store->card("trip")->match, (QStringList{"delta", "united"}));
    QPushButton* cancel = nullptr;
    for (QPushButton* b : rules->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Cancel"))
            cancel = b;
    QVERIFY(cancel);
    cancel->click();
    QTRY_VERIFY(!sheet->rulesSheet());
    // Cancel restores only this card's rules; the car's unsaved step stays.
    QCOMPARE(f.store->card("trip")->match, QStringList{"delta"});
    QCOMPARE(steps(), QStringList{"Service the brakes"});

    sheet->closeWithCommit();
    const auto saved = CardsStore::readFile(f.path("cards.json"));
    QVERIFY(saved && saved->cards.size() == 2);
    // The car is the second card in the file, and its step was written by this sheet's commit.
    QCOMPARE(saved->cards[1].todo.value(0).text, QStringLiteral("Service the brakes"));
    QCOMPARE(saved->cards[0].match, QStringList{"delta"});
}

// Typed as the rules sheet opens, the words are match words, after those there are: the emoji, the name and the
// words already there stay.
void TstCardDetail::rulesSheetTakesTypingInTheMatchWords()
{
    ProjectCard card = trip();
    card.emoji = QStringLiteral("✈️");
    card.match = {"delta"};
    Fixture f({card});
    HandTimer* timer = nullptr;
    auto sheet = f.sheet("trip", &timer);
    sheet->show();
    QVERIFY(QTest::qWaitForWindowActive(sheet.get()));
    sheet->openRules();
    CardRulesSheet* rules = sheet->rulesSheet();
    QVERIFY(rules && rules->editor());
    QVERIFY(QTest::qWaitForWindowExposed(rules));
    // The window manager makes the sheet the active window as it opens.
    QApplication::setActiveWindow(rules);
    QTRY_COMPARE(QApplication::activeWindow(), rules);
    // Typing goes to whatever widget has focus, so the check proves that focus starts in the match
    // words.
    QWidget* typedInto = QApplication::focusWidget();
    QVERIFY(typedInto);
    QTest::keyClicks(typedInto, QStringLiteral(", tap air"));
    QCOMPARE(rules->editor()->field(CardRules::F::Match)->text(), QStringLiteral("delta, tap air"));
    QCOMPARE(f.store->card("trip")->match, (QStringList{"delta", "tap air"}));
    // The emoji and the name are left as they were.
    QCOMPARE(f.store->card("trip")->emoji, QStringLiteral("✈️"));
    QCOMPARE(f.store->card("trip")->name, QStringLiteral("Trip"));
    rules->cancel();
    QTRY_VERIFY(!sheet->rulesSheet());
}

void TstCardDetail::deleteRemovesAndCloses()
{
    Fixture f({trip(), makeCard("other", "Other")});
    HandTimer* timer = nullptr;
    auto sheet = f.sheet("trip", &timer);
    sheet->show();
    QStringList asked;
    // A confirm that answers no leaves the card in place; the title asked quotes the card's name.
    sheet->setConfirm([&](const QString& title, const QString&) {
        asked << title;
        return false;
    });
    sheet->deleteCard();
    QCOMPARE(asked, QStringList{"Delete “Trip”?"});
    QVERIFY(f.store->card("trip"));
    sheet->setConfirm([](const QString&, const QString&) { return true; });
    // Once confirmed, the card is removed from the store, the sheet hides, and the file keeps only
    // the other card.
    sheet->deleteCard();
    QVERIFY(!f.store->card("trip"));
    QVERIFY(!sheet->isVisible());
    const auto saved = CardsStore::readFile(f.path("cards.json"));
    QCOMPARE(saved->cards.size(), 1);
    sheet.release();
}

// A full application, since the tests show widgets and send key events.
QTEST_MAIN(TstCardDetail)
#include "tst_carddetail.moc"
