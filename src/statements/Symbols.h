#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

class QWidget;

// The small status symbols of the statement and category sheets, drawn here so
// that they look the same on every desktop, with or without an icon theme.
namespace Symbols {

// The colours the sheets give their symbols and message lines.
enum class Tone { Primary, Secondary, Green, Red, Orange };

QColor color(Tone tone, const QWidget* widget = nullptr);

// Known names: "checkmark.seal.fill", "exclamationmark.triangle.fill", "circle.dashed", "doc", "checkmark.circle",
// "checkmark.circle.fill", "xmark.octagon.fill", "xmark.circle", "arrow.right", "trash". Any other name draws a
// plain outlined square, never nothing.
QPixmap pixmap(const QString& name, const QColor& color, int size = 18, qreal scale = 1.0);
QIcon icon(const QString& name, const QColor& color, int size = 16);

// A label's style sheet colour for a tone.
QString styleColor(Tone tone, const QWidget* widget = nullptr);

} // namespace Symbols
