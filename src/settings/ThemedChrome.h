#pragma once

#include "settings/ThemeInfo.h"

#include <QObject>
#include <QPalette>

#include <optional>

class UserDefaults;

// The dressing the application wears after the `theme` setting: the chosen theme's light or dark look (or the
// desktop's, when the theme leaves it open or names no listed theme) and its "gold" colour as the accent. That one look
// is the windows' and the pages': a page view shows its page light or dark after the application's palette. Qt 6.4 has
// no colour-scheme switch, so each look is a palette of our own. It is set on the application, not on a window: every
// window, sheet, alert and open panel, present and future, takes it, as a sheet on the other platform takes its
// window's appearance. It follows every change of the setting, and of the desktop's preference, at once; the theme
// list itself is read only once (ThemeInfo::themes()).
class ThemedChrome : public QObject
{
    Q_OBJECT
public:
    // Dresses the application now and on every change of the setting; lives as the application's child.
    explicit ThemedChrome(UserDefaults& defaults);

    // Whether the look is dark: the theme's `dark` where it has one, else the desktop's preference.
    static bool darkLook(const std::optional<ThemeInfo>& theme, bool desktopDark);

    // The palette for a theme: light or dark after darkLook(), with the highlight and links in the theme's "gold"
    // when it has one. A look left to the desktop is the system's palette where that palette is as dark as the
    // desktop asks (`systemDark`), so it follows the desktop's own colours; otherwise ours.
    static QPalette paletteFor(const std::optional<ThemeInfo>& theme, const QPalette& system, bool systemDark,
                               bool desktopDark);
    static QPalette lightPalette();
    static QPalette darkPalette();

    void apply();

private:
    UserDefaults& m_defaults;
};

// Dresses the application after the setting, in place of any dressing it wore before.
ThemedChrome* themedChrome(UserDefaults& defaults);
