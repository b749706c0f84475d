// The chosen segment of a segmented control can be told from the others at a glance, in a dark theme as in a
// light one, and it keeps up when the choice or the theme changes.

#include "platform/gui/Segmented.h"

#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyleFactory>
#include <QToolButton>
#include <QtTest>

namespace {

QPalette themePalette(bool dark)
{
    QPalette p;
    p.setColor(QPalette::Window, dark ? QColor(0x2b, 0x2b, 0x2e) : QColor(0xf2, 0xf2, 0xf4));
    p.setColor(QPalette::Button, dark ? QColor(0x3a, 0x3a, 0x3e) : QColor(0xf6, 0xf6, 0xf8));
    p.setColor(QPalette::ButtonText, dark ? QColor(0xee, 0xee, 0xee) : QColor(0x1c, 0x1c, 0x1e));
    p.setColor(QPalette::Highlight, dark ? QColor(0x3d, 0x7e, 0xe0) : QColor(0x2a, 0x6a, 0xd8));
    p.setColor(QPalette::HighlightedText, Qt::white);
    return p;
}

// The average colour of what the button draws.
QColor drawn(QWidget* button)
{
    const QImage image = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
    qint64 r = 0, g = 0, b = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb px = image.pixel(x, y);
            r += qRed(px);
            g += qGreen(px);
            b += qBlue(px);
        }
    const qint64 n = qMax<qint64>(1, qint64(image.width()) * image.height());
    return QColor(int(r / n), int(g / n), int(b / n));
}

int distance(const QColor& a, const QColor& b)
{
    return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue());
}

} // namespace

class TestSegmented : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion"))); }

    void chosenSegmentStandsOut_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("toolButtons");
        QTest::newRow("light, push buttons") << false << false;
        QTest::newRow("dark, push buttons") << true << false;
        QTest::newRow("dark, tool buttons") << true << true;
    }

    // Made by the helper (push buttons) or marked after (tool buttons, as a row of the budget editor has them):
    // the chosen one differs plainly from the others, and the choice moves when another is clicked.
    void chosenSegmentStandsOut()
    {
        QFETCH(bool, dark);
        QFETCH(bool, toolButtons);
        QApplication::setPalette(themePalette(dark));
        QWidget row;
        auto* layout = new QHBoxLayout(&row);
        QButtonGroup* group = nullptr;
        if (toolButtons) {
            group = new QButtonGroup(&row);
            for (int i = 0; i < 3; ++i) {
                auto* b = new QToolButton(&row);
                b->setText(QStringLiteral("Kind %1").arg(i));
                b->setCheckable(true);
                b->setChecked(i == 1);
                Segmented::mark(b);
                group->addButton(b, i);
                layout->addWidget(b);
            }
        } else {
            group = Segmented::make(&row, layout,
                                    {QStringLiteral("Kind 0"), QStringLiteral("Kind 1"), QStringLiteral("Kind 2")}, 1);
        }
        row.resize(360, 40);
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));

        QCOMPARE(group->checkedId(), 1);
        const QColor off = drawn(group->button(0));
        QVERIFY2(distance(drawn(group->button(1)), off) > 60, "the chosen segment looks like the others");

        group->button(2)->click();
        QCOMPARE(group->checkedId(), 2);
        QVERIFY(distance(drawn(group->button(2)), off) > 60);
        QVERIFY(distance(drawn(group->button(1)), off) < 10);
    }

    // A theme chosen while the control is open: the chosen segment takes the new theme's highlight.
    void followsTheTheme()
    {
        QApplication::setPalette(themePalette(false));
        QWidget row;
        auto* layout = new QHBoxLayout(&row);
        QButtonGroup* group =
            Segmented::make(&row, layout, {QStringLiteral("Money out"), QStringLiteral("Money in")}, 0);
        QApplication::setPalette(themePalette(true));
        QCoreApplication::sendPostedEvents();
        QCOMPARE(group->button(0)->palette().color(QPalette::Button), themePalette(true).color(QPalette::Highlight));
        QCOMPARE(group->button(1)->palette().color(QPalette::Button), themePalette(true).color(QPalette::Button));
        QCOMPARE(group->button(1)->palette().color(QPalette::ButtonText),
                 themePalette(true).color(QPalette::ButtonText));
    }
};

QTEST_MAIN(TestSegmented)
#include "tst_segmented.moc"
