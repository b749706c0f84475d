#pragma once

#include <QLayout>
#include <QList>

#include <optional>

// Places its children left to right at their natural sizes and starts a new row when the next child would not fit,
// like words in a paragraph. Rows are top-aligned; children are neither stretched nor centred. A child wider than
// the row sits alone at the start of its own row and may reach past the right edge.
class FlowLayout : public QLayout
{
    Q_OBJECT
public:
    explicit FlowLayout(int spacing = 6, QWidget* parent = nullptr);
    ~FlowLayout() override;

    // The gap between neighbours in a row and between rows.
    int flowSpacing() const { return m_spacing; }
    void setFlowSpacing(int spacing);

    // The size the children need in a row of `width` (600 when none is proposed): always that width, and as tall
    // as the rows they wrap into. Margins are added around it.
    QSize measure(std::optional<int> width) const;
    // Where each visible child goes in `rect`, in order.
    QList<QRect> placements(const QRect& rect) const;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Runs the wrap over the visible children in a row of `width`; returns the height used.
    int flow(int width, const QPoint& origin, QList<QRect>* out) const;

    QList<QLayoutItem*> m_items;
    int m_spacing = 6;
};
