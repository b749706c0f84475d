// The blur that hides figures: a Gaussian whose standard deviation is the radius in points, at the pixel density
// of what it is drawn on, the same through the painter and over a widget.

#include "platform/gui/Blur.h"

#include <QPainter>
#include <QWidget>
#include <QtTest>

#include <cmath>

namespace {

// Where along row `y` the alpha, falling from left to right, first drops below `level` (0 to 1), to a fraction
// of a pixel.
double crossing(const QImage& image, int y, double level)
{
    const double threshold = level * 255;
    double before = qAlpha(image.pixel(0, y));
    for (int x = 1; x < image.width(); ++x) {
        const double now = qAlpha(image.pixel(x, y));
        if (before >= threshold && now < threshold)
            return x - 1 + (before - threshold) / (before - now);
        before = now;
    }
    return -1;
}

// The spread of a blurred edge, in pixels: half the distance between the 84% and 16% points of its profile, which
// for a Gaussian is its standard deviation.
double spread(const QImage& image)
{
    const int y = image.height() / 2;
    return (crossing(image, y, 0.1587) - crossing(image, y, 0.8413)) / 2;
}

// Opaque on the left half, transparent on the right.
void halfPlane(QPainter& p, const QRectF& area)
{
    p.fillRect(QRectF(area.left(), area.top(), area.width() / 2, area.height()), Qt::black);
}

class HalfPlane : public QWidget
{
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        halfPlane(p, rect());
    }
};

} // namespace

class TstBlur : public QObject
{
    Q_OBJECT

private slots:
    void gaussianSpread_data()
    {
        QTest::addColumn<double>("sigma");
        QTest::newRow("radius 5, as the note's smaller lines") << 5.0;
        QTest::newRow("radius 6, as the figures") << 6.0;
        QTest::newRow("a large radius") << 12.0;
        QTest::newRow("a small radius") << 1.5;
    }
    void gaussianSpread()
    {
        QFETCH(double, sigma);
        // Tall enough that the blur across the rows leaves the middle row whole.
        QImage edge(240, 160, QImage::Format_ARGB32_Premultiplied);
        edge.fill(Qt::transparent);
        QPainter p(&edge);
        halfPlane(p, edge.rect());
        p.end();
        const QImage blurred = Blur::gaussian(edge, sigma);
        QCOMPARE(blurred.size(), edge.size());
        QVERIFY2(std::abs(spread(blurred) - sigma) < 0.25, qPrintable(QString::number(spread(blurred))));
        // Half the weight at the edge, between its two pixels; the far ends untouched.
        QVERIFY(std::abs(qAlpha(blurred.pixel(119, 80)) + qAlpha(blurred.pixel(120, 80)) - 255) <= 4);
        QCOMPARE(qAlpha(blurred.pixel(60, 80)), 255);
        QCOMPARE(qAlpha(blurred.pixel(180, 80)), 0);
    }

    // The radius is in points: on a screen of twice the density the blur spans twice the pixels, through the
    // painter and over a widget alike.
    void radiusInPoints_data()
    {
        QTest::addColumn<double>("ratio");
        QTest::addColumn<double>("radius");
        QTest::newRow("one pixel a point, radius 6") << 1.0 << 6.0;
        QTest::newRow("two pixels a point, radius 6") << 2.0 << 6.0;
        QTest::newRow("two pixels a point, radius 5") << 2.0 << 5.0;
    }
    void radiusInPoints()
    {
        QFETCH(double, ratio);
        QFETCH(double, radius);
        const QSize points(200, 140);

        QImage canvas(points * ratio, QImage::Format_ARGB32_Premultiplied);
        canvas.setDevicePixelRatio(ratio);
        canvas.fill(Qt::transparent);
        QPainter p(&canvas);
        const QRectF area(40, 20, 120, 100); // the edge at x = 100 points
        Blur::paint(p, area, radius, [&](QPainter& q) { halfPlane(q, area); });
        p.end();
        QVERIFY2(std::abs(spread(canvas) - radius * ratio) < 0.3 * ratio, qPrintable(QString::number(spread(canvas))));

        // A widget inside a window, as the figures are.
        QWidget window;
        window.resize(points);
        auto* widget = new HalfPlane;
        widget->setParent(&window);
        widget->setGeometry(QRect(QPoint(), points));
        auto* effect = new Blur::Effect(widget);
        effect->setRadius(radius);
        widget->setGraphicsEffect(effect);
        QImage shot(points * ratio, QImage::Format_ARGB32_Premultiplied);
        shot.setDevicePixelRatio(ratio);
        shot.fill(Qt::transparent);
        window.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
        QVERIFY2(std::abs(spread(shot) - radius * ratio) < 0.3 * ratio, qPrintable(QString::number(spread(shot))));

        // Radius 0 draws the widget as it is.
        effect->setRadius(0);
        shot.fill(Qt::transparent);
        window.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
        QCOMPARE(qAlpha(shot.pixel(int(99 * ratio), shot.height() / 2)), 255);
        QCOMPARE(qAlpha(shot.pixel(int(101 * ratio), shot.height() / 2)), 0);
    }
};

QTEST_MAIN(TstBlur)
#include "tst_blur.moc"
