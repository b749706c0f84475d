/*
 * Tests the text and sizing of a card note widget, mostly through its static helpers. These
 * helpers turn a card and its summary figures into strings: the money lines, the budget line and
 * bar fraction, the chip, the date window, the title, the footer, the spoken text and the last
 * activity. A few cases build the widget itself to check that heightForWidth grows with content
 * and that each summary line break adds one line spacing. The last case sets a locale and checks
 * the painted text for its currency and date forms.
 */
#include "board/CardPostIt.h"

#include "support/BoardFixture.h"

#include "DefaultLocale.h"
#include "PaintedText.h"

#include <QtTest>

#include <cmath>

namespace {

// Builds a summary with id "trip" and the given row count and money figures; all other fields keep
// their defaults.
CardSummary figures(qint64 rows, double out, double in, double net)
{
    CardSummary n;
    n.id = "trip";
    n.rows = rows;
    n.out = out;
    n.in = in;
    n.net = net;
    return n;
}

} // namespace

class TstPostIt : public QObject
{
    Q_OBJECT
private slots:
    // Fixing US English before the tests makes the "$" and "Jan 5" forms expected everywhere
    // except where a test sets its own locale.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void moneyLines_data();
    void moneyLines();
    void budget_data();
    void budget();
    void headerAndFooter();
    void lastActivity();
    void drawsWithoutClippingItsTitle();
    void summaryKeepsItsLineBreaks_data();
    void summaryKeepsItsLineBreaks();
    void paintsThePersonsMoneyAndDays_data();
    void paintsThePersonsMoneyAndDays();
};

void TstPostIt::moneyLines_data()
{
    QTest::addColumn<double>("out");
    QTest::addColumn<double>("in");
    QTest::addColumn<double>("net");
    QTest::addColumn<QString>("big");
    QTest::addColumn<QString>("small");
    QTest::addColumn<QString>("netLine");
    // With only money in, the big line is that amount with a plus sign, and there is no small line
    // and no net line.
    QTest::newRow("only money in") << 0.0 << 250.0 << 250.0 << "+$250"
                                   << ""
                                   << "";
    QTest::newRow("only money out") << 120.0 << 0.0 << -120.0 << "−$120"
                                    << ""
                                    << "";
    // With both, the big line is the money out with the U+2212 minus sign, the small line is the
    // money in, and the net line appears.
    QTest::newRow("both, net below zero") << 120.0 << 50.0 << -70.0 << "−$120"
                                          << "+$50"
                                          << "net −$70";
    // A net of exactly zero is written with a plus sign.
    QTest::newRow("both, net zero gets +") << 50.0 << 50.0 << 0.0 << "−$50"
                                           << "+$50"
                                           << "net +$0";
    // With no money at all the big line is "$0" with no sign.
    QTest::newRow("nothing at all") << 0.0 << 0.0 << 0.0 << "$0"
                                    << ""
                                    << "";
    // A NaN money out shows an em dash instead of an amount.
    QTest::newRow("not a number shows a dash") << std::nan("") << 0.0 << 0.0 << "—"
                                               << ""
                                               << "";
}

void TstPostIt::moneyLines()
{
    QFETCH(double, out);
    QFETCH(double, in);
    QFETCH(double, net);
    QFETCH(QString, big);
    QFETCH(QString, small);
    QFETCH(QString, netLine);
    const CardSummary n = figures(3, out, in, net);
    // moneyRow returns the big line as first and the small line as second.
    const auto row = CardPostIt::moneyRow(n);
    QCOMPARE(row.first, big);
    QCOMPARE(row.second, small);
    QCOMPARE(CardPostIt::netLine(n), netLine);
}

