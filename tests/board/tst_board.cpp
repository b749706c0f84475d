/*
 * Tests the board's pure rules and its live view. The pure rules are which cards each filter keeps
 * and in what order, and how many grid columns a width holds at what width each. Board writes
 * cards.json and cards-summary.json into a temporary folder with an empty tool folder, then builds
 * an engine and a CardsStore over it, which each live test hands to a BoardView. The live tests
 * cover note layout, empty titles, reloading while a card is open, new notes, notices that close
 * the sheet, the dismissable error banner and blurred figures. initTestCase fixes the locale so
 * money compares as dollars.
 */
#include "app/Banners.h"
#include "board/BoardView.h"
#include "board/CardDetailSheet.h"
#include "board/CardPostIt.h"
#include "engine/Engine.h"
#include "model/CardsStore.h"
#include "platform/Notifications.h"

#include "support/BoardFixture.h"

#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using Cards = QList<ProjectCard>;
// Needed so a card list can be a QTest data column.
Q_DECLARE_METATYPE(Cards)

namespace {

// Ids in list order, which is what the order tests compare.
QStringList idsOf(const QList<ProjectCard>& cards)
{
    QStringList ids;
    for (const auto& c : cards)
        ids << c.id;
    return ids;
}

// Goes through the same file form Board writes. An element that fails to parse gives an empty
// list, not a test failure.
QList<CardSummary> summaries(const QJsonArray& elements)
{
    return CardSummary::fromJson(summariesFile(elements)).value_or(QList<CardSummary>());
}

// A data folder with an engine on it, as the main window has.
struct Board
{
    // Declared first so it is destroyed last, after the store and engine built over its folder.
    QTemporaryDir root;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<CardsStore> store;

    Board(const QList<ProjectCard>& cards, const QJsonArray& numbers)
    {
        QDir(root.path()).mkpath("home");
        // tav/bin is left empty, so the engine has no tools to run.
        QDir(root.path()).mkpath("tav/bin");
        QDir(root.path()).mkpath("data");
        // Both files exist before the engine and store are built.
        writeFile(data("cards.json"), cardsFile(cards));
        writeFile(data("cards-summary.json"), summariesFile(numbers));
        engine = std::make_unique<Engine>(root.filePath("home"), root.filePath("data"), root.filePath("tav"));
        store = std::make_unique<CardsStore>(root.filePath("data"));
    }
    QString data(const QString& name) const { return root.filePath("data/" + name); }
};

} // namespace

class TstBoard : public QObject
{
    Q_OBJECT
private slots:
    // A fixed en_US locale, so figures in accessible text read like "$120".
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void filterAndOrder_data();
    void filterAndOrder();
    void gridColumns_data();
    void gridColumns();
    void notesFillTheColumns();
    void emptyStates();
    void refreshLeavesCardsAloneWhileOpen();
    void newNoteColourIdAndOpen();
    void openNoticeClosesTheSheet();
    void dismissedBannerStaysAwayUntilTheErrorChanges();
    void hiddenNumbersReachTheNotes();
};

void TstBoard::filterAndOrder_data()
{
    QTest::addColumn<Cards>("cards");
    QTest::addColumn<QJsonArray>("numbers");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("ids");

    // plain-with-rows has rows but no rules, rules-no-rows has rules but no rows, and plain has
    // neither. None has a date, so "all" falls back to names: Bare, Plain, Rules.
    const Cards mixed{makeCard("plain-with-rows", "Plain"), makeCard("rules-no-rows", "Rules", {"delta"}),
                      makeCard("plain", "Bare")};
    const QJsonArray mixedNumbers{summaryJson("plain-with-rows", 3, 10, 0, ""),
                                  summaryJson("rules-no-rows", 0, 0, 0, "")};
    QTest::newRow("everything keeps all")
        << mixed << mixedNumbers << "all" << QStringList{"plain", "plain-with-rows", "rules-no-rows"};
    QTest::newRow("numbers: rules or rows")
        << mixed << mixedNumbers << "numbers" << QStringList{"plain-with-rows", "rules-no-rows"};
    QTest::newRow("notes: no rules, rows or not")
        << mixed << mixedNumbers << "notes" << QStringList{"plain", "plain-with-rows"};

    // Edited 2025-03-07 with a last row of 2025-04-01 outranks an edit of 2025-03-20 without a summary.
    QTest::newRow("later of edit day and last row first")
        << Cards{makeCard("b", "B", {}, "2025-03-20T08:00:00Z"), makeCard("a", "A", {}, "2025-03-07T10:00:00Z")}
        << QJsonArray{summaryJson("a", 2, 5, 0, "2025-04-01")} << "all" << QStringList{"a", "b"};
    // Both edits fall on one day, so the keys tie. Names then compare case-sensitively: "Zoo"
    // comes before "apple".
    QTest::newRow("equal keys by name, case-sensitive") << Cards{makeCard("apple", "apple", {}, "2025-03-07T10:00:00Z"),
                                                                 makeCard("zoo", "Zoo", {}, "2025-03-07T11:00:00Z")}
                                                        << QJsonArray{} << "all" << QStringList{"zoo", "apple"};
    // One day and one name: store order is kept although the hours differ.
    QTest::newRow("equal keys and names keep store order")
        << Cards{makeCard("one", "Same", {}, "2025-03-07T10:00:00Z"),
                 makeCard("two", "Same", {}, "2025-03-07T09:00:00Z"),
                 makeCard("three", "Same", {}, "2025-03-07T08:00:00Z")}
        << QJsonArray{} << "all" << QStringList{"one", "two", "three"};
    // An undated card sorts after a dated one even when its name comes first.
    QTest::newRow("no date sorts last") << Cards{makeCard("undated", "A"),
                                                 makeCard("dated", "Z", {}, "2020-01-01T00:00:00Z")}
                                        << QJsonArray{} << "all" << QStringList{"dated", "undated"};
    QTest::newRow("two summaries with one id do not fail")
        << Cards{makeCard("dup", "Dup")}
        << QJsonArray{summaryJson("dup", 1, 1, 0, "2025-01-01"), summaryJson("dup", 0, 0, 0, "2026-01-01")} << "numbers"
        << QStringList{"dup"};
}

