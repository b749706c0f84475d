#pragma once

#include "platform/gui/Appearance.h"

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

// The small status symbols of the statement and category sheets, drawn here so
// that they look the same on every desktop, with or without an icon theme.
namespace Symbols {

// The colours the sheets give their symbols and message lines, those of the current appearance.
enum class Tone
{
    Primary,
    Secondary,
    Green,
    Red,
    Orange
};

Appearance::Role role(Tone tone);
QColor color(Tone tone);

// Known names: "checkmark.seal.fill", "exclamationmark.triangle.fill", "circle.dashed", "doc", "checkmark.circle",
// "checkmark.circle.fill", "xmark.octagon.fill", "xmark.circle", "arrow.right", "trash". Any other name draws a
// plain outlined square, never nothing.
QPixmap pixmap(const QString& name, const QColor& color, int size = 18, qreal scale = 1.0);
// The symbol in the tone of whatever appearance is current when it is drawn.
QIcon icon(const QString& name, Tone tone);

} // namespace Symbols
