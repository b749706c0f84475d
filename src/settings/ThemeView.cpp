/*
 * Draws the theme choices of the Appearance tab and applies a pick. ThemeSwatch is a button that
 * paints one or two miniature page previews from a theme's colours, its name, and a check mark
 * when it is the current theme. AppearanceTab makes one swatch per entry of ThemeInfo::themes(),
 * reflows them into as many columns as the width allows, and marks the swatch whose id matches the
 * theme setting, again whenever that setting changes. A click writes the setting, disables the
 * swatches and shows the spinner, runs the render callback on a background thread, and then, on
 * the main thread, re-enables them and posts the rendered notices.
 */
#include "settings/ThemeView.h"

#include "engine/Engine.h"
#include "model/Color.h"
#include "platform/Notifications.h"
#include "platform/Queues.h"
#include "platform/UserDefaults.h"
#include "platform/gui/BusyBar.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QColor hexColor(const QString& text)
{
    const Color c = Color::fromHex(text);
    // QColor::fromRgbF expects each component in 0 to 1, so the Color components must already be
    // in that range.
    return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.alpha));
}

void fillRounded(QPainter& p, const QRectF& r, qreal radius, const QColor& color)
{
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    p.fillPath(path, color);
}

void paintMini(QPainter& p, const QRectF& area, const ThemeSwatch::Mini& mini)
{
    p.save();
    QPainterPath clip;
    clip.addRoundedRect(area, 6, 6);
    // The clip keeps the square fills of the preview inside its rounded corners.
    p.setClipPath(clip);
    p.fillRect(area, hexColor(mini.ink));
    // A 7-pixel inset on every side; a mini 72 wide gives w = 58.
    const qreal x = area.left() + 7, y = area.top() + 7, w = area.width() - 14;
    fillRounded(p, QRectF(x, y, 34, 4), 2, hexColor(mini.accent));
    // The panel begins 8 below the accent bar's top (its 4-pixel height plus a 4-pixel gap) and is
    // 30 high, so it ends 45 pixels into the 58-high preview.
    const QRectF panel(x, y + 8, w, 30);
    fillRounded(p, panel, 4, hexColor(mini.panel));
    // The panel's contents are 11 high (a 3-pixel text bar, a 3-pixel gap, 5-pixel bars), centred
    // in its 30: they start 9.5 pixels down.
    const qreal left = panel.left() + 6, top = panel.top() + (30 - 11) / 2.0;
    fillRounded(p, QRectF(left, top, 46, 3), 1, hexColor(mini.text));
    fillRounded(p, QRectF(left, top + 6, 30, 5), 1, hexColor(mini.up));
    // Starts 33 to the right: after the 30-wide up bar and a 3-pixel gap.
    fillRounded(p, QRectF(left + 33, top + 6, 18, 5), 1, hexColor(mini.down));
    // Restoring drops the clip path before the next mini or the name is drawn.
    p.restore();
}

// The least width of a swatch, and the column width that layoutSwatches divides the tab's width
// by.
constexpr int kMinCell = 160;
constexpr int kGap = 12;

} // namespace

ThemeSwatch::ThemeSwatch(const ThemeInfo& theme, QWidget* parent) : QAbstractButton(parent), m_theme(theme)
{
    setObjectName(QStringLiteral("swatch-") + theme.id);
    setToolTip(tooltipFor(theme));
    setAccessibleName(theme.name);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumWidth(kMinCell);
}

QString ThemeSwatch::tooltipFor(const ThemeInfo& theme)
{
    // A theme with no dark value is described apart from light and dark ones.
    if (!theme.dark)
        return QStringLiteral("The original look");
    return *theme.dark ? QStringLiteral("Dark") : QStringLiteral("Light");
}

QList<ThemeSwatch::Mini> ThemeSwatch::previews(const ThemeInfo& theme)
{
    if (!theme.colors) {
        // With no colours of its own, the swatch shows two fixed previews side by side.
        return {Mini{QStringLiteral("#13161d"), QStringLiteral("#1c2029"), QStringLiteral("#e9e5d8"),
                     QStringLiteral("#5cae83"), QStringLiteral("#dd6a52"), QStringLiteral("#c7a866")},
                Mini{QStringLiteral("#faf6ee"), QStringLiteral("#ffffff"), QStringLiteral("#1a1a1a"),
                     QStringLiteral("#1a7a6d"), QStringLiteral("#c0392b"), QStringLiteral("#8a7f6a")}};
    }
    // A name the theme leaves out draws gray, as any text that is not a colour does.
    const QMap<QString, QString>& c = *theme.colors;
    // QMap::value gives an empty string for a missing name.
    return {Mini{c.value(QStringLiteral("ink")), c.value(QStringLiteral("panel")), c.value(QStringLiteral("paper")),
                 c.value(QStringLiteral("emerald")), c.value(QStringLiteral("coral")),
                 c.value(QStringLiteral("gold"))}};
}

