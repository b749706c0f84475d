#include "settings/ThemedChrome.h"

#include "model/Color.h"
#include "platform/UserDefaults.h"
#include "platform/gui/DesktopScheme.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include <memory>

namespace {

QColor fromHex(const QString& text)
{
    const Color c = Color::fromHex(text);
    return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.alpha));
}

void setBoth(QPalette& p, QPalette::ColorRole role, const QColor& color)
{
    p.setColor(QPalette::Active, role, color);
    p.setColor(QPalette::Inactive, role, color);
}

} // namespace

ThemedChrome::ThemedChrome(UserDefaults& defaults) : QObject(qApp), m_defaults(defaults)
{
    // Open and save panels are Qt's own, so they wear the dressing too; the desktop's would keep the desktop's look.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    connect(&m_defaults, &UserDefaults::changed, this, [this](const QString& key) {
        if (key == UserDefaults::Theme)
            apply();
    });
    // A look left to the desktop follows it when it changes.
    connect(&DesktopScheme::shared(), &DesktopScheme::changed, this, &ThemedChrome::apply);
    apply();
}

QPalette ThemedChrome::lightPalette()
{
    static const QPalette palette = [] {
        std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        const QPalette standard = fusion ? fusion->standardPalette() : QPalette(QColor(0xef, 0xef, 0xef));
        // Every colour set one by one: a role left unset would be filled from the desktop's palette, which may be
        // dark.
        QPalette p;
        for (int group = 0; group < QPalette::NColorGroups; ++group) {
            for (int role = 0; role < QPalette::NColorRoles; ++role) {
                const auto g = QPalette::ColorGroup(group);
                const auto r = QPalette::ColorRole(role);
                p.setColor(g, r, standard.color(g, r));
            }
        }
        return p;
    }();
    return palette;
}

QPalette ThemedChrome::darkPalette()
{
    QPalette p;
    // Fields and buttons a step lighter than the window, so an empty check box or field stands out from it.
    const QColor window(0x2b, 0x2d, 0x31), base(0x3c, 0x3e, 0x44), text(0xe8, 0xe6, 0xe1), button(0x47, 0x49, 0x4f);
    const QColor dimText(0x8a, 0x8c, 0x91);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, disabled ? dimText : text);
        p.setColor(group, QPalette::Base, disabled ? window : base);
        p.setColor(group, QPalette::AlternateBase, QColor(0x32, 0x34, 0x39));
        p.setColor(group, QPalette::ToolTipBase, QColor(0x3a, 0x3c, 0x42));
        p.setColor(group, QPalette::ToolTipText, text);
        p.setColor(group, QPalette::PlaceholderText, dimText);
        p.setColor(group, QPalette::Text, disabled ? dimText : text);
        p.setColor(group, QPalette::Button, button);
        p.setColor(group, QPalette::ButtonText, disabled ? dimText : text);
        p.setColor(group, QPalette::BrightText, Qt::white);
        p.setColor(group, QPalette::Light, QColor(0x55, 0x57, 0x5d));
        p.setColor(group, QPalette::Midlight, QColor(0x4c, 0x4e, 0x54));
        p.setColor(group, QPalette::Mid, QColor(0x24, 0x25, 0x29));
        p.setColor(group, QPalette::Dark, QColor(0x18, 0x19, 0x1b));
        p.setColor(group, QPalette::Shadow, Qt::black);
        p.setColor(group, QPalette::Highlight, disabled ? QColor(0x50, 0x52, 0x57) : QColor(0x3d, 0x7a, 0xd6));
        p.setColor(group, QPalette::HighlightedText, Qt::white);
        p.setColor(group, QPalette::Link, QColor(0x7a, 0xb0, 0xf0));
        p.setColor(group, QPalette::LinkVisited, QColor(0xb0, 0x90, 0xe0));
    }
    return p;
}

bool ThemedChrome::darkLook(const std::optional<ThemeInfo>& theme, bool desktopDark)
{
    return theme && theme->dark ? *theme->dark : desktopDark;
}

QPalette ThemedChrome::paletteFor(const std::optional<ThemeInfo>& theme, const QPalette& system, bool systemDark,
                                  bool desktopDark)
{
    const bool dark = darkLook(theme, desktopDark);
    const bool own = (theme && theme->dark) || systemDark != dark;
    QPalette p = !own ? system : (dark ? darkPalette() : lightPalette());
    if (theme && theme->colors && theme->colors->contains(QStringLiteral("gold"))) {
        const QColor tint = fromHex(theme->colors->value(QStringLiteral("gold")));
        setBoth(p, QPalette::Highlight, tint);
        // Selected text stays readable on a pale or a deep accent.
        setBoth(p, QPalette::HighlightedText, tint.lightnessF() > 0.6 ? QColor(Qt::black) : QColor(Qt::white));
        setBoth(p, QPalette::Link, tint);
    }
    return p;
}

void ThemedChrome::apply()
{
    const std::optional<ThemeInfo> theme = ThemeInfo::find(ThemeInfo::themes(), m_defaults.theme());
    const DesktopScheme& desktop = DesktopScheme::shared();
    // A look left to the system, where the system's palette is as dark as the desktop asks, sets only the tint: the
    // application resolves every other colour from the desktop's palette (QPalette() sets none), so it also follows
    // the desktop's colours when they change. No theme at all gives that palette whole.
    QApplication::setPalette(paletteFor(theme, QPalette(), desktop.paletteDark(), desktop.dark()));
}

ThemedChrome* themedChrome(UserDefaults& defaults)
{
    for (ThemedChrome* old : qApp->findChildren<ThemedChrome*>(Qt::FindDirectChildrenOnly))
        delete old;
    return new ThemedChrome(defaults);
}
