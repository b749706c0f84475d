/*
 * Tests a layout that places children left to right with a fixed gap, starting a new row when the
 * next child would pass the width, and a widget of selectable chips. Data-driven rows compare
 * measure, heightForWidth and placements against worked rectangles, then check that setGeometry
 * moves the widgets to those rectangles. Other cases cover the width used when none is given,
 * hidden children, chip selection and taps, and wrapping inside a shown window.
 */
#include "board/FlowChips.h"
#include "board/FlowLayout.h"

#include <QSignalSpy>
#include <QtTest>

using Sizes = QList<QSize>;
using Rects = QList<QRect>;
// Registering the list types lets QTest store them in data columns and lets QFETCH read them back.
Q_DECLARE_METATYPE(Sizes)
Q_DECLARE_METATYPE(Rects)

class TstFlowLayout : public QObject
{
    Q_OBJECT
private slots:
    void placement_data();
    void placement();
    void measureWithoutWidth();
    void hiddenChildTakesNoPlace();
    void chipsSelectionAndTaps();
    void chipsWrapInsideAHost();
};

void TstFlowLayout::placement_data()
{
    QTest::addColumn<Sizes>("children");
    QTest::addColumn<int>("width");
    QTest::addColumn<Rects>("places");
    QTest::addColumn<QSize>("needed");

    // With the gap of 6 given to the layout, three 100-wide children span 100 + 6 + 100 + 6 + 100
    // = 312.
    const Sizes three{{100, 20}, {100, 20}, {100, 20}};
    // With no children the reported width is the given one and the height is zero.
    QTest::newRow("nothing: width by zero") << Sizes{} << 300 << Rects{} << QSize(300, 0);
    QTest::newRow("three of 100 fit exactly in 312")
        << three << 312 << Rects{{0, 0, 100, 20}, {106, 0, 100, 20}, {212, 0, 100, 20}} << QSize(312, 20);
    // At 311 the third child would end at 312, so it starts a new row at y 20 + 6 = 26, which
    // makes the height 46.
    QTest::newRow("one point less wraps the third")
        << three << 311 << Rects{{0, 0, 100, 20}, {106, 0, 100, 20}, {0, 26, 100, 20}} << QSize(311, 46);
    // The 400-wide child would end at 456, so it wraps to y 16 and fills its row alone at x 0, and
    // the last child wraps again to y 32. The needed width stays 300, not 400.
    QTest::newRow("wider than the row sits alone, next wraps")
        << Sizes{{50, 10}, {400, 10}, {50, 10}} << 300 << Rects{{0, 0, 50, 10}, {0, 16, 400, 10}, {0, 32, 50, 10}}
        << QSize(300, 42);
    QTest::newRow("first child too wide stays at x 0")
        << Sizes{{400, 10}, {50, 10}} << 300 << Rects{{0, 0, 400, 10}, {0, 16, 50, 10}} << QSize(300, 26);
    // The first row is as tall as its tallest child, 30, so the second row starts at 36 and the
    // total height is 36 + 12 = 48.
    QTest::newRow("rows top-aligned, next row below the tallest")
        << Sizes{{100, 10}, {100, 30}, {100, 12}} << 220 << Rects{{0, 0, 100, 10}, {106, 0, 100, 30}, {0, 36, 100, 12}}
        << QSize(220, 48);
}

void TstFlowLayout::placement()
{
    QFETCH(Sizes, children);
    QFETCH(int, width);
    QFETCH(Rects, places);
    QFETCH(QSize, needed);

    QWidget host;
    // The first argument is the gap between children and between rows, which is 6 in every
    // expected rectangle here.
    auto* flow = new FlowLayout(6, &host);
    for (const QSize& size : children) {
        auto* child = new QWidget(&host);
        child->setFixedSize(size);
        flow->addWidget(child);
    }
    QCOMPARE(flow->measure(width), needed);
    QCOMPARE(flow->heightForWidth(width), needed.height());
    // placements returns rectangles for a given area without moving any widget; the 500-pixel
    // height leaves row breaks to the width alone.
    QCOMPARE(flow->placements(QRect(0, 0, width, 500)), places);

    // Placing moves the children there, offset by the granted rectangle.
    flow->setGeometry(QRect(10, 20, width, 500));
    // itemAt follows the order of addWidget, so item i is the child made from children[i].
    for (int i = 0; i < children.size(); ++i)
        QCOMPARE(flow->itemAt(i)->widget()->geometry(), places.at(i).translated(10, 20));
}

