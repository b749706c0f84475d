/*
 * Puts the main window back on the frame it had when last closed and records the frame again as
 * the window goes away. `placed` is the pure part: it takes the saved rectangle and the screens'
 * available areas (primary first) and fits the frame onto one of them. `keep` applies that result
 * once, then installs a `Keeper` that is parented to the window. The `Keeper` writes the window's
 * normal geometry into `UserDefaults` when the window is hidden or closed, and when the
 * application is about to quit.
 */
#include "app/WindowFrame.h"

#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace WindowFrame {

std::optional<QRect> placed(const QRect& saved, const QList<QRect>& screens, const QSize& minimum)
{
    if (!saved.isValid() || screens.isEmpty())
        return std::nullopt;
    // The fallback when the frame overlaps no screen: the first area, which `availableAreas` makes
    // the primary screen.
    QRect screen = screens.first();
    qint64 most = 0;
    for (const QRect& s : screens) {
        if (s.contains(saved))
            return saved;
        const QRect common = s.intersected(saved);
        // The area is computed in 64 bits, so that two large ints multiplied cannot overflow.
        const qint64 area = common.isValid() ? qint64(common.width()) * common.height() : 0;
        if (area > most) {
            most = area;
            screen = s;
        }
    }
    QRect frame = saved;
    // Each side is shrunk to the screen and then raised to the minimum. For example, a saved width
    // of 3000 on a 1920-wide screen with a 400 minimum gives 1920.
    frame.setWidth(std::max(minimum.width(), std::min(saved.width(), screen.width())));
    frame.setHeight(std::max(minimum.height(), std::min(saved.height(), screen.height())));
    if (most == 0) {
        frame.moveCenter(screen.center());
    } else {
        // A partly visible frame is moved just enough to lie inside the screen. With a screen from
        // 0 to 1919, a width of 800 and a left of 1500, the upper bound is 1120. The `std::max`
        // keeps that bound valid when a minimum size is wider than the screen, which pins the
        // frame to the left edge.
        frame.moveLeft(
            std::clamp(frame.left(), screen.left(), std::max(screen.left(), screen.right() - frame.width() + 1)));
        frame.moveTop(
            std::clamp(frame.top(), screen.top(), std::max(screen.top(), screen.bottom() - frame.height() + 1)));
    }
    return frame;
}

namespace {

QList<QRect> availableAreas()
{
    QList<QRect> areas;
    // The primary screen is listed first because `placed` falls back to the first area.
    if (QScreen* primary = QGuiApplication::primaryScreen())
        areas << primary->availableGeometry();
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen())
            areas << screen->availableGeometry();
    return areas;
}

class Keeper : public QObject
{
public:
    // Parented to the window, so it is destroyed with it. `aboutToQuit` still gives a frame to
    // windows that were never hidden before quitting.
    Keeper(QWidget* window, UserDefaults& defaults) : QObject(window), m_window(window), m_defaults(defaults)
    {
        connect(qApp, &QCoreApplication::aboutToQuit, this, &Keeper::store);
    }

    void store()
    {
        // The size it has when not maximised, so a maximised window comes back maximisable to the same frame.
        if (m_window && m_window->isWindow())
            m_defaults.setMainWindowFrame(m_window->normalGeometry().isValid() ? m_window->normalGeometry()
                                                                               : m_window->geometry());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && (event->type() == QEvent::Hide || event->type() == QEvent::Close))
            store();
        return QObject::eventFilter(watched, event);
    }

private:
    // A `QPointer` reads as null once the window is gone, so a late `store` writes nothing.
    QPointer<QWidget> m_window;
    UserDefaults& m_defaults;
};

} // namespace

void keep(QWidget* window, UserDefaults& defaults)
{
    if (const auto frame = placed(defaults.mainWindowFrame(), availableAreas(), window->minimumSize()))
        window->setGeometry(*frame);
    // The filter is installed after the frame is set, so that setting it is not itself stored.
    window->installEventFilter(new Keeper(window, defaults));
}

} // namespace WindowFrame
