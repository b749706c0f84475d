/*
 * Maps each tone to an appearance role and colour, and paints the named status symbols by hand
 * with QPainter onto transparent pixmaps. pixmap sizes its pixmap in device pixels but paints in
 * logical units, laying every shape out inside one inset box with a stroke width that grows with
 * the size. drawCheck and drawCross are shared by the filled and outlined variants, which pass
 * white or the tone colour for the mark. icon hands the appearance layer a name under "symbols/",
 * a drawer that calls pixmap with whatever size, scale and colour it is given, and the role of the
 * tone.
 */
#include "statements/Symbols.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace Symbols {

Appearance::Role role(Tone tone)
{
    // The switch covers all five tones; the return after it runs only for a value outside the
    // enum, which falls back to Primary.
    switch (tone) {
    case Tone::Primary:
        return Appearance::Role::Primary;
    case Tone::Secondary:
        return Appearance::Role::Secondary;
    case Tone::Green:
        return Appearance::Role::Green;
    case Tone::Red:
        return Appearance::Role::Red;
    case Tone::Orange:
        return Appearance::Role::Orange;
    }
    return Appearance::Role::Primary;
}

QColor color(Tone tone)
{
    return Appearance::color(role(tone));
}

namespace {

// The tick is a two-segment open path placed in fractions of r, so it scales with the box; the
// round caps and joins keep its corner smooth.
void drawCheck(QPainter& p, const QRectF& r, const QColor& c, qreal width)
{
    QPen pen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    path.moveTo(r.left() + r.width() * 0.28, r.top() + r.height() * 0.52);
    path.lineTo(r.left() + r.width() * 0.44, r.top() + r.height() * 0.68);
    path.lineTo(r.left() + r.width() * 0.74, r.top() + r.height() * 0.34);
    p.drawPath(path);
}

void drawCross(QPainter& p, const QRectF& r, const QColor& c, qreal width)
{
    p.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap));
    // Each stroke is inset 32% of the width from the corners on both axes, which fits the square
    // box pixmap passes.
    const qreal in = r.width() * 0.32;
    p.drawLine(QPointF(r.left() + in, r.top() + in), QPointF(r.right() - in, r.bottom() - in));
    p.drawLine(QPointF(r.right() - in, r.top() + in), QPointF(r.left() + in, r.bottom() - in));
}

} // namespace

