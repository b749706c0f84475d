#include "platform/gui/Appearance.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QIconEngine>
#include <QLabel>
#include <QPainter>
#include <QPixmapCache>
#include <QPointer>
#include <QWidget>

// The drawings live in a static library's resources: without this the test programs, which have no main of ours,
// would not see them. Outside any namespace, as the resource's initialiser is.
static void loadResources()
{
    static const bool loaded = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    Q_UNUSED(loaded);
}

namespace Appearance {

namespace {

const char* const kTextRole = "appearanceTextRole";
const char* const kSymbol = "appearanceSymbol";
const char* const kSymbolSize = "appearanceSymbolSize";

// Each appearance's own green, red and orange: the light ones deep enough to read on white, the dark ones light
// enough to read on the dark grey.
struct Hues
{
    QColor green, red, orange;
};
const Hues kLight{QColor(0x24, 0x8a, 0x3d), QColor(0xd0, 0x34, 0x2c), QColor(0xc2, 0x5e, 0x00)};
const Hues kDark{QColor(0x4c, 0xd9, 0x6f), QColor(0xff, 0x6b, 0x61), QColor(0xff, 0xa4, 0x3a)};

QColor withAlpha(QColor c, qreal alpha)
{
    c.setAlphaF(float(alpha));
    return c;
}

void paintTextRole(QWidget* widget)
{
    bool ok = false;
    const int role = widget->property(kTextRole).toInt(&ok);
    if (!ok)
        return;
    const QColor c = color(Role(role));
    QPalette p = widget->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::WindowText, c);
        p.setColor(group, QPalette::Text, c);
        p.setColor(group, QPalette::ButtonText, c);
    }
    widget->setPalette(p);
}

// Follows the application's palette: when it changes, the texts given a role take the role's new colour, symbols
// shown as label pictures are drawn again, and rich texts are read again, since a label's links keep the link
// colour they were read with. A style sheet that names palette colours ("palette(base)") keeps the colours it was
// first read with too; it is read again once its widget has the new palette.
class PaletteWatch : public QObject
{
public:
    static void ensure()
    {
        static QPointer<PaletteWatch> watch;
        if (!watch && qApp) {
            watch = new PaletteWatch(qApp);
            qApp->installEventFilter(watch);
        }
    }

protected:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ApplicationPaletteChange && watched == qApp)
            repaintAll();
        else if (event->type() == QEvent::PaletteChange && !m_restyling && watched->isWidgetType())
            restyle(static_cast<QWidget*>(watched));
        return QObject::eventFilter(watched, event);
    }

private:
    void restyle(QWidget* widget)
    {
        const QString sheet = widget->styleSheet();
        if (!sheet.contains(QLatin1String("palette(")))
            return;
        // Reading the sheet again may set the widget's palette once more; that change is not a new one to follow.
        m_restyling = true;
        widget->setStyleSheet(sheet);
        m_restyling = false;
    }

    bool m_restyling = false;

    static void repaintAll()
    {
        const QWidgetList widgets = QApplication::allWidgets();
        for (QWidget* w : widgets) {
            paintTextRole(w);
            auto* label = qobject_cast<QLabel*>(w);
            if (!label)
                continue;
            const QVariant symbol = label->property(kSymbol);
            if (symbol.isValid()) {
                const int size = label->property(kSymbolSize).toInt();
                label->setPixmap(symbol.value<QIcon>().pixmap(QSize(size, size), label->devicePixelRatioF()));
            } else if (label->textFormat() != Qt::PlainText && label->text().contains(QLatin1String("<a "))) {
                const QString text = label->text();
                label->clear();
                label->setText(text);
            }
        }
    }
};

