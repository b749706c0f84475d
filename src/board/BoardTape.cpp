#include "board/BoardTape.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <vector>

namespace BoardTape {

void paint(QPainter& painter, const QPointF& centre, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(centre);
    painter.rotate(-2.5);
    const QRectF strip(-34, -9, 68, 18);
    QPainterPath path;
    path.addRoundedRect(strip, 2, 2);
    painter.fillPath(path.translated(0, 1), QColor(0, 0, 0, 31));
    painter.fillPath(path, color);
    painter.restore();
}

namespace {

// One box pass along rows (horizontal) or columns, on premultiplied pixels.
void boxPass(std::vector<float>& channel, int width, int height, int radius, bool horizontal)
{
    const int length = horizontal ? width : height;
    const int lines = horizontal ? height : width;
    std::vector<float> line(static_cast<size_t>(length), 0.0f);
    const float scale = 1.0f / float(2 * radius + 1);
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> float& {
            return horizontal ? channel[size_t(l) * size_t(width) + size_t(i)]
                              : channel[size_t(i) * size_t(width) + size_t(l)];
        };
        for (int i = 0; i < length; ++i)
            line[size_t(i)] = at(i);
        float sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += (i >= 0 && i < length) ? line[size_t(i)] : 0.0f;
        for (int i = 0; i < length; ++i) {
            at(i) = sum * scale;
            const int out = i - radius;
            const int in = i + radius + 1;
            if (out >= 0)
                sum -= line[size_t(out)];
            if (in < length)
                sum += line[size_t(in)];
        }
    }
}

} // namespace

QImage blurred(const QImage& image, int radius)
{
    if (radius <= 0 || image.isNull())
        return image;
    QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int width = source.width();
    const int height = source.height();
    const int box = std::max(1, radius / 2);
    std::vector<float> channels[4];
    for (auto& c : channels)
        c.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const size_t i = size_t(y) * size_t(width) + size_t(x);
            channels[0][i] = float(qAlpha(row[x]));
            channels[1][i] = float(qRed(row[x]));
            channels[2][i] = float(qGreen(row[x]));
            channels[3][i] = float(qBlue(row[x]));
        }
    }
    for (auto& c : channels)
        for (int pass = 0; pass < 3; ++pass) {
            boxPass(c, width, height, box, true);
            boxPass(c, width, height, box, false);
        }
    QImage out(width, height, QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(image.devicePixelRatio());
    for (int y = 0; y < height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const size_t i = size_t(y) * size_t(width) + size_t(x);
            auto clamp = [](float v) { return int(std::clamp(v + 0.5f, 0.0f, 255.0f)); };
            const int a = clamp(channels[0][i]);
            row[x] = qRgba(std::min(a, clamp(channels[1][i])), std::min(a, clamp(channels[2][i])),
                           std::min(a, clamp(channels[3][i])), a);
        }
    }
    return out;
}

} // namespace BoardTape
