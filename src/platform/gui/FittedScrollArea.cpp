#include "platform/gui/FittedScrollArea.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

FittedScrollArea::FittedScrollArea(int least, int most, QWidget* parent)
    : QScrollArea(parent), m_least(least), m_most(most)
{
    setWidgetResizable(true);
    setMinimumHeight(least);
    setMaximumHeight(most);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void FittedScrollArea::setWindowFollows(bool follows)
{
    m_windowFollows = follows;
}

void FittedScrollArea::scrollToTopSoon()
{
    QTimer::singleShot(0, this, [this] { verticalScrollBar()->setValue(0); });
}

QSize FittedScrollArea::sizeHint() const
{
    QSize hint = QScrollArea::sizeHint();
    if (QWidget* content = widget()) {
        // The content's height at the width it is shown in: rows with wrapping text grow taller when narrower.
        const int width = viewport()->width() > 0 ? viewport()->width() : content->sizeHint().width();
        const int wanted = content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height();
        hint.setHeight(qBound(m_least, wanted + 2 * frameWidth(), m_most));
    }
    return hint;
}

QSize FittedScrollArea::minimumSizeHint() const
{
    return QSize(QScrollArea::minimumSizeHint().width(), m_least);
}

bool FittedScrollArea::eventFilter(QObject* watched, QEvent* event)
{
    // QScrollArea watches its content already; a new layout of the content is a new height to fit.
    if (watched == widget() && event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        if (m_windowFollows && !m_fitPending) {
            m_fitPending = true;
            QTimer::singleShot(0, this, [this] {
                m_fitPending = false;
                if (window() != this)
                    fitWindowHeight(window());
            });
        }
    }
    return QScrollArea::eventFilter(watched, event);
}

void fitWindowHeight(QWidget* top)
{
    QLayout* layout = top ? top->layout() : nullptr;
    if (!layout)
        return;
    layout->activate();
    int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(top->width())
                                             : layout->totalSizeHint().height();
    height = qMax(height, layout->totalMinimumSize().height());
    if (const QScreen* screen = top->screen())
        height = qMin(height, screen->availableGeometry().height());
    top->setMinimumHeight(height);
    if (height != top->height())
        top->resize(top->width(), height);
}
