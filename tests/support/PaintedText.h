#pragma once

// Every text a widget paints, as the person would read it off the screen: the widget (and its children) drawn onto
// a device that keeps the text of each line drawn instead of its pixels. Labels, buttons, fields, the board's own
// painted notes: whatever reaches the screen as text is there, and nothing that does not.

#include <QLayout>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPainter>
#include <QStringList>
#include <QTextItem>
#include <QWidget>

class PaintedText : public QPaintDevice
{
public:
    explicit PaintedText(const QSize& size) : m_engine(this), m_size(size) {}

    // The texts `widget` paints, in the order painted.
    static QStringList of(QWidget* widget)
    {
        widget->ensurePolished();
        if (widget->layout())
            widget->layout()->activate();
        PaintedText device(widget->size().expandedTo(QSize(1, 1)));
        widget->render(&device, QPoint(), QRegion(), QWidget::DrawChildren);
        return device.m_texts;
    }

    // What a window's money and days test reports: each text of `expected` that `widget` does not paint, and a
    // dollar sign where `noDollar` wants none, with all it paints; empty when all is as expected.
    static QString lacking(QWidget* widget, const QStringList& expected, bool noDollar)
    {
        const QString painted = of(widget).join(QLatin1Char('\n'));
        QStringList wrong;
        for (const QString& text : expected)
            if (!painted.contains(text))
                wrong << QStringLiteral("not painted: ") + text;
        if (noDollar && painted.contains(QLatin1Char('$')))
            wrong << QStringLiteral("a dollar sign");
        return wrong.isEmpty() ? QString() : wrong.join(QLatin1Char('\n')) + QStringLiteral("\nin:\n") + painted;
    }

    QPaintEngine* paintEngine() const override { return const_cast<Engine*>(&m_engine); }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            return m_size.width() * 254 / 960;
        case PdmHeightMM:
            return m_size.height() * 254 / 960;
        case PdmNumColors:
            return 0x7fffffff;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    class Engine : public QPaintEngine
    {
    public:
        explicit Engine(PaintedText* owner) : QPaintEngine(QPaintEngine::AllFeatures), m_owner(owner) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPath(const QPainterPath&) override {}
        void drawTextItem(const QPointF&, const QTextItem& item) override { m_owner->m_texts << item.text(); }
        Type type() const override { return QPaintEngine::User; }

    private:
        PaintedText* m_owner;
    };

    Engine m_engine;
    QSize m_size;
    QStringList m_texts;
};
