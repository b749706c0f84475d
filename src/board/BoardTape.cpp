/*
 * Paints a note's tape strip rotated about its centre, with a translucent black copy one point
 * lower as its shadow.
 */
#include "board/BoardTape.h"

#include <QPainter>
#include <QPainterPath>

namespace BoardTape {

void paint(QPainter& painter, const QPointF& centre, const QColor& color)
{
    // Saving and restoring leave the caller's transform and render hints as they were.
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

} // namespace BoardTape
