#pragma once

#include <QAbstractButton>
#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>

class FlowLayout;

// One clickable chip: a label and a smaller, fainter detail on a capsule. Selected chips take the accent colour.
// While numbers are hidden the detail (the chip's figures) is blurred; the label stays readable.
class FlowChip : public QAbstractButton
{
    Q_OBJECT
public:
    FlowChip(const QString& label, const QString& detail, bool selected, QWidget* parent = nullptr);

    QString label() const { return m_label; }
    QString detail() const { return m_detail; }
    bool selected() const { return m_selected; }
    void setSelected(bool selected);
    bool detailHidden() const { return m_hideDetail; }
    void setHideDetail(bool hide);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont detailFont() const;

    QString m_label;
    QString m_detail;
    bool m_selected = false;
    bool m_hideDetail = false;
};

// A set of chips that wrap like words. A chip is one item of the list, not one label: two items with the same
// label are two chips, and both report that label when clicked.
class FlowChips : public QWidget
{
    Q_OBJECT
public:
    struct Item
    {
        QString label;
        QString detail;
        bool operator==(const Item&) const = default;
    };
    using Tap = std::function<void(const QString& label)>;

    FlowChips(const QList<Item>& items, const QSet<QString>& selected, Tap tap, QWidget* parent = nullptr);
    explicit FlowChips(QWidget* parent = nullptr);

    // Redraws the chips for new items and a new selection; the owner calls it whenever its values change.
    void setItems(const QList<Item>& items, const QSet<QString>& selected);
    void setSelected(const QSet<QString>& selected);
    void setTap(Tap tap) { m_tap = std::move(tap); }
    // Blurs every chip's detail while true, those made later too.
    void setHideDetails(bool hide);
    bool detailsHidden() const { return m_hideDetails; }

    QList<Item> items() const { return m_items; }
    QList<FlowChip*> chips() const { return m_chips; }

    // A label is selected when the set holds it as written or lower-cased.
    static bool isSelected(const QString& label, const QSet<QString>& selected);

signals:
    void tapped(const QString& label);

private:
    FlowLayout* m_layout = nullptr;
    QList<Item> m_items;
    QSet<QString> m_selected;
    QList<FlowChip*> m_chips;
    Tap m_tap;
    bool m_hideDetails = false;
};
