#pragma once

#include <QColor>
#include <QIcon>
#include <QPalette>
#include <QPixmap>
#include <QString>

#include <functional>

class QLabel;
class QWidget;

// The colours a view names by role (primary, secondary, green …) in the application's current light or dark
// appearance, and symbols drawn in them. The application's palette is the appearance: the window dressing sets it,
// and everything here reads it when it draws, so texts and symbols follow a change of theme without being made anew.
namespace Appearance {

enum class Role
{
    Primary,
    Secondary,
    Tertiary,
    Green,
    Red,
    Orange,
    Accent
};

// Dark when the palette's window background is darker than its text.
bool isDark(const QPalette& palette);

// The role's colour for the palette's appearance. Primary is the window text; secondary and tertiary are it at a
// lower strength; the accent is the link colour, which carries a theme's own tint.
QColor color(Role role, const QPalette& palette);
QColor color(Role role); // in the application's palette
// The role's colour as a style-sheet colour, "rgba(r, g, b, a)", its strength multiplied by `opacity`.
QString styleColor(Role role, qreal opacity = 1.0);

// Gives the widget's text the role's colour, now and after every change of the application's palette. Primary
// gives it back the palette's own text colour.
void setTextRole(QWidget* widget, Role role);

// A symbol drawn by `draw` (a pixmap of the given logical size and device-pixel ratio in the given colour), shown
// in the role's colour of the appearance current when it is drawn; disabled, in the palette's disabled text colour;
// selected (a menu's highlighted row), in the highlighted text colour. `key` names the drawing for the pixmap cache.
using Drawing = std::function<QPixmap(int size, qreal scale, const QColor& color)>;
QIcon symbol(const QString& key, Drawing draw, Role role = Role::Primary);

// One of the monochrome drawings bundled with the application (":/purslet/icons/<name>.svg"), as a symbol in the
// role's colour. Null when none is bundled under the name.
QIcon bundledSymbol(const QString& name, Role role = Role::Primary);

// Shows a symbol as the label's picture, `size` points square, drawn again whenever the application's palette
// changes (a label's picture is a still image and would otherwise keep the colour it was drawn in).
void setSymbol(QLabel* label, const QIcon& icon, int size);

} // namespace Appearance
