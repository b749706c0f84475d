/*
 * Blurs pictures with a separable Gaussian: `kernel` builds one side of the weights, `pass` runs
 * them along each row and then each column of a float copy of the premultiplied channels, and
 * `computeGaussian` converts to and from ARGB32. `gaussian` keeps finished results in a shared
 * cache keyed by the pixels, size, sigma and pixel ratio. `paint` draws into a transparent image
 * padded by `reach` and blurs it in device pixels. `Effect` does the same for a widget, having Qt
 * pad its source pixmap to a bounding rect grown by the same reach.
 */
#include "platform/gui/Blur.h"

#include <QCache>
#include <QHashFunctions>
#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Blur {

namespace {

// The normalised weights of one side of the kernel, centre first, out to three standard deviations.
std::vector<float> kernel(qreal sigma)
{
    // At least one weight past the centre, even for a tiny sigma; sigma 2 gives ceil(6) = 6, so
    // seven weights.
    const int half = std::max(1, int(std::ceil(3 * sigma)));
    std::vector<float> weights(size_t(half) + 1);
    double sum = 0;
    for (int i = 0; i <= half; ++i) {
        weights[size_t(i)] = float(std::exp(-double(i) * i / (2 * sigma * sigma)));
        // The kernel is symmetric, so every weight but the centre counts twice, and the full
        // kernel sums to 1 after the division below.
        sum += (i == 0 ? 1 : 2) * double(weights[size_t(i)]);
    }
    for (float& w : weights)
        w = float(w / sum);
    return weights;
}

// One pass of the kernel along `count` lines of `length` pixels (four interleaved channels each), where the next
// pixel of a line lies `step` floats on and the next line `stride` floats on. Outside the line counts as zero.
void pass(std::vector<float>& pixels, int count, int length, size_t step, size_t stride,
          const std::vector<float>& weights)
{
    const int half = int(weights.size()) - 1;
    // Each line is copied out first because results are written back into `pixels`; reading in
    // place would blur later pixels from neighbours already blurred.
    std::vector<float> line(size_t(length) * 4);
    for (int l = 0; l < count; ++l) {
        float* base = pixels.data() + size_t(l) * stride;
        for (int i = 0; i < length; ++i)
            std::copy_n(base + size_t(i) * step, 4, line.data() + size_t(i) * 4);
        for (int i = 0; i < length; ++i) {
            float acc[4] = {0, 0, 0, 0};
            // The window is clipped to the line rather than renormalised, so edge pixels lose
            // weight and fade into transparency.
            const int from = std::max(0, i - half);
            const int to = std::min(length - 1, i + half);
            for (int j = from; j <= to; ++j) {
                const float w = weights[size_t(std::abs(j - i))];
                const float* p = line.data() + size_t(j) * 4;
                acc[0] += w * p[0];
                acc[1] += w * p[1];
                acc[2] += w * p[2];
                acc[3] += w * p[3];
            }
            std::copy_n(acc, 4, base + size_t(i) * step);
        }
    }
}

QImage computeGaussian(const QImage& image, qreal sigma)
{
    const QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int width = source.width();
    const int height = source.height();
    std::vector<float> pixels(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        float* out = pixels.data() + size_t(y) * size_t(width) * 4;
        for (int x = 0; x < width; ++x) {
            out[x * 4 + 0] = float(qAlpha(row[x]));
            out[x * 4 + 1] = float(qRed(row[x]));
            out[x * 4 + 2] = float(qGreen(row[x]));
            out[x * 4 + 3] = float(qBlue(row[x]));
        }
    }
    const std::vector<float> weights = kernel(sigma);
    // Rows first (step 4, stride one row), then columns (step one row, stride 4): two 1-D passes
    // make the 2-D Gaussian.
    pass(pixels, height, width, 4, size_t(width) * 4, weights);
    pass(pixels, width, height, size_t(width) * 4, 4, weights);

    QImage out(width, height, QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(image.devicePixelRatio());
    auto level = [](float v) { return int(std::clamp(v + 0.5f, 0.0f, 255.0f)); };
    for (int y = 0; y < height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        const float* in = pixels.data() + size_t(y) * size_t(width) * 4;
        for (int x = 0; x < width; ++x) {
            const int a = level(in[x * 4]);
            // Each colour channel is capped at the alpha so rounding never leaves a premultiplied
            // colour above its alpha.
            row[x] = qRgba(std::min(a, level(in[x * 4 + 1])), std::min(a, level(in[x * 4 + 2])),
                           std::min(a, level(in[x * 4 + 3])), a);
        }
    }
    return out;
}

} // namespace

QImage gaussian(const QImage& image, qreal sigma)
{
    if (sigma <= 0 || image.isNull())
        return image;
    // A window repaints far more often than its figures change (a hover, a blinking cursor); the same picture
    // blurred the same way is taken from here instead of being blurred again.
    static QCache<size_t, QImage> done(48 * 1024 * 1024);
    const QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Sigma enters the key in thousandths, so sigmas closer than that share one cached result.
    const size_t key = qHashMulti(qHashBits(source.constBits(), size_t(source.sizeInBytes())), source.width(),
                                  source.height(), qRound64(sigma * 1000), source.devicePixelRatio());
    if (const QImage* known = done.object(key))
        return *known;
    const QImage blurred = computeGaussian(source, sigma);
    // The cost is the image's bytes, at least 1, so the 48 MiB budget counts memory.
    done.insert(key, new QImage(blurred), std::max<qsizetype>(1, blurred.sizeInBytes()));
    return blurred;
}

qreal reach(qreal radius)
{
    return radius > 0 ? std::ceil(3 * radius) : 0;
}

void paint(QPainter& painter, const QRectF& area, qreal radius, const std::function<void(QPainter&)>& draw)
{
    if (radius <= 0) {
        draw(painter);
        return;
    }
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const qreal pad = reach(radius);
    // For radius 2 on a ratio-2 screen the pad is 6 points; a 100-point-wide area becomes ceil(112
    // × 2) = 224 pixels.
    const QSize pixels(int(std::ceil((area.width() + 2 * pad) * ratio)),
                       int(std::ceil((area.height() + 2 * pad) * ratio)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        // Shifts `draw`'s coordinates so the area's top-left lands at the pad offset inside the
        // image.
        p.translate(pad - area.left(), pad - area.top());
        draw(p);
    }
    // Sigma is given in device pixels, radius × ratio, so the blur spans the same points on any
    // screen.
    painter.drawImage(QPointF(area.left() - pad, area.top() - pad), gaussian(image, radius * ratio));
}

Effect::Effect(QObject* parent) : QGraphicsEffect(parent)
{
    setEnabled(false);
}

void Effect::setRadius(qreal radius)
{
    radius = std::max<qreal>(0, radius);
    if (radius == m_radius)
        return;
    m_radius = radius;
    // The bounding rect depends on the radius through `reach`, so it must be recomputed before the
    // repaint.
    setEnabled(radius > 0);
    updateBoundingRect();
    update();
}

QRectF Effect::boundingRectFor(const QRectF& rect) const
{
    const qreal pad = reach(m_radius);
    return rect.adjusted(-pad, -pad, pad, pad);
}

void Effect::draw(QPainter* painter)
{
    if (m_radius <= 0) {
        drawSource(painter);
        return;
    }
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
    if (pixmap.isNull())
        return;
    // The source pixmap is already padded, so `offset` places the blurred picture over the
    // widget's grown rect.
    painter->drawImage(offset, gaussian(pixmap.toImage(), m_radius * pixmap.devicePixelRatio()));
}

} // namespace Blur
