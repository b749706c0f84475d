#include "settings/ThemedChrome.h"

#include "model/Color.h"
#include "platform/UserDefaults.h"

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

ThemedChrome::ThemedChrome(QWidget* window, UserDefaults& defaults)
    : QObject(window), m_window(window), m_defaults(defaults)
{
    connect(&m_defaults, &UserDefaults::changed, this, [this](const QString& key) {
        if (key == UserDefaults::Theme)
            apply();
    });
    apply();
}

QPalette ThemedChrome::lightPalette()
{
    static const QPalette palette = [] {
        std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        return fusion ? fusion->standardPalette() : QPalette(QColor(0xef, 0xef, 0xef));
    }();
    return palette;
}

QPalette ThemedChrome::darkPalette()
{
    QPalette p;
    const QColor window(0x2b, 0x2d, 0x31), base(0x1e, 0x1f, 0x22), text(0xe8, 0xe6, 0xe1), button(0x35, 0x37, 0x3c);
    const QColor dimText(0x8a, 0x8c, 0x91);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, disabled ? dimText : text);
        p.setColor(group, QPalette::Base, disabled ? window : base);
        p.setColor(group, QPalette::AlternateBase, QColor(0x26, 0x28, 0x2c));
        p.setColor(group, QPalette::ToolTipBase, QColor(0x3a, 0x3c, 0x42));
        p.setColor(group, QPalette::ToolTipText, text);
        p.setColor(group, QPalette::PlaceholderText, dimText);
        p.setColor(group, QPalette::Text, disabled ? dimText : text);
        p.setColor(group, QPalette::Button, button);
        p.setColor(group, QPalette::ButtonText, disabled ? dimText : text);
        p.setColor(group, QPalette::BrightText, Qt::white);
        p.setColor(group, QPalette::Light, QColor(0x4a, 0x4c, 0x52));
        p.setColor(group, QPalette::Midlight, QColor(0x40, 0x42, 0x47));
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

QPalette ThemedChrome::paletteFor(const std::optional<ThemeInfo>& theme, const QPalette& system)
{
    if (!theme)
        return system;
    QPalette p = !theme->dark ? system : (*theme->dark ? darkPalette() : lightPalette());
    if (theme->colors && theme->colors->contains(QStringLiteral("gold"))) {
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
    if (!m_window)
        return;
    const std::optional<ThemeInfo> theme = ThemeInfo::find(ThemeInfo::themes(), m_defaults.theme());
    if (!theme) {
        // Back to whatever the application and the desktop give.
        m_window->setPalette(QPalette());
        return;
    }
    m_window->setPalette(paletteFor(theme, QGuiApplication::palette()));
}

void themedChrome(QWidget* window)
{
    themedChrome(window, UserDefaults::shared());
}

void themedChrome(QWidget* window, UserDefaults& defaults)
{
    if (window)
        new ThemedChrome(window, defaults);
}
