#pragma once

#include <QColor>
#include <QLabel>
#include <QList>
#include <QVBoxLayout>
#include <QString>
#include <QWidget>

#include <functional>
#include <utility>

class QBoxLayout;
class QUrl;

// Small building blocks the Setup tab, the first-run wizard and the setup sheets share.
namespace SetupLook {

QColor green();
QColor red();
QColor orange();
QColor secondary();
QColor accent();

// A wrapping plain-text label; `selectable` lets the person copy it.
QLabel* text(const QString& text, QWidget* parent, bool selectable = false);
// `label` in the secondary colour (or `color`), at `pointDelta` from the base font size, bold when asked.
void style(QLabel* label, const QColor& color, double pointDelta = 0, bool bold = false);

// The heading and its paragraph.
QWidget* titleBlock(const QString& heading, const QString& paragraph, QWidget* parent);
// A symbol beside wrapping text.
QWidget* bullet(const QString& symbol, const QString& text, QWidget* parent);
// A column of such bullets, each a symbol and its text.
QVBoxLayout* bullets(const QList<std::pair<QString, QString>>& items, QWidget* parent);

// Opens a web address or a folder; tests replace it.
using Opener = std::function<void(const QUrl&)>;
Opener defaultOpener();

} // namespace SetupLook

// A small drawn symbol, named as the design names them ("checkmark.circle.fill", "1.circle", "folder", …).
class SymbolView : public QWidget
{
    Q_OBJECT
public:
    SymbolView(const QString& name, const QColor& color, int size, QWidget* parent = nullptr);
    void setSymbol(const QString& name, const QColor& color);
    QString symbol() const { return m_name; }
    QSize sizeHint() const override { return QSize(m_size, m_size); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    QColor m_color;
    int m_size;
};
