#pragma once

#include <QColor>
#include <QWidget>

// The eight card colours as dots; the dot whose text equals the card's colour exactly wears a ring.
class ColorDots : public QWidget
{
    Q_OBJECT
public:
    ColorDots(int spacing, QWidget* parent = nullptr);

    void setCurrent(const QString& color);
    QString current() const { return m_current; }
    // The ring's colour: the paper's ink on a card header, the text colour elsewhere.
    void setRingColor(const QColor& color);
    // The palette entry under a point, or -1.
    int dotAt(const QPoint& point) const;
    QRect dotRect(int index) const;

    QSize sizeHint() const override;

signals:
    void picked(const QString& color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int m_spacing;
    QString m_current;
    QColor m_ring;
};
