/*
 * A QLayout that places visible children at their natural sizes in rows and wraps when the next
 * one would pass the width. flow is the one pass behind both measuring (heightForWidth, sizeHint)
 * and placing (setGeometry via placements), so sizes and positions always agree. The layout owns
 * its items and deletes them when destroyed.
 */
#include "board/FlowLayout.h"

#include <QWidget>

#include <algorithm>

FlowLayout::FlowLayout(int spacing, QWidget* parent) : QLayout(parent), m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // Takes items off the front until none are left and deletes each layout item.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::setFlowSpacing(int spacing)
{
    m_spacing = spacing;
    // Invalidating makes the next layout pass use the new gap.
    invalidate();
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

int FlowLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    // Rows keep their children's natural sizes, so the layout asks for no extra room.
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::flow(int width, const QPoint& origin, QList<QRect>* out) const
{
    // Nothing is cached: every pass asks each child for its natural size again.
    int x = 0;
    int y = 0;
    int rowHeight = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize natural = item->sizeHint();
        // The gap after a row's last child does not count: x holds only the widths and gaps before this child.
        if (x > 0 && x + natural.width() > width) {
            y += rowHeight + m_spacing;
            x = 0;
            rowHeight = 0;
        }
        if (out)
            out->append(QRect(origin + QPoint(x, y), natural));
        rowHeight = std::max(rowHeight, natural.height());
        x += natural.width() + m_spacing;
    }
    // The bottom of the last row, or 0 when no child is visible.
    return y + rowHeight;
}

QSize FlowLayout::measure(std::optional<int> width) const
{
    const QMargins m = contentsMargins();
    // A width smaller than the margins is clamped to 0.
    const int inner = width ? std::max(0, *width - m.left() - m.right()) : 600;
    return QSize(inner + m.left() + m.right(), flow(inner, {}, nullptr) + m.top() + m.bottom());
}

QList<QRect> FlowLayout::placements(const QRect& rect) const
{
    QList<QRect> out;
    const QRect inner = rect.marginsRemoved(contentsMargins());
    flow(inner.width(), inner.topLeft(), &out);
    return out;
}

int FlowLayout::heightForWidth(int width) const
{
    return measure(width).height();
}

QSize FlowLayout::minimumSize() const
{
    // The narrowest the flow can go is its widest child on a row of its own.
    QSize size;
    for (QLayoutItem* item : m_items)
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
    return measure(std::nullopt);
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const QList<QRect> places = placements(rect);
    qsizetype at = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        // flow skips empty items the same way, so the rectangles line up with the visible items in
        // order.
        item->setGeometry(places.at(at++));
    }
}
