#pragma once

#include <QGraphicsEffect>
#include <QImage>
#include <QRectF>

#include <functional>

class QPainter;

// The blur that hides figures while numbers are hidden: a true Gaussian whose standard deviation is the radius in
// points, so a radius means the same on every screen. Drawn at the device's pixel density; what is blurred keeps
// its place and size, and its colour spreads past its edges into transparency.
namespace Blur {

// `image` blurred with a Gaussian of `sigma` pixels, as premultiplied ARGB of the same size and pixel ratio.
// Beyond the image's edges is transparent. A sigma of 0 or less gives the image back.
QImage gaussian(const QImage& image, qreal sigma);

// How far a blur of `radius` reaches past what it blurs, in the same unit: three standard deviations, where what
// is left is too faint to see.
qreal reach(qreal radius);

// Paints `draw` into `area` through the painter, blurred by `radius` points; with 0 or less, plainly.
void paint(QPainter& painter, const QRectF& area, qreal radius, const std::function<void(QPainter&)>& draw);

// The same blur over a widget, for views whose figures are widgets (labels, amount fields).
class Effect : public QGraphicsEffect
{
    Q_OBJECT
public:
    explicit Effect(QObject* parent = nullptr);

    qreal radius() const { return m_radius; }
    // The radius in points; 0 draws the widget as it is.
    void setRadius(qreal radius);

    QRectF boundingRectFor(const QRectF& rect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    qreal m_radius = 0;
};

} // namespace Blur
