#pragma once

#include <QList>
#include <QRect>
#include <QSize>

#include <optional>

class QWidget;
class UserDefaults;

// The main window comes back where the person left it, at the size they left it.
namespace WindowFrame {

// Where a window kept at `saved` (its inner area) comes back, given the available areas of the screens now
// attached, the first being the primary one: as it was while it lies wholly on a screen; on the screen it overlaps
// most, or else on the first, moved inside and made smaller where it does not fit (never below `minimum`). Nothing
// when no frame was kept or no screen is known.
std::optional<QRect> placed(const QRect& saved, const QList<QRect>& screens, const QSize& minimum);

// Puts `window` where it was kept and keeps its frame from now on: whenever it is hidden or closed, and when the
// application quits.
void keep(QWidget* window, UserDefaults& defaults);

} // namespace WindowFrame
