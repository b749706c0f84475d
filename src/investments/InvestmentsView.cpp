#include "investments/InvestmentsView.h"

#include "app/Placeholder.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

TickerModel& TickerModel::shared()
{
    static TickerModel* model = new TickerModel;
    return *model;
}

TickerModel::TickerModel(QObject* parent) : QObject(parent) {}

void TickerModel::start(int minutes)
{
    m_minutes = qMax(1, minutes);
    m_running = true;
}

void TickerModel::refresh() {}

void TickerModel::stop()
{
    m_running = false;
}

TickerStrip::TickerStrip(TickerModel&, bool hide, QWidget* parent) : QWidget(parent), m_hide(hide)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 2, 8, 2);
    auto* label = new QLabel(QStringLiteral("Quotes — not available yet."), this);
    label->setTextFormat(Qt::PlainText);
    row->addWidget(label);
    setFixedHeight(24);
    setCursor(Qt::PointingHandCursor);
}

void TickerStrip::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped();
    QWidget::mouseReleaseEvent(event);
}

InvestmentsSheet::InvestmentsSheet(Engine&, QWidget* parent) : QDialog(parent)
{
    fillPlaceholderSheet(this, QStringLiteral("Investments"));
}