void TstPostIt::budget_data()
{
    QTest::addColumn<double>("budget");
    QTest::addColumn<double>("out");
    QTest::addColumn<QString>("line");
    QTest::addColumn<double>("fraction");
    // 420 / 500 gives 84%, and the fraction is the same ratio, 0.84.
    QTest::newRow("under budget") << 500.0 << 420.0 << "84% of $500 budget" << 0.84;
    // 650 / 500 prints 130%, but the bar fraction is capped at 1.
    QTest::newRow("over budget: full bar") << 500.0 << 650.0 << "130% of $500 budget" << 1.0;
    // 5 / 1000 is 0.5%, which prints as 1%, while the fraction stays at the exact 0.005.
    QTest::newRow("half a percent rounds away from zero") << 1000.0 << 5.0 << "1% of $1,000 budget" << 0.005;
    // A budget of zero gives no line and a fraction of zero, whatever the money out.
    QTest::newRow("no budget, no line") << 0.0 << 650.0 << "" << 0.0;
    // A NaN money out prints a dash in place of the percent and gives a fraction of zero.
    QTest::newRow("money out not a number") << 500.0 << std::nan("") << "—% of $500 budget" << 0.0;
}

void TstPostIt::budget()
{
    QFETCH(double, budget);
    QFETCH(double, out);
    QFETCH(QString, line);
    QFETCH(double, fraction);
    ProjectCard card = makeCard("trip", "Trip", {"delta"});
    card.budget = budget;
    const CardSummary n = figures(2, out, 0, -out);
    QCOMPARE(CardPostIt::budgetLine(card, n), line);
    // The fraction is compared within 1e-9 because it is a floating-point ratio.
    QVERIFY(std::abs(CardPostIt::budgetFraction(card, n) - fraction) < 1e-9);
}

void TstPostIt::headerAndFooter()
{
    // Without the third makeCard argument the chip says "note"; with {"delta"} it says "card".
    ProjectCard note = makeCard("n", "Note");
    note.since = "2025-01-05";
    QCOMPARE(CardPostIt::chipText(note), QStringLiteral("note"));
    QCOMPARE(CardPostIt::dateWindow(note), QString()); // a note has no window even with since set

    ProjectCard card = makeCard("c", "Card", {"delta"});
    card.since = "2025-01-05";
    QCOMPARE(CardPostIt::chipText(card), QStringLiteral("card"));
    QCOMPARE(CardPostIt::dateWindow(card), QStringLiteral("Jan 5 → now"));
    card.since.clear();
    card.until = "2025-02-01";
    QCOMPARE(CardPostIt::dateWindow(card), QStringLiteral("… → Feb 1"));
    // A tag replaces the default chip text.
    card.tag = "⏰ Due Oct 3";
    QCOMPARE(CardPostIt::chipText(card), QStringLiteral("⏰ Due Oct 3"));
    // The emoji goes before the name, separated by a space.
    card.emoji = "✈️";
    QCOMPARE(CardPostIt::title(card), QStringLiteral("✈️ Card"));

    CardSummary one = figures(1, 5, 0, -5);
    // One row uses the singular "row".
    QCOMPARE(CardPostIt::footerText(card, one), QStringLiteral("1 row"));
    CardSummary five = figures(5, 5, 0, -5);
    five.hand = 2;
    QCOMPARE(CardPostIt::footerText(card, five), QStringLiteral("5 rows · 2 by hand"));
    card.done = {{"1", "a"}};
    card.todo = {{"2", "b"}, {"3", "c"}, {"4", "d"}};
    // The footer parts are joined by " · " in this order: rows, rows entered by hand, done items,
    // items left.
    QCOMPARE(CardPostIt::footerText(card, five), QStringLiteral("5 rows · 2 by hand · 1 done · 3 left"));
    // Zero rows hide every figure and the separator.
    QCOMPARE(CardPostIt::footerText(card, figures(0, 0, 0, 0)), QStringLiteral("1 done · 3 left"));
    // With zero rows the money phrase is empty, so the expected spoken text keeps two spaces after
    // the name.
    QCOMPARE(CardPostIt::accessibleText(card, figures(0, 0, 0, 0)), QStringLiteral("Card.  1 done, 3 left."));
    QCOMPARE(CardPostIt::accessibleText(card, five), QStringLiteral("Card. $5 out. 1 done, 3 left."));
}