void TstBoard::filterAndOrder()
{
    QFETCH(Cards, cards);
    QFETCH(QJsonArray, numbers);
    QFETCH(QString, filter);
    QFETCH(QStringList, ids);
    QCOMPARE(idsOf(BoardView::visible(cards, summaries(numbers), filter)), ids);
}

// The rows fit width = 56 + n columns + 22 per gap. At 1400, 1344 less four gaps is 1256, and 1256
// / 5 gives 251. At 537 one column is capped at 330, 300 leaves 244, and 100 is raised to 160.
void TstBoard::gridColumns_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("each");
    QTest::newRow("narrow: one column") << 300 << 1 << 244;
    QTest::newRow("two at their least") << 2 * 230 + 22 + 56 << 2 << 230;
    QTest::newRow("one short of two") << 2 * 230 + 22 + 55 << 1 << 330;
    QTest::newRow("wide window: five columns") << 1400 << 5 << 251;
    QTest::newRow("tiny width still draws") << 100 << 1 << 160;
}

void TstBoard::gridColumns()
{
    QFETCH(int, width);
    // gridColumns() gives the column count and each column's width.
    const auto [count, each] = BoardView::gridColumns(width);
    QTEST(count, "count");
    QTEST(each, "each");
}

void TstBoard::notesFillTheColumns()
{
    // 1100 leaves 1044 after padding. Five columns of 230 with gaps need 1238, but four need 986,
    // so four columns fit.
    Board board({makeCard("a", "A"), makeCard("b", "B"), makeCard("c", "C"), makeCard("d", "D")}, {});
    BoardView view(*board.store, *board.engine, false);
    view.resize(1100, 700);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Notes appear after layout runs, hence QTRY.
    QTRY_COMPARE(view.notes().size(), 4);
    QSet<int> lefts;
    for (CardPostIt* note : view.notes()) {
        lefts << note->x();
        // Each note's margin is outside the 230 by 190 it must keep.
        QVERIFY(note->width() - 2 * CardPostIt::margin >= 230);
        QVERIFY(note->height() - 2 * CardPostIt::margin >= 190);
    }
    QCOMPARE(lefts.size(), 4); // 1100 wide holds four columns of 230 to 330
}

void TstBoard::emptyStates()
{
    Board board({makeCard("ruled", "Ruled", {"delta"})}, {});
    BoardView view(*board.store, *board.engine, false);
    view.show();
    // A card with rules is hidden by "notes", so the title reads as a filter with no match. Once
    // the board has no cards at all, the title changes.
    view.setFilter("notes");
    QCOMPARE(view.emptyTitle(), QStringLiteral("Nothing here."));
    board.store->remove("ruled");
    view.setFilter("all");
    QCOMPARE(view.emptyTitle(), QStringLiteral("Nothing on the board yet."));

    // The hint wraps at its own 460 points, in two lines, not at the narrow width a centred label is given; and it
    // is as tall as those lines, at any width of the window (the widest here is a 1440-point screen's).
    QLabel* hint = nullptr;
    // The label is matched by the start of its text. The last match wins.
    for (QLabel* label : view.findChildren<QLabel*>())
        if (label->text().startsWith("Press + → New card…"))
            hint = label;
    QVERIFY(hint);
    for (const int width : {900, 1100, 1440}) {
        view.resize(width, 700);
        QVERIFY(hint->isVisible());
        // Resizes settle through the event loop, hence QTRY.
        QTRY_COMPARE(hint->width(), 460);
        const int lines = hint->heightForWidth(460);
        QVERIFY2(
            hint->height() >= lines,
            qPrintable(QStringLiteral("%1 wide: %2 of %3 points shown").arg(width).arg(hint->height()).arg(lines)));
        // At most two lines, with 4 points of slack.
        QVERIFY(hint->height() <= 2 * hint->fontMetrics().lineSpacing() + 4);
    }
}

