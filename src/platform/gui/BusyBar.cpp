#include "platform/gui/BusyBar.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QProgressBar>

namespace BusyBar {

namespace {

// Lets through one frame of the style's animation per FrameMs. A frame held back is still accepted: the style
// stops an animation whose frame its widget refuses. The bar's place is taken from the clock, so the frames that
// are drawn show it where it should be.
class FrameLimit : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::StyleAnimationUpdate)
            return QObject::eventFilter(watched, event);
        if (m_last.isValid() && m_last.elapsed() < FrameMs) {
            event->accept();
            return true;
        }
        m_last.start();
        return false;
    }

private:
    QElapsedTimer m_last;
};

} // namespace

QProgressBar* make(int width, int height, QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(width, height);
    bar->installEventFilter(new FrameLimit(bar));
    return bar;
}

} // namespace BusyBar
