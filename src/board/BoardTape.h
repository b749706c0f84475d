#pragma once

#include <QColor>
#include <QPointF>

class QPainter;

// The strip of tape that holds a note to the board.
namespace BoardTape {

// Paints the 68 × 18 strip, tilted −2.5°, centred on `centre`, with its faint shadow.
void paint(QPainter& painter, const QPointF& centre, const QColor& color);

} // namespace BoardTape