void ThemeSwatch::setCurrent(bool current)
{
    // An unchanged state skips the repaint.
    if (m_current == current)
        return;
    m_current = current;
    update();
}

QSize ThemeSwatch::sizeHint() const
{
    const int nameHeight = fontMetrics().height();
    // 8 pixels inset, the 58-high previews, a 6-pixel gap, one line of the name, and 8 pixels
    // inset again, as paintEvent lays them out; with a 16-pixel font height that is 96.
    return {kMinCell, 8 + 58 + 6 + nameHeight + 8};
}

void ThemeSwatch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 1-pixel inset keeps the 2-pixel current-theme pen, which straddles the path, inside the
    // widget.
    const QRectF face = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath outline;
    outline.addRoundedRect(face, 10, 10);
    p.fillPath(outline, palette().color(QPalette::Base));
    QColor secondary = palette().color(QPalette::WindowText);
    secondary.setAlphaF(0.25f);
    p.setPen(m_current ? QPen(palette().color(QPalette::Highlight), 2) : QPen(secondary, 1));
    p.drawPath(outline);
    // The lowered opacity applies only to what is painted after it, the previews and the name, not
    // to the outline.
    if (!isEnabled())
        p.setOpacity(0.6);

    const QRectF inner = face.adjusted(8, 8, -8, -8);
    const QList<Mini> minis = previews(m_theme);
    // The inner width is split evenly among the minis: 144 pixels give two minis of 72 or one of
    // 144.
    const qreal w = inner.width() / minis.size();
    for (int i = 0; i < minis.size(); ++i)
        paintMini(p, QRectF(inner.left() + i * w, inner.top(), w, 58), minis[i]);

    QFont font = this->font();
    font.setBold(m_current);
    p.setFont(font);
    p.setPen(palette().color(QPalette::Text));
    const QFontMetrics metrics(font);
    const QRectF nameRow(inner.left(), inner.top() + 58 + 6, inner.width(), metrics.height());
    const qreal markSize = metrics.height();
    // Only the current swatch narrows its text rectangle to make room for the mark, but the
    // elision width always leaves that room, so a name ends at the same place whether or not it is
    // checked.
    p.drawText(nameRow.adjusted(0, 0, m_current ? -(markSize + 4) : 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
               metrics.elidedText(m_theme.name, Qt::ElideRight, int(nameRow.width() - markSize - 4)));
    if (m_current) {
        // The check mark, drawn in the accent so it is there whatever icon theme the desktop has.
        const QRectF mark(nameRow.right() - markSize, nameRow.top(), markSize, markSize);
        p.setPen(Qt::NoPen);
        p.setBrush(palette().color(QPalette::Highlight));
        p.drawEllipse(mark.adjusted(1, 1, -1, -1));
        QPen tick(palette().color(QPalette::HighlightedText), 1.8);
        tick.setCapStyle(Qt::RoundCap);
        p.setPen(tick);
        // The tick's points are fractions of the mark's size, so it scales with the font height.
        const qreal s = markSize;
        QPainterPath check;
        check.moveTo(mark.left() + s * 0.28, mark.top() + s * 0.52);
        check.lineTo(mark.left() + s * 0.44, mark.top() + s * 0.68);
        check.lineTo(mark.left() + s * 0.72, mark.top() + s * 0.34);
        p.setBrush(Qt::NoBrush);
        p.drawPath(check);
    }
}

// The engine is captured by reference, so it has to outlive the tab and any render it starts.
AppearanceTab::AppearanceTab(Engine& engine, UserDefaults& defaults, QWidget* parent)
    : AppearanceTab([&engine] { engine.render(); }, defaults, parent)
{
}

