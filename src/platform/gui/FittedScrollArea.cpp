/*
 * A scroll area's height hint follows its content's height, kept between a least and a most
 * height. When asked, it also refits its window's height after the content's layout changes, at
 * most once per event-loop pass. The free functions fit a window's height to its layout, bound a
 * size by the room on the window's screen, and keep a window sized and placed on its screen. That
 * last job is done by a child event filter that runs again on show and on screen change.
 */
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
    // Resizing the content to the viewport's width lets its height-for-width match the width it is
    // actually shown at.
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
    // Deferred to the event loop, since the content just set may not be laid out yet.
    QTimer::singleShot(0, this, [this] { verticalScrollBar()->setValue(0); });
}

QSize FittedScrollArea::sizeHint() const
{
    QSize hint = QScrollArea::sizeHint();
    if (QWidget* content = widget()) {
        // The content's height at the width it is shown in: rows with wrapping text grow taller when narrower.
        const int width = viewport()->width() > 0 ? viewport()->width() : content->sizeHint().width();
        const int wanted = content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height();
        // With least 80, most 300, content asking 500 and a frame of 1, 502 is bounded to 300 and
        // the rest scrolls.
        hint.setHeight(qBound(m_least, wanted + 2 * frameWidth(), m_most));
    }
    return hint;
}

QSize FittedScrollArea::minimumSizeHint() const
{
    // The minimum height is the least height, so a layout never squeezes the list below it.
    return QSize(QScrollArea::minimumSizeHint().width(), m_least);
}

bool FittedScrollArea::eventFilter(QObject* watched, QEvent* event)
{
    // QScrollArea watches its content already; a new layout of the content is a new height to fit.
    if (watched == widget() && event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        if (m_windowFollows && !m_fitPending) {
            // Several layout requests in one pass share a single deferred fit; the flag is cleared
            // when that fit runs.
            m_fitPending = true;
            QTimer::singleShot(0, this, [this] {
                m_fitPending = false;
                // A scroll area that is itself top-level has no other window to fit.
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
    // Activating first makes the hints read below reflect the current content.
    layout->activate();
    int height =
        layout->hasHeightForWidth() ? layout->totalHeightForWidth(top->width()) : layout->totalSizeHint().height();
    height = qMax(height, layout->totalMinimumSize().height());
    if (const QScreen* screen = top->screen())
        height = qMin(height, screen->availableGeometry().height());
    // The minimum is set before the resize so that a shorter height is not held back by the
    // previous minimum.
    top->setMinimumHeight(height);
    if (height != top->height())
        top->resize(top->width(), height);
}

QSize boundedByScreen(const QWidget* window, const QSize& wanted)
{
    const QScreen* screen = window ? window->screen() : nullptr;
    if (!screen)
        return wanted;
    QSize room = screen->availableGeometry().size();
    // Once the window is created its frame is known, and the room is reduced by it, e.g. 1080
    // available less a 30-pixel title bar gives 1050.
    if (window->isWindow() && window->testAttribute(Qt::WA_WState_Created))
        room -= window->frameGeometry().size() - window->size();
    // The room never drops below 1×1, even on a tiny screen.
    return wanted.boundedTo(room.expandedTo(QSize(1, 1)));
}

namespace {

// Applies the fit again whenever the window is shown or changes screen.
class ScreenFit : public QObject
{
public:
    ScreenFit(QWidget* window, const QSize& least) : QObject(window), m_least(least)
    {
        setObjectName(name());
        window->installEventFilter(this);
    }

    static QString name() { return QStringLiteral("screenFit"); }

    void apply(QWidget* window) const
    {
        window->setMinimumSize(boundedByScreen(window, m_least));
        const QSize size = window->size().boundedTo(boundedByScreen(window, window->maximumSize()));
        if (size != window->size())
            window->resize(size);
        if (!window->isVisible() || !window->screen())
            return;
        // Back onto the screen where it reaches past an edge.
        const QRect room = window->screen()->availableGeometry();
        QRect frame = window->frameGeometry();
        // Right and bottom edges are pulled in first, then left and top, so a frame wider or
        // taller than the room keeps its top-left corner on the screen.
        frame.moveRight(qMin(frame.right(), room.right()));
        frame.moveBottom(qMin(frame.bottom(), room.bottom()));
        frame.moveLeft(qMax(frame.left(), room.left()));
        frame.moveTop(qMax(frame.top(), room.top()));
        if (frame.topLeft() != window->frameGeometry().topLeft())
            window->move(frame.topLeft());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show || event->type() == QEvent::ScreenChangeInternal)
            apply(static_cast<QWidget*>(watched));
        return QObject::eventFilter(watched, event);
    }

private:
    QSize m_least;
};

} // namespace

void fitToScreen(QWidget* window, const QSize& least)
{
    if (!window)
        return;
    // An earlier fit is removed first, so repeated calls never stack filters with different least
    // sizes.
    for (QObject* old : window->findChildren<QObject*>(ScreenFit::name(), Qt::FindDirectChildrenOnly))
        delete old;
    (new ScreenFit(window, least))->apply(window);
}
