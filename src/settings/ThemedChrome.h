#pragma once

#include "settings/ThemeInfo.h"

#include <QObject>
#include <QPalette>
#include <QPointer>

#include <optional>

class QWidget;
class UserDefaults;

// The dressing a window wears after the `theme` setting: the chosen theme's light or dark look (or the system's, when
// the theme leaves it open or names no listed theme) and its "gold" colour as the accent. Qt 6.4 has no colour-scheme
// switch for a window, so each look is a palette of our own, set on the window and inherited by everything in it.
// It follows every change of the setting at once; the theme list itself is read only once (ThemeInfo::themes()).
class ThemedChrome : public QObject
{
    Q_OBJECT
public:
    // Dresses `window` now and on every change of the setting; lives as the window's child.
    ThemedChrome(QWidget* window, UserDefaults& defaults);

    // The palette for a theme, from the system's palette: light or dark after `dark`, the system's when it is unset,
    // with the highlight and links in the theme's "gold" when it has one.
    static QPalette paletteFor(const std::optional<ThemeInfo>& theme, const QPalette& system);
    static QPalette lightPalette();
    static QPalette darkPalette();

    void apply();

private:
    QPointer<QWidget> m_window;
    UserDefaults& m_defaults;
};

// Puts ThemedChrome on a window (the main, update and settings windows wear it).
void themedChrome(QWidget* window);
void themedChrome(QWidget* window, UserDefaults& defaults);