AppearanceTab::AppearanceTab(std::function<void()> render, UserDefaults& defaults, QWidget* parent)
    : QWidget(parent), m_render(std::move(render)), m_defaults(defaults)
{
    setObjectName(QStringLiteral("appearanceTab"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Theme"), this);
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    header->addWidget(title);
    m_spinnerRow = new QWidget(this);
    auto* spin = new QHBoxLayout(m_spinnerRow);
    spin->setContentsMargins(8, 0, 0, 0);
    spin->addWidget(BusyBar::make(40, 8, m_spinnerRow));
    auto* redrawing = new QLabel(QStringLiteral("Redrawing the pages…"), m_spinnerRow);
    redrawing->setForegroundRole(QPalette::PlaceholderText);
    spin->addWidget(redrawing);
    m_spinnerRow->hide();
    header->addWidget(m_spinnerRow);
    header->addStretch();
    column->addLayout(header);

    auto* explain =
        new QLabel(QStringLiteral("Colors for every page and the app's own windows. The numbers, charts and "
                                  "files don't change — only how they look."),
                   this);
    explain->setWordWrap(true);
    explain->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(explain);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_grid = new QWidget;
    m_gridLayout = new QGridLayout(m_grid);
    m_gridLayout->setContentsMargins(2, 2, 2, 2);
    m_gridLayout->setHorizontalSpacing(kGap);
    m_gridLayout->setVerticalSpacing(kGap);
    m_gridLayout->setAlignment(Qt::AlignTop);
    scroll->setWidget(m_grid);
    column->addWidget(scroll, 1);

    // The first call of themes() waits until the theme listing has finished, so building the tab
    // can wait for it.
    for (const ThemeInfo& theme : ThemeInfo::themes()) {
        auto* swatch = new ThemeSwatch(theme, m_grid);
        connect(swatch, &QAbstractButton::clicked, this, [this, swatch] { pick(swatch->theme()); });
        m_swatches.append(swatch);
    }
    // The first placement uses the width the tab has now; resizeEvent places the swatches again
    // once the tab is given its real width.
    layoutSwatches();
    markCurrent();
    connect(&m_defaults, &UserDefaults::changed, this, [this](const QString& key) {
        if (key == UserDefaults::Theme)
            markCurrent();
    });
}

void AppearanceTab::markCurrent()
{
    // Two themes with one id: only the first is the chosen one.
    const QString current = m_defaults.theme();
    bool marked = false;
    for (ThemeSwatch* swatch : m_swatches) {
        // With no swatch matching the setting, none is marked.
        const bool mine = !marked && swatch->theme().id == current;
        marked = marked || mine;
        swatch->setCurrent(mine);
    }
}

void AppearanceTab::layoutSwatches()
{
    // 32 is the column's 16-pixel margins on both sides, and 20 more is kept back; the result
    // never falls below one cell's width.
    const int available = qMax(kMinCell, width() - 32 - 20);
    // n columns need n × 160 + (n − 1) × 12 pixels; with 548 available, (548 + 12) / 172 gives 3
    // (504 pixels), since 4 would need 676.
    const int columns = qMax(1, (available + kGap) / (kMinCell + kGap));
    // A resize that keeps the column count leaves the grid as it is.
    if (columns == m_columns)
        return;
    m_columns = columns;
    for (ThemeSwatch* swatch : m_swatches)
        m_gridLayout->removeWidget(swatch);
    // The swatches go in row by row, in the order of the theme list.
    for (int i = 0; i < m_swatches.size(); ++i)
        m_gridLayout->addWidget(m_swatches[i], i / columns, i % columns);
    // Equal stretch makes the swatches in a row share its width evenly.
    for (int c = 0; c < columns; ++c)
        m_gridLayout->setColumnStretch(c, 1);
}

void AppearanceTab::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutSwatches();
}

void AppearanceTab::setWorking(bool working)
{
    // While this is set, pick ignores every click.
    m_working = working;
    m_spinnerRow->setVisible(working);
    for (ThemeSwatch* swatch : m_swatches)
        swatch->setEnabled(!working);
}

void AppearanceTab::pick(const ThemeInfo& theme)
{
    // A click during a render, or on the theme already chosen, does nothing.
    if (m_working || theme.id == m_defaults.theme())
        return;
    // The setting first: every tool of the render below already draws in the new theme.
    m_defaults.setTheme(theme.id);
    setWorking(true);
    // The QPointer lets the main-thread callback see whether the tab was destroyed while the
    // render ran.
    QPointer<AppearanceTab> self(this);
    // The render function is copied into the task, so the background thread never reads the tab's
    // own member.
    inBackground([render = m_render, self] {
        render();
        onMain([self] {
            if (self)
                self->setWorking(false);
            // The notices are posted whether or not the tab still exists.
            NotificationHub::instance().post(Notice::Rendered);
            NotificationHub::instance().post(Notice::PlansRendered);
        });
    });
}
