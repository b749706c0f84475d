#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>

class QPainter;

// The strip of tape that holds a note to the board, and the blur that hides numbers painted on paper.
namespace BoardTape {

// Paints the 68 × 18 strip, tilted −2.5°, centred on `centre`, with its faint shadow.
void paint(QPainter& painter, const QPointF& centre, const QColor& color);

// A soft blur of an ARGB image (three box passes, close to a Gaussian of the radius). Digits under a radius of
// 5 or 6 are unreadable, yet the text keeps its place and size.
QImage blurred(const QImage& image, int radius);

} // namespace BoardTape