void TstPostIt::lastActivity()
{
    // Every relative time below is measured from this fixed moment and not from the clock.
    const QDateTime now(QDate(2026, 3, 7), QTime(10, 0), Qt::UTC);
    ProjectCard card = makeCard("c", "Card", {}, "2026-03-07T09:55:00Z");
    QCOMPARE(CardPostIt::lastActivity(card, std::nullopt, now), QStringLiteral("5 min. ago"));
    // Fractional seconds in the timestamp still parse, and three days earlier reads as "3 days
    // ago".
    card.updated = "2026-03-04T09:00:00.250Z";
    QCOMPARE(CardPostIt::lastActivity(card, std::nullopt, now), QStringLiteral("3 days ago"));
    // A timestamp that does not parse gives an empty string.
    card.updated = "yesterday";
    QCOMPARE(CardPostIt::lastActivity(card, std::nullopt, now), QString());
    CardSummary n = figures(2, 5, 0, -5);
    n.last_row = CardSummary::Row{"2026-02-11", "Airline", -5};
    // When the summary has rows, the date of its last row is used instead of the card's update
    // time.
    QCOMPARE(CardPostIt::lastActivity(card, n, now), QStringLiteral("last Feb 11"));
    // A summary of zero rows counts as none: the time comes from the card.
    card.updated = "2026-03-07T09:59:30Z";
    n.rows = 0;
    // Thirty seconds before now reads as "just now".
    QCOMPARE(CardPostIt::lastActivity(card, n, now), QStringLiteral("just now"));
}

void TstPostIt::drawsWithoutClippingItsTitle()
{
    ProjectCard card = makeCard("c", "A rather long card name that needs two lines at least", {"delta"});
    // Eighty repeats of a word make a summary far longer than one line.
    card.summary = QString("word ").repeated(80);
    card.budget = 500;
    CardSummary n = figures(4, 420, 30, -390);
    n.top_payees = {{"A very long payee name that will not fit on one line of the note", 300}};
    CardPostIt note(card, n, true);
    for (int width : {230, 330}) {
        // heightForWidth takes the full width including the margin on both sides, and the content
        // height must be at least 190.
        const int height = note.heightForWidth(width + 2 * CardPostIt::margin);
        QVERIFY(height - 2 * CardPostIt::margin >= 190);
        note.resize(width + 2 * CardPostIt::margin, height);
        // Grabbing paints the note at that size; the check only needs a non-null image.
        const QImage picture = note.grab().toImage();
        QVERIFY(!picture.isNull());
    }
    // Longer content makes a taller note rather than a clipped one.
    ProjectCard shortCard = makeCard("s", "Short", {"delta"});
    CardPostIt small(shortCard, n, false);
    // The short card has the same figures but a short name, no summary and no budget, so it needs
    // less height at the same width.
    QVERIFY(note.heightForWidth(300) > small.heightForWidth(300));
}

void TstPostIt::summaryKeepsItsLineBreaks_data()
{
    QTest::addColumn<QString>("summary");
    QTest::addColumn<int>("lines");
    QTest::newRow("one line") << "Cloud bills second line" << 1;
    QTest::newRow("a line feed") << "Cloud bills\nsecond line" << 2;
    QTest::newRow("a carriage return and line feed") << "Cloud bills\r\nsecond line" << 2;
    // The empty line counts as one of the two shown lines, so the third line is cut.
    QTest::newRow("an empty line between, shown as the second of two") << "Cloud bills\n\nthird line" << 2;
    // Only two summary lines are shown, so a third line adds no height.
    QTest::newRow("more lines than the note shows") << "one\ntwo\nthree" << 2;
}

