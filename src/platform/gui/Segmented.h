#pragma once

#include <QStringList>

class QAbstractButton;
class QButtonGroup;
class QHBoxLayout;
class QWidget;

// A row of joined, exclusive buttons: the platform's segmented control. The chosen segment is filled with the
// palette's highlight, so it stands out in a dark theme as in a light one (the style's own shade of a pressed
// button is a little darker than the button, which a dark theme cannot show).
namespace Segmented {

// Push buttons titled `titles`, added to `row` in order, with ids 0…n-1; the one at `checked` is chosen.
QButtonGroup* make(QWidget* parent, QHBoxLayout* row, const QStringList& titles, int checked);

// Marks a checkable button made elsewhere as a segment: chosen, it wears the highlight, and it follows the
// application's palette when the theme changes.
void mark(QAbstractButton* button);

} // namespace Segmented