class SymbolEngine : public QIconEngine
{
public:
    SymbolEngine(QString key, Drawing draw, Role role) : m_key(std::move(key)), m_draw(std::move(draw)), m_role(role) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const int side = qMin(rect.width(), rect.height());
        QPixmap pm = scaledPixmap(QSize(side, side) * scale, mode, state, scale);
        const QRect square(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2, side, side);
        painter->drawPixmap(square, pm);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    // `size` is in device pixels, as QIcon asks for it.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        if (scale <= 0)
            scale = 1.0;
        const QPalette palette = QGuiApplication::palette();
        const QColor c = mode == QIcon::Disabled   ? palette.color(QPalette::Disabled, QPalette::WindowText)
                         : mode == QIcon::Selected ? palette.color(QPalette::HighlightedText)
                                                   : color(m_role, palette);
        const int logical = qMax(1, qRound(qMin(size.width(), size.height()) / scale));
        const QString cacheKey =
            QStringLiteral("appearance:%1:%2:%3:%4").arg(m_key).arg(logical).arg(scale).arg(c.rgba(), 0, 16);
        QPixmap pm;
        if (!QPixmapCache::find(cacheKey, &pm)) {
            pm = m_draw(logical, scale, c);
            QPixmapCache::insert(cacheKey, pm);
        }
        return pm;
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        const int side = qMin(size.width(), size.height());
        return QSize(side, side);
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        return {QSize(16, 16), QSize(22, 22), QSize(24, 24), QSize(32, 32), QSize(48, 48)};
    }

    QIconEngine* clone() const override { return new SymbolEngine(m_key, m_draw, m_role); }
    QString key() const override { return QStringLiteral("appearance-symbol"); }
    QString iconName() override { return m_key; }
    bool isNull() override { return false; }

private:
    QString m_key;
    Drawing m_draw;
    Role m_role;
};

} // namespace

bool isDark(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

QColor color(Role role, const QPalette& palette)
{
    const QColor text = palette.color(QPalette::WindowText);
    const Hues& hues = isDark(palette) ? kDark : kLight;
    switch (role) {
    case Role::Primary:
        return text;
    case Role::Secondary:
        return withAlpha(text, 0.62);
    case Role::Tertiary:
        return withAlpha(text, 0.36);
    case Role::Green:
        return hues.green;
    case Role::Red:
        return hues.red;
    case Role::Orange:
        return hues.orange;
    case Role::Accent:
        return palette.color(QPalette::Link);
    }
    return text;
}

QColor color(Role role)
{
    return color(role, QGuiApplication::palette());
}

QString styleColor(Role role, qreal opacity)
{
    QColor c = color(role);
    c.setAlphaF(float(c.alphaF() * opacity));
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

void setTextRole(QWidget* widget, Role role)
{
    if (!widget)
        return;
    PaletteWatch::ensure();
    widget->setProperty(kTextRole, int(role));
    paintTextRole(widget);
}

QIcon symbol(const QString& key, Drawing draw, Role role)
{
    PaletteWatch::ensure();
    return QIcon(new SymbolEngine(key, std::move(draw), role));
}

QIcon bundledSymbol(const QString& name, Role role)
{
    loadResources();
    const QString path = QStringLiteral(":/purslet/icons/") + name + QStringLiteral(".svg");
    if (!QFile::exists(path))
        return {};
    const QIcon drawing(path);
    return symbol(
        name,
        [drawing](int size, qreal scale, const QColor& c) {
            QPixmap pm = drawing.pixmap(QSize(size, size), scale);
            pm.setDevicePixelRatio(scale);
            QPainter p(&pm);
            // The drawing gives the shape; the colour is the role's.
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(QRect(QPoint(0, 0), pm.size()), c);
            return pm;
        },
        role);
}

void setSymbol(QLabel* label, const QIcon& icon, int size)
{
    if (!label)
        return;
    PaletteWatch::ensure();
    label->setProperty(kSymbol, QVariant::fromValue(icon));
    label->setProperty(kSymbolSize, size);
    label->setPixmap(icon.pixmap(QSize(size, size), label->devicePixelRatioF()));
}

} // namespace Appearance
