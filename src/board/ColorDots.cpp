/*
 * Paints the eight palette colours as a row of dots and emits the colour of a dot clicked on.
 * dotRect is the one source of each dot's place, shared by painting, hit testing and sizeHint. The
 * dot whose palette text equals m_current exactly wears a ring in m_ring.
 */
#include "board/ColorDots.h"

#include "model/Color.h"
#include "model/ProjectCard.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int dot = 16;
constexpr int pad = 2;
} // namespace

ColorDots::ColorDots(int spacing, QWidget* parent) : QWidget(parent), m_spacing(spacing)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_ring = palette().color(QPalette::WindowText);
}

void ColorDots::setCurrent(const QString& color)
{
    if (m_current == color)
        return;
    m_current = color;
    update();
}

void ColorDots::setRingColor(const QColor& color)
{
    m_ring = color;
    update();
}

QRect ColorDots::dotRect(int index) const
{
    // With spacing 6, dot 2 starts at x = 2 + 2 × 22 = 46.
    return QRect(pad + index * (dot + m_spacing), pad, dot, dot);
}

int ColorDots::dotAt(const QPoint& point) const
{
    for (int i = 0; i < 8; ++i)
        if (dotRect(i).adjusted(-2, -2, 2, 2).contains(point))
            return i;
    return -1;
}

QSize ColorDots::sizeHint() const
{
    // With spacing 6: 4 + 128 + 42 = 174 wide and 20 high.
    return QSize(2 * pad + 8 * dot + 7 * m_spacing, dot + 2 * pad);
}

void ColorDots::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& palette = ProjectCard::palette();
    for (int i = 0; i < 8; ++i) {
        // The loop indexes the palette 0 to 7, so it needs at least eight entries.
        const Color c = Color::fromHex(palette[size_t(i)]);
        p.setBrush(QColor::fromRgbF(float(c.red), float(c.green), float(c.blue)));
        if (palette[size_t(i)] == m_current)
            p.setPen(QPen(m_ring, 2));
        else
            p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(dotRect(i)).adjusted(1, 1, -1, -1));
    }
}

void ColorDots::mouseReleaseEvent(QMouseEvent* event)
{
    // A release inside a dot's hit area picks it; a release elsewhere does nothing.
    const int index = dotAt(event->position().toPoint());
    if (index >= 0)
        emit picked(ProjectCard::palette()[size_t(index)]);
}
