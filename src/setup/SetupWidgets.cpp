/*
 * Builds the shared pieces of the setup screens: theme colours, wrapping plain-text labels, a
 * styling helper that keeps track of a label's first font size, heading blocks, and rows that pair
 * a symbol with text. Each colour function asks Appearance again on every call, and nothing is
 * cached here. SymbolView draws every symbol itself with QPainter. It picks a shape from the
 * symbol's name and scales each coordinate by its square pixel size. bullet puts a SymbolView
 * beside a label, and bullets stacks those rows in a new layout that the caller must install.
 * defaultOpener passes addresses to QDesktopServices.
 */
#include "setup/SetupWidgets.h"

#include "platform/gui/Appearance.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <QVBoxLayout>

namespace SetupLook {

// The current appearance's colours, so the Setup tab, the wizard and the sheets read on a dark theme too.
QColor green()
{
    // Each call reads the colour again from Appearance, so a widget built later gets whatever
    // Appearance reports at that moment.
    return Appearance::color(Appearance::Role::Green);
}
QColor red()
{
    return Appearance::color(Appearance::Role::Red);
}
QColor orange()
{
    return Appearance::color(Appearance::Role::Orange);
}
QColor secondary()
{
    return Appearance::color(Appearance::Role::Secondary);
}
QColor accent()
{
    return Appearance::color(Appearance::Role::Accent);
}

QLabel* text(const QString& content, QWidget* parent, bool selectable)
{
    auto* label = new QLabel(content, parent);
    // Plain text stops Qt's automatic rich-text detection, so content that looks like HTML is
    // shown literally.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // A Minimum vertical policy lets wrapped text grow as tall as its lines need without being
    // squeezed below its height hint.
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    if (selectable)
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

void style(QLabel* label, const QColor& color, double pointDelta, bool bold)
{
    QPalette palette = label->palette();
    // Both WindowText and Text are set, so the colour shows whichever role the current style uses
    // to draw label text.
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    label->setPalette(palette);
    QFont font = label->font();
    // The delta is taken from the size the label had before it was first styled, so a status line styled again at
    // every update keeps its size.
    const char* const base = "pursletBasePointSize";
    // The first call records the label's size, and later calls work from that record. For example,
    // a 13-point label styled with +2 becomes 15, and styling it again with +2 still gives 15, not
    // 17.
    if (!label->property(base).isValid())
        label->setProperty(base, font.pointSizeF());
    // A font sized in pixels reports a point size of -1, so the size is left alone and only the
    // bold flag changes. A delta of -10 on 13 points is held at the 6-point floor.
    if (const double points = label->property(base).toDouble(); points > 0)
        font.setPointSizeF(std::max(6.0, points + pointDelta));
    font.setBold(bold);
    label->setFont(font);
}

// The heading is enlarged directly rather than through style(), so it gets no base-size property.
// The object name lets code or style sheets find it.
QWidget* titleBlock(const QString& heading, const QString& paragraph, QWidget* parent)
{
    auto* block = new QWidget(parent);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* head = text(heading, block);
    QFont font = head->font();
    font.setPointSizeF(font.pointSizeF() + 8);
    font.setBold(true);
    head->setFont(font);
    head->setObjectName(QStringLiteral("heading"));
    column->addWidget(head);
    auto* body = text(paragraph, block);
    style(body, secondary());
    column->addWidget(body);
    return block;
}

QWidget* bullet(const QString& symbol, const QString& content, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    // The fixed 20-pixel column keeps text aligned across rows. The 2-pixel top margin lines the
    // 18-pixel symbol up with the first text line. The trailing stretch keeps the symbol at the
    // top when the text wraps to several lines.
    auto* holder = new QWidget(row);
    holder->setFixedWidth(20);
    auto* holderColumn = new QVBoxLayout(holder);
    holderColumn->setContentsMargins(0, 2, 0, 0);
    holderColumn->addWidget(new SymbolView(symbol, secondary(), 18, holder));
    holderColumn->addStretch(1);
    line->addWidget(holder, 0, Qt::AlignTop);
    auto* label = text(content, row);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    line->addWidget(label, 1, Qt::AlignTop);
    return row;
}

QVBoxLayout* bullets(const QList<std::pair<QString, QString>>& items, QWidget* parent)
{
    // The layout has no parent. The caller must add it to a widget or layout, and until then the
    // rows are only children of `parent`.
    auto* column = new QVBoxLayout;
    column->setSpacing(10);
    for (const auto& [symbol, text] : items)
        column->addWidget(bullet(symbol, text, parent));
    return column;
}

Opener defaultOpener()
{
    return [](const QUrl& url) { QDesktopServices::openUrl(url); };
}

} // namespace SetupLook

SymbolView::SymbolView(const QString& name, const QColor& color, int size, QWidget* parent)
    : QWidget(parent), m_name(name), m_color(color), m_size(size)
{
    // The fixed square size keeps layouts from stretching the symbol, because all painting
    // coordinates are fractions of m_size.
    setFixedSize(size, size);
}

void SymbolView::setSymbol(const QString& name, const QColor& color)
{
    m_name = name;
    m_color = color;
    update();
}

void SymbolView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = m_size;
    // The stroke is a twelfth of the size, with a 1.2-pixel minimum: 18 pixels gives 1.5, and 12
    // pixels gives 1.2 rather than 1. The box is inset by the stroke width so outlines are not
    // clipped at the edges.
    const double w = std::max(1.2, s / 12.0);
    QPen pen(m_color, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    const QRectF box(w, w, s - 2 * w, s - 2 * w);
    const QString& n = m_name;

    // The glyph is drawn bold and centred in the box, at a pixel size no smaller than 6.
    // Afterwards the outline pen is restored.
    auto glyph = [&](const QString& text, const QColor& color, double scale) {
        QFont font = p.font();
        font.setBold(true);
        font.setPixelSize(std::max(6, int(s * scale)));
        p.setFont(font);
        p.setPen(color);
        p.drawText(box, Qt::AlignCenter, text);
        p.setPen(pen);
    };

    if (n.endsWith(QLatin1String(".circle.fill"))) {
        p.setBrush(m_color);
        p.setPen(Qt::NoPen);
        p.drawEllipse(box);
        QPen white(Qt::white, w * 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(white);
        // Names beginning with "checkmark" get a white tick, and any other name ending in
        // ".circle.fill" gets a white cross. The pen is 1.4 times the outline width so the mark
        // stands out on the fill.
        if (n.startsWith(QLatin1String("checkmark"))) {
            QPainterPath tick;
            tick.moveTo(s * 0.30, s * 0.52);
            tick.lineTo(s * 0.44, s * 0.66);
            tick.lineTo(s * 0.70, s * 0.36);
            p.setBrush(Qt::NoBrush);
            p.drawPath(tick);
        } else {
            p.drawLine(QPointF(s * 0.35, s * 0.35), QPointF(s * 0.65, s * 0.65));
            p.drawLine(QPointF(s * 0.65, s * 0.35), QPointF(s * 0.35, s * 0.65));
        }
        return;
    }
    if (n == QLatin1String("circle")) {
        p.drawEllipse(box);
        return;
    }
    if (n.endsWith(QLatin1String(".circle"))) {
        p.drawEllipse(box);
        // The text before the first dot goes inside the ring, so "1.circle" shows "1". Names
        // starting with "dollarsign" show "$" instead.
        const QString inner =
            n.startsWith(QLatin1String("dollarsign")) ? QStringLiteral("$") : n.section(QLatin1Char('.'), 0, 0);
        glyph(inner, m_color, 0.55);
        return;
    }
    if (n == QLatin1String("exclamationmark.triangle.fill")) {
        QPainterPath tri;
        tri.moveTo(s * 0.5, s * 0.08);
        tri.lineTo(s * 0.95, s * 0.90);
        tri.lineTo(s * 0.05, s * 0.90);
        tri.closeSubpath();
        p.setBrush(m_color);
        p.drawPath(tri);
        // The text rectangle is moved down by 0.18 of the size so the "!" sits in the wider lower
        // part of the triangle.
        QRectF lower = box.adjusted(0, s * 0.18, 0, 0);
        QFont font = p.font();
        font.setBold(true);
        font.setPixelSize(int(s * 0.55));
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(lower, Qt::AlignCenter, QStringLiteral("!"));
        return;
    }
    if (n == QLatin1String("folder")) {
        QPainterPath path;
        path.moveTo(s * 0.08, s * 0.25);
        path.lineTo(s * 0.40, s * 0.25);
        path.lineTo(s * 0.48, s * 0.34);
        path.lineTo(s * 0.92, s * 0.34);
        path.lineTo(s * 0.92, s * 0.82);
        path.lineTo(s * 0.08, s * 0.82);
        path.closeSubpath();
        p.drawPath(path);
        return;
    }
    if (n == QLatin1String("clock")) {
        p.drawEllipse(box);
        p.drawLine(QPointF(s * 0.5, s * 0.5), QPointF(s * 0.5, s * 0.25));
        p.drawLine(QPointF(s * 0.5, s * 0.5), QPointF(s * 0.68, s * 0.58));
        return;
    }
    if (n == QLatin1String("lock.shield")) {
        QPainterPath shield;
        shield.moveTo(s * 0.5, s * 0.06);
        shield.lineTo(s * 0.88, s * 0.20);
        shield.cubicTo(s * 0.88, s * 0.62, s * 0.70, s * 0.82, s * 0.5, s * 0.94);
        shield.cubicTo(s * 0.30, s * 0.82, s * 0.12, s * 0.62, s * 0.12, s * 0.20);
        shield.closeSubpath();
        p.drawPath(shield);
        p.drawRect(QRectF(s * 0.36, s * 0.46, s * 0.28, s * 0.22));
        // Qt measures arc angles in sixteenths of a degree, so this is a half circle from 0 to 180
        // degrees drawn above the lock body, forming the shackle.
        p.drawArc(QRectF(s * 0.40, s * 0.30, s * 0.20, s * 0.24), 0, 180 * 16);
        return;
    }
    if (n == QLatin1String("doc.badge.plus")) {
        p.drawRect(QRectF(s * 0.18, s * 0.08, s * 0.52, s * 0.76));
        p.setBrush(m_color);
        p.drawEllipse(QRectF(s * 0.52, s * 0.52, s * 0.42, s * 0.42));
        QPen white(Qt::white, w, Qt::SolidLine, Qt::RoundCap);
        p.setPen(white);
        p.drawLine(QPointF(s * 0.73, s * 0.61), QPointF(s * 0.73, s * 0.85));
        p.drawLine(QPointF(s * 0.61, s * 0.73), QPointF(s * 0.85, s * 0.73));
        return;
    }
    if (n == QLatin1String("calendar")) {
        p.drawRoundedRect(QRectF(s * 0.10, s * 0.16, s * 0.80, s * 0.72), s * 0.08, s * 0.08);
        p.drawLine(QPointF(s * 0.10, s * 0.36), QPointF(s * 0.90, s * 0.36));
        p.drawLine(QPointF(s * 0.32, s * 0.08), QPointF(s * 0.32, s * 0.22));
        p.drawLine(QPointF(s * 0.68, s * 0.08), QPointF(s * 0.68, s * 0.22));
        return;
    }
    if (n == QLatin1String("rectangle.stack")) {
        p.drawRoundedRect(QRectF(s * 0.10, s * 0.34, s * 0.80, s * 0.56), s * 0.06, s * 0.06);
        p.drawLine(QPointF(s * 0.18, s * 0.22), QPointF(s * 0.82, s * 0.22));
        p.drawLine(QPointF(s * 0.26, s * 0.10), QPointF(s * 0.74, s * 0.10));
        return;
    }
    if (n == QLatin1String("eye.slash")) {
        QPainterPath eye;
        eye.moveTo(s * 0.06, s * 0.5);
        eye.quadTo(s * 0.5, s * 0.06, s * 0.94, s * 0.5);
        eye.quadTo(s * 0.5, s * 0.94, s * 0.06, s * 0.5);
        p.drawPath(eye);
        p.drawEllipse(QPointF(s * 0.5, s * 0.5), s * 0.12, s * 0.12);
        p.drawLine(QPointF(s * 0.16, s * 0.86), QPointF(s * 0.84, s * 0.14));
        return;
    }
    // Any name not matched above draws a centred dot, so an unknown symbol still shows something.
    glyph(QStringLiteral("•"), m_color, 0.6);
}