// A line break typed into the summary starts a new line on the note, up to the lines it has room for.
void TstPostIt::summaryKeepsItsLineBreaks()
{
    QFETCH(QString, summary);
    QFETCH(int, lines);
    // With figures the note is taller than its least height, so each summary line adds to it; it shows two of them.
    ProjectCard card = makeCard("c", "Cloud", {"aws"});
    CardSummary n = figures(4, 420, 30, -390);
    n.top_payees = {{"Amazon Web Services", 300}};
    const int width = 330 + 2 * CardPostIt::margin;
    card.summary = QStringLiteral("x");
    // The baseline uses the same card and figures with the summary "x", so any difference in
    // height comes from the summary lines alone.
    const int oneLine = CardPostIt(card, n, false).heightForWidth(width);
    card.summary = summary;
    CardPostIt note(card, n, false);
    const int height = note.heightForWidth(width);
    // With PURSLET_SHOT_DIR set, keeps a picture of the note to look at.
    if (const QString dir = qEnvironmentVariable("PURSLET_SHOT_DIR"); !dir.isEmpty()) {
        note.resize(width, height);
        // The file name carries the data tag, so each row keeps its own picture.
        note.grab().save(dir + QStringLiteral("/postit-") + QString::fromLatin1(QTest::currentDataTag()) + ".png");
    }
    QFont font;
    font.setPixelSize(13);
    // The expected step per extra line is the line spacing of a 13-pixel default font, the size
    // this test assumes the summary uses.
    const qreal spacing = QFontMetricsF(font).lineSpacing();
    // Each extra line should add one spacing, within one pixel to allow for rounding.
    QVERIFY2(qAbs(height - oneLine - (lines - 1) * spacing) <= 1,
             qPrintable(QStringLiteral("%1 more than one line, %2 a line").arg(height - oneLine).arg(spacing)));
}

void TstPostIt::paintsThePersonsMoneyAndDays_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("texts");
    // Amounts round to whole units: 310.4 shows 310 and 621.5 shows 622. 310.4 / 1500 is about
    // 20.7%, which shows as 21%.
    QTest::newRow("de_DE") << "de_DE"
                           << QStringList{u"\u2212310\u00A0€"_qs, u"21% of 1.500\u00A0€ budget"_qs,
                                          u"biggest: REWE Markt GmbH 622\u00A0€"_qs, u"1. Sept. \u2192 now"_qs,
                                          u"last 30. Nov."_qs};
    QTest::newRow("en_US") << "en_US"
                           << QStringList{u"\u2212$310"_qs, u"21% of $1,500 budget"_qs,
                                          u"biggest: REWE Markt GmbH $622"_qs, u"Sep 1 \u2192 now"_qs,
                                          u"last Nov 30"_qs};
}

// The note as it is painted, in the person's currency and days: in Germany no dollar sign and no US order.
void TstPostIt::paintsThePersonsMoneyAndDays()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, texts);
    // here is built from the row's locale name and lives until the test ends, while the note is
    // made and painted.
    const DefaultLocale here(locale);
    ProjectCard card = makeCard("italy", "Italien", {"rewe"});
    card.since = "2026-09-01";
    card.budget = 1500;
    CardSummary n = figures(12, 310.4, 0, -310.4);
    n.top_payees = {{"REWE Markt GmbH", 621.5}};
    // The date of the last row supplies the "last" text.
    n.last_row = CardSummary::Row{"2026-11-30", "REWE Markt GmbH", -20};
    CardPostIt note(card, n, false);
    // The note is sized to its own height for that width, so nothing is cut off before its texts
    // are searched.
    note.resize(330 + 2 * CardPostIt::margin, note.heightForWidth(330 + 2 * CardPostIt::margin));
    // The test passes only when lacking returns an empty string; a non-empty one is printed as the
    // failure message.
    const QString lacking = PaintedText::lacking(&note, texts, locale == u"de_DE"_qs);
    QVERIFY2(lacking.isEmpty(), qPrintable(lacking));
}

QTEST_MAIN(TstPostIt)
#include "tst_postit.moc"