QPixmap pixmap(const QString& name, const QColor& c, int size, qreal scale)
{
    // The backing store is in device pixels: size 18 at scale 2 gives 36×36, and the pixel ratio
    // lets the painter keep working in 18-unit logical coordinates.
    QPixmap pm(QSize(size, size) * scale);
    pm.setDevicePixelRatio(scale);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    // The 1.5 inset keeps round caps and antialiased edges inside the pixmap; at size 18 the box
    // is 15 wide.
    const QRectF box(1.5, 1.5, s - 3, s - 3);
    // The stroke grows with size but never drops below 1.4: at 18 it is 18/11 ≈ 1.64, and at 15 or
    // less the floor applies.
    const qreal line = qMax<qreal>(1.4, s / 11.0);
    const QColor paper = Qt::white;

    if (name == QLatin1String("checkmark.seal.fill")) {
        QPainterPath seal;
        const QPointF centre = box.center();
        const int points = 12;
        // i runs 0 to 24 inclusive, so the last vertex lands on angle 2π and repeats the first,
        // closing the outline; even vertices sit at half the box width and odd ones at 0.43,
        // giving twelve points.
        for (int i = 0; i <= points * 2; ++i) {
            const qreal angle = M_PI * i / points;
            const qreal radius = (i % 2 ? 0.43 : 0.5) * box.width();
            const QPointF pt(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
            i == 0 ? seal.moveTo(pt) : seal.lineTo(pt);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawPath(seal);
        drawCheck(p, box, paper, line);
    } else if (name == QLatin1String("exclamationmark.triangle.fill")) {
        QPainterPath tri;
        tri.moveTo(box.center().x(), box.top());
        tri.lineTo(box.right(), box.bottom() - 1);
        tri.lineTo(box.left(), box.bottom() - 1);
        tri.closeSubpath();
        // Stroking the triangle in its own fill colour with round joins softens its corners.
        p.setPen(QPen(c, line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(c);
        p.drawPath(tri);
        p.setPen(QPen(paper, line, Qt::SolidLine, Qt::RoundCap));
        const qreal x = box.center().x();
        // The white bar runs from 36% to 62% of the height; the dot at 78% is a single point drawn
        // with the same pen.
        p.drawLine(QPointF(x, box.top() + box.height() * 0.36), QPointF(x, box.top() + box.height() * 0.62));
        p.drawPoint(QPointF(x, box.top() + box.height() * 0.78));
    } else if (name == QLatin1String("circle.dashed")) {
        // Qt dash lengths are in pen widths: two widths drawn, then 1.6 left blank, around the
        // circle.
        QPen pen(c, line, Qt::CustomDashLine, Qt::FlatCap);
        pen.setDashPattern({2.0, 1.6});
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(box.adjusted(1, 1, -1, -1));
    } else if (name == QLatin1String("doc")) {
        // The page is 64% of the box width with 18% on each side, and its top-right corner is cut
        // off diagonally by 35% of the page width.
        const QRectF page(box.left() + box.width() * 0.18, box.top(), box.width() * 0.64, box.height());
        QPainterPath path;
        const qreal fold = page.width() * 0.35;
        path.moveTo(page.left(), page.top());
        path.lineTo(page.right() - fold, page.top());
        path.lineTo(page.right(), page.top() + fold);
        path.lineTo(page.right(), page.bottom());
        path.lineTo(page.left(), page.bottom());
        path.closeSubpath();
        p.setPen(QPen(c, line * 0.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    } else if (name == QLatin1String("checkmark.circle") || name == QLatin1String("checkmark.circle.fill")) {
        // One branch serves both names: the filled one is a solid disc with a white tick, the
        // plain one an outline with the tick in c.
        const bool fill = name.endsWith(QLatin1String(".fill"));
        p.setPen(fill ? Qt::NoPen : QPen(c, line * 0.8));
        p.setBrush(fill ? QBrush(c) : Qt::NoBrush);
        p.drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
        drawCheck(p, box, fill ? paper : c, line);
    } else if (name == QLatin1String("xmark.octagon.fill")) {
        QPainterPath oct;
        const QPointF centre = box.center();
        for (int i = 0; i < 8; ++i) {
            // Starting at π/8 and stepping π/4 puts flat edges at the top, bottom and sides; for a
            // 15-wide box the radius is 7.8, leaving the edges about 7.2 from the centre.
            const qreal angle = M_PI / 8 + M_PI * i / 4;
            const QPointF pt(centre.x() + 0.52 * box.width() * std::cos(angle),
                             centre.y() + 0.52 * box.height() * std::sin(angle));
            i == 0 ? oct.moveTo(pt) : oct.lineTo(pt);
        }
        oct.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawPath(oct);
        drawCross(p, box, paper, line);
    } else if (name == QLatin1String("xmark.circle")) {
        p.setPen(QPen(c, line * 0.8));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
        // The cross is a little thinner here than the stroke used on the octagon.
        drawCross(p, box, c, line * 0.9);
    } else if (name == QLatin1String("arrow.right")) {
        p.setPen(QPen(c, line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const qreal y = box.center().y();
        p.drawLine(QPointF(box.left() + 1, y), QPointF(box.right() - 1, y));
        // Both arrowhead strokes start at the tip and go back 35% of the width and 30% of the
        // height up or down.
        p.drawLine(QPointF(box.right() - 1, y), QPointF(box.right() - box.width() * 0.35, y - box.height() * 0.3));
        p.drawLine(QPointF(box.right() - 1, y), QPointF(box.right() - box.width() * 0.35, y + box.height() * 0.3));
    } else if (name == QLatin1String("trash")) {
        p.setPen(QPen(c, line * 0.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        // The lid sits at 22% of the height, with a handle 30% of the width across the top; the
        // can narrows from an 18% inset at the lid to 26% at the bottom and stays open at the top.
        const qreal top = box.top() + box.height() * 0.22;
        p.drawLine(QPointF(box.left() + 1, top), QPointF(box.right() - 1, top));
        p.drawLine(QPointF(box.center().x() - box.width() * 0.15, box.top() + 1),
                   QPointF(box.center().x() + box.width() * 0.15, box.top() + 1));
        QPainterPath can;
        can.moveTo(box.left() + box.width() * 0.18, top);
        can.lineTo(box.left() + box.width() * 0.26, box.bottom());
        can.lineTo(box.right() - box.width() * 0.26, box.bottom());
        can.lineTo(box.right() - box.width() * 0.18, top);
        p.drawPath(can);
    } else {
        // An unknown name still gives a visible outlined square, inset two more units inside the
        // box.
        p.setPen(QPen(c, line));
        p.setBrush(Qt::NoBrush);
        p.drawRect(box.adjusted(2, 2, -2, -2));
    }
    return pm;
}

QIcon icon(const QString& name, Tone tone)
{
    // The drawer captures name by value, so it stays usable after this call returns.
    return Appearance::symbol(
        QStringLiteral("symbols/") + name,
        [name](int size, qreal scale, const QColor& c) { return pixmap(name, c, size, scale); }, role(tone));
}

} // namespace Symbols
