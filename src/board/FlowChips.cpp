/*
 * FlowChip paints one capsule button with a label and an optional smaller detail that can be
 * blurred; FlowChips makes one chip per item inside a FlowLayout. FlowChips keeps the items, the
 * selection set and the hide-details flag, so chips made later start in the same state. Clicks
 * call the tap callback and then emit tapped with the chip's label. setItems rebuilds the chips
 * only when the items differ, and otherwise just refreshes the selection.
 */
#include "board/FlowChips.h"

#include "board/FlowLayout.h"
#include "platform/gui/Blur.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int chipPadX = 9;
constexpr int chipPadY = 4;
constexpr int chipGap = 5;
// The blur of a chip's detail, in points, as on a note's caption-sized figures.
constexpr int detailBlur = 5;
} // namespace

FlowChip::FlowChip(const QString& label, const QString& detail, bool selected, QWidget* parent)
    : QAbstractButton(parent), m_label(label), m_detail(detail), m_selected(selected)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Label and detail joined by one space, or the bare label when there is no detail.
    setAccessibleName(detail.isEmpty() ? label : label + QLatin1Char(' ') + detail);
    setText(label);
}

void FlowChip::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

void FlowChip::setHideDetail(bool hide)
{
    if (m_hideDetail == hide)
        return;
    m_hideDetail = hide;
    update();
}

QFont FlowChip::detailFont() const
{
    QFont small = font();
    // 82 % of the label's point size, so a 12-point label gives a 9.84-point detail.
    small.setPointSizeF(font().pointSizeF() * 0.82);
    return small;
}

QSize FlowChip::sizeHint() const
{
    const QFontMetrics labelMetrics(font());
    const QFontMetrics detailMetrics(detailFont());
    // A label 40 wide with a detail 30 wide gives 40 + 5 + 30 + 18 = 93 pixels; the height is the
    // taller font plus 8.
    int width = labelMetrics.horizontalAdvance(m_label);
    if (!m_detail.isEmpty())
        width += chipGap + detailMetrics.horizontalAdvance(m_detail);
    const int height = std::max(labelMetrics.height(), detailMetrics.height());
    return QSize(width + 2 * chipPadX, height + 2 * chipPadY);
}

QSize FlowChip::minimumSizeHint() const
{
    // The minimum equals the natural size, so a layout never squeezes a chip below it.
    return sizeHint();
}

void FlowChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath capsule;
    // A radius of half the height gives fully rounded ends.
    capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);

    QColor fill;
    QColor text;
    if (m_selected) {
        fill = palette().color(QPalette::Highlight);
        fill.setAlphaF(0.85f);
        text = Qt::white;
    } else {
        fill = palette().color(QPalette::PlaceholderText);
        // An unselected chip is darkest while pressed (0.26), lighter while hovered (0.2) and
        // faintest at rest (0.14).
        fill.setAlphaF(isDown() ? 0.26f : (underMouse() ? 0.2f : 0.14f));
        text = palette().color(QPalette::WindowText);
    }
    p.fillPath(capsule, fill);
    if (hasFocus()) {
        QColor ring = palette().color(QPalette::Highlight);
        p.setPen(QPen(ring, 1.5));
        p.drawPath(capsule);
    }

    const QFontMetrics labelMetrics(font());
    const int labelWidth = labelMetrics.horizontalAdvance(m_label);
    const QRect content = rect().adjusted(chipPadX, chipPadY, -chipPadX, -chipPadY);
    p.setPen(text);
    p.setFont(font());
    // The label's box is exactly its advance wide, so the detail area can start right after it.
    p.drawText(QRect(content.left(), content.top(), labelWidth, content.height()), Qt::AlignLeft | Qt::AlignVCenter,
               m_label);
    if (!m_detail.isEmpty()) {
        QColor faint = text;
        faint.setAlphaF(0.7f);
        // The detail gets whatever content width is left after the label and the gap.
        const QRect area(content.left() + labelWidth + chipGap, content.top(), content.width() - labelWidth - chipGap,
                         content.height());
        // The blur spreads past the detail: the capsule keeps it off the window behind the chip, and the middle of
        // the gap off the label.
        QPainterPath detailSide;
        // With a gap of 5 the clip starts 2.5 pixels left of the detail and runs to the chip's
        // right edge.
        detailSide.addRect(QRectF(area.left() - chipGap / 2.0, 0, width() - area.left() + chipGap / 2.0, height()));
        p.setClipPath(capsule.intersected(detailSide));
        // A radius of 0 draws the detail sharp when it is not hidden.
        Blur::paint(p, area, m_hideDetail ? detailBlur : 0, [&](QPainter& q) {
            q.setPen(faint);
            q.setFont(detailFont());
            q.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, m_detail);
        });
    }
}

FlowChips::FlowChips(const QList<Item>& items, const QSet<QString>& selected, Tap tap, QWidget* parent)
    : FlowChips(parent)
{
    m_tap = std::move(tap);
    setItems(items, selected);
}

FlowChips::FlowChips(QWidget* parent) : QWidget(parent)
{
    m_layout = new FlowLayout(6, this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Height-for-width lets the parent give the widget the height its wrapped rows need at the
    // width it gets.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

bool FlowChips::isSelected(const QString& label, const QSet<QString>& selected)
{
    // A lower-cased set entry also matches: {"food"} selects a chip labelled Food, but {"Food"}
    // does not select one labelled food.
    return selected.contains(label) || selected.contains(label.toLower());
}

void FlowChips::setItems(const QList<Item>& items, const QSet<QString>& selected)
{
    // Equal items keep their chips and connections; only the selection is refreshed.
    if (items == m_items) {
        setSelected(selected);
        return;
    }
    for (FlowChip* chip : std::as_const(m_chips)) {
        m_layout->removeWidget(chip);
        // deleteLater, since the chip whose click led here may still be in its own clicked
        // handler.
        chip->deleteLater();
    }
    m_chips.clear();
    m_items = items;
    m_selected = selected;
    for (const Item& item : items) {
        auto* chip = new FlowChip(item.label, item.detail, isSelected(item.label, selected), this);
        chip->setHideDetail(m_hideDetails);
        const QString label = item.label;
        // The label is captured by value and m_tap is read at click time, so a later setTap also
        // reaches older chips.
        connect(chip, &QAbstractButton::clicked, this, [this, label] {
            if (m_tap)
                m_tap(label);
            emit tapped(label);
        });
        m_layout->addWidget(chip);
        m_chips.append(chip);
    }
    // Tells the parent the wrapped height may have changed.
    updateGeometry();
}

void FlowChips::setSelected(const QSet<QString>& selected)
{
    m_selected = selected;
    for (FlowChip* chip : std::as_const(m_chips))
        chip->setSelected(isSelected(chip->label(), selected));
}

void FlowChips::setHideDetails(bool hide)
{
    m_hideDetails = hide;
    // Existing chips change now; setItems hands the stored flag to chips made later.
    for (FlowChip* chip : std::as_const(m_chips))
        chip->setHideDetail(hide);
}
