#pragma once

#include "settings/ThemeInfo.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>

class Engine;
class QGridLayout;
class QLabel;
class QProgressBar;
class UserDefaults;

// One theme's swatch: a small picture of a page in its colours (or the fixed dark and light pair for a theme without
// colours) over its name, outlined in the accent and check-marked when it is the chosen one.
class ThemeSwatch : public QAbstractButton
{
    Q_OBJECT
public:
    ThemeSwatch(const ThemeInfo& theme, QWidget* parent = nullptr);

    const ThemeInfo& theme() const { return m_theme; }
    void setCurrent(bool current);
    bool isCurrent() const { return m_current; }
    QSize sizeHint() const override;

    // The six colours of one mini page: ink (the page), panel, text, up, down, accent.
    struct Mini
    {
        QString ink, panel, text, up, down, accent;
    };
    // The mini pages a theme shows: one from its colours, or the fixed dark and light pair.
    static QList<Mini> previews(const ThemeInfo& theme);
    static QString tooltipFor(const ThemeInfo& theme);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ThemeInfo m_theme;
    bool m_current = false;
};

// The Appearance tab: every listed theme as a swatch; a click on another one makes it the chosen theme, which the
// windows follow at once, and draws every page again in it.
class AppearanceTab : public QWidget
{
    Q_OBJECT
public:
    // `render` stands in for the engine's full render in tests; it runs on a background thread.
    AppearanceTab(Engine& engine, UserDefaults& defaults, QWidget* parent = nullptr);
    AppearanceTab(std::function<void()> render, UserDefaults& defaults, QWidget* parent = nullptr);

    void pick(const ThemeInfo& theme);
    bool working() const { return m_working; }
    QList<ThemeSwatch*> swatches() const { return m_swatches; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void setWorking(bool working);
    void markCurrent();
    void layoutSwatches();

    std::function<void()> m_render;
    UserDefaults& m_defaults;
    bool m_working = false;
    QWidget* m_spinnerRow = nullptr;
    QWidget* m_grid = nullptr;
    QGridLayout* m_gridLayout = nullptr;
    QList<ThemeSwatch*> m_swatches;
    int m_columns = 0;
};