void TstFlowLayout::measureWithoutWidth()
{
    QWidget host;
    auto* flow = new FlowLayout(6, &host);
    // With no width given, measure assumes 600, and with no children the height is zero.
    QCOMPARE(flow->measure(std::nullopt), QSize(600, 0));
    for (int i = 0; i < 7; ++i) {
        auto* child = new QWidget(&host);
        child->setFixedSize(100, 20);
        flow->addWidget(child);
    }
    // Five fit in 600 (5 × 100 + 4 × 6 = 524; a sixth would end at 630).
    QCOMPARE(flow->measure(std::nullopt), QSize(600, 46));
    // sizeHint reports the same size as measuring without a width.
    QCOMPARE(flow->sizeHint(), QSize(600, 46));
}

void TstFlowLayout::hiddenChildTakesNoPlace()
{
    QWidget host;
    auto* flow = new FlowLayout(6, &host);
    QList<QWidget*> children;
    for (int i = 0; i < 3; ++i) {
        auto* child = new QWidget(&host);
        child->setFixedSize(100, 20);
        flow->addWidget(child);
        children << child;
    }
    // The second child is hidden both before and after the host is shown, so it stays hidden when
    // the host appears.
    children[1]->hide();
    host.show();
    children[1]->hide();
    // The third child moves into the second slot at x 106. The extra parentheses keep the commas
    // of the braced list inside one macro argument.
    QCOMPARE(flow->placements(QRect(0, 0, 220, 100)), (Rects{{0, 0, 100, 20}, {106, 0, 100, 20}}));
}

void TstFlowLayout::chipsSelectionAndTaps()
{
    QStringList taps;
    // Each item is a label and an amount; the labels repeat so the test can check case and
    // duplicates.
    const QList<FlowChips::Item> items{{"Uber", "$120"}, {"uber", "$8"}, {"Lyft", "$40"}, {"Lyft", "$2"}};
    // Selecting "uber" marks both "Uber" and "uber" below, so the match ignores case. The callback
    // receives the label of the tapped chip.
    FlowChips chips(items, {QStringLiteral("uber")}, [&](const QString& label) { taps << label; });
    QSignalSpy tapped(&chips, &FlowChips::tapped);

    QCOMPARE(chips.chips().size(), 4); // the same label twice is two chips
    QList<bool> selected;
    for (FlowChip* chip : chips.chips())
        selected << chip->selected();
    QCOMPARE(selected, (QList<bool>{true, true, false, false}));

    // Clicking the fourth chip reports "Lyft", its label and not its amount. The callback and the
    // tapped signal each fire once per click.
    chips.chips()[0]->click();
    chips.chips()[3]->click();
    chips.chips()[2]->click();
    QCOMPARE(taps, (QStringList{"Uber", "Lyft", "Lyft"}));
    QCOMPARE(tapped.count(), 3);

    // A new selection redraws the same chips.
    FlowChip* first = chips.chips()[0];
    // Setting the same items again keeps the chip objects and changes only which chips are
    // selected.
    chips.setItems(items, {QStringLiteral("Lyft")});
    QCOMPARE(chips.chips()[0], first);
    QVERIFY(!chips.chips()[0]->selected());
    QVERIFY(chips.chips()[2]->selected() && chips.chips()[3]->selected());
}

void TstFlowLayout::chipsWrapInsideAHost()
{
    QList<FlowChips::Item> items;
    for (int i = 0; i < 12; ++i)
        items.append({QStringLiteral("Payee %1").arg(i), QStringLiteral("$%1").arg(i * 10)});
    // There is no selection and no callback, because only the layout is checked here.
    FlowChips chips(items, {}, {});
    chips.resize(260, 400);
    chips.show();
    // Chip geometries are read only after the window is exposed, so the layout has already run.
    QVERIFY(QTest::qWaitForWindowExposed(&chips));
    int right = 0;
    int bottom = 0;
    for (FlowChip* chip : chips.chips()) {
        right = std::max(right, chip->geometry().right());
        bottom = std::max(bottom, chip->geometry().bottom());
        QVERIFY(chip->width() >= chip->sizeHint().width()); // no chip squeezed, so no label is clipped
    }
    QVERIFY(right < 260);
    QVERIFY(bottom > chips.chips()[0]->height() * 2); // it wrapped into several rows
    // A narrower width needs more rows, so the height for 260 is greater than the height for 600.
    QVERIFY(chips.heightForWidth(260) > chips.heightForWidth(600));
}

QTEST_MAIN(TstFlowLayout)
#include "tst_flowlayout.moc"