void TstBoard::refreshLeavesCardsAloneWhileOpen()
{
    Board board({makeCard("trip", "Trip", {"delta"})}, {});
    BoardView view(*board.store, *board.engine, false);
    view.show();
    view.setOpen(QStringLiteral("trip"));
    // The card must be open before the other writer changes the files.
    QVERIFY(view.sheet());

    // Another writer changes both files while the card is open.
    writeFile(board.data("cards.json"), cardsFile({makeCard("trip", "Renamed", {"delta"})}));
    writeFile(board.data("cards-summary.json"), summariesFile({summaryJson("trip", 4, 80, 0, "2026-03-01")}));
    // While a card is open, CardsRendered reloads the figures, which go from none to one, but
    // leaves the cards as they were, so the name stays Trip.
    NotificationHub::instance().post(Notice::CardsRendered);
    QCOMPARE(board.store->cards().first().name, QStringLiteral("Trip"));
    QCOMPARE(board.store->summaries().size(), 1);

    // A summaries file that breaks the form empties the figures, quietly.
    QJsonObject broken = summaryJson("trip", 4, 80, 0, "2026-03-01");
    broken.remove("rows");
    writeFile(board.data("cards-summary.json"), summariesFile({broken}));
    NotificationHub::instance().post(Notice::Rendered);
    QVERIFY(board.store->summaries().isEmpty());
    QVERIFY(board.store->error().isEmpty());

    // Only once the card is closed does a refresh pick up the renamed card.
    view.setOpen(std::nullopt);
    view.refresh();
    QCOMPARE(board.store->cards().first().name, QStringLiteral("Renamed"));
}

void TstBoard::newNoteColourIdAndOpen()
{
    Board board({}, {});
    BoardView view(*board.store, *board.engine, false);
    view.show();
    // The first new note is named Untitled, gets the id "untitled" and a fixed colour, opens at
    // once and is already saved to cards.json.
    view.newNote();
    QCOMPARE(board.store->cards().size(), 1);
    QCOMPARE(board.store->cards().first().color, QStringLiteral("#d6a24e"));
    QCOMPARE(board.store->cards().first().name, QStringLiteral("Untitled"));
    QCOMPARE(view.open(), std::optional<QString>("untitled"));
    QVERIFY(readFile(board.data("cards.json")).contains("untitled"));

    view.setOpen(std::nullopt);
    // A second note takes the next free id, "untitled-2", and palette entry 3.
    view.newNote();
    QCOMPARE(view.open(), std::optional<QString>("untitled-2"));
    QCOMPARE(board.store->cards().last().color, ProjectCard::palette()[3]);
    view.setOpen(std::nullopt);
}

void TstBoard::openNoticeClosesTheSheet()
{
    Board board({makeCard("trip", "Trip")}, {});
    BoardView view(*board.store, *board.engine, false);
    view.show();
    // Clicking the only note opens its sheet.
    view.notes().value(0)->click();
    QCOMPARE(view.open(), std::optional<QString>("trip"));
    QPointer<CardDetailSheet> sheet = view.sheet();
    QVERIFY(sheet && sheet->isVisible());
    // An Open notice for another tab closes the card at once. The sheet object goes away only
    // later, so the pointer is polled.
    NotificationHub::instance().post(Notice::Open, {{"tab", "ledger"}});
    QVERIFY(!view.open());
    QTRY_VERIFY(!sheet);
}

void TstBoard::dismissedBannerStaysAwayUntilTheErrorChanges()
{
    Board board({makeCard("trip", "Trip")}, {});
    BoardView view(*board.store, *board.engine, false);
    view.show();
    auto* banner = view.findChild<ErrorBanner*>();
    QVERIFY(banner);
    QVERIFY(!banner->isVisible());

    // The banner shows for an error. Once dismissed, it stays hidden while the same text is set
    // again, and it returns only for a different text.
    board.store->setError("could not save cards.json: disk full");
    QVERIFY(banner->isVisible());
    banner->dismissButton()->click();
    QVERIFY(!banner->isVisible());
    board.store->setError("could not save cards.json: disk full");
    QVERIFY(!banner->isVisible());
    board.store->setError("cards.json could not be read: bad JSON");
    QVERIFY(banner->isVisible());
    QCOMPARE(banner->text(), QStringLiteral("cards.json could not be read: bad JSON"));
}

void TstBoard::hiddenNumbersReachTheNotes()
{
    Board board({makeCard("trip", "Trip", {"delta"})}, {summaryJson("trip", 3, 120, 0, "2026-03-01")});
    // The last argument starts the view with figures hidden.
    BoardView view(*board.store, *board.engine, true);
    view.show();
    QTRY_COMPARE(view.notes().size(), 1);
    QVERIFY(view.notes().first()->hide());
    // The accessible text still names the money out while the figures are blurred.
    QCOMPARE(view.notes().first()->accessibleName(), QStringLiteral("Trip. $120 out. 0 done, 0 left."));
    view.setHide(false);
    QVERIFY(!view.notes().first()->hide());
}

// Runs every slot above with an application object for the widgets.
QTEST_MAIN(TstBoard)
#include "tst_board.moc"
