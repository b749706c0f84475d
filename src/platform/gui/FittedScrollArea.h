#pragma once

#include <QScrollArea>

// A vertically scrolling list whose height follows its content between a least and a most height: a few rows take
// little room, more rows take more, and past the most height the list scrolls. A sheet whose height follows its
// content grows and shrinks with it (setWindowFollows).
class FittedScrollArea : public QScrollArea
{
public:
    FittedScrollArea(int least, int most, QWidget* parent = nullptr);

    // The window this list lies in takes the height its content asks for whenever the list's content changes.
    void setWindowFollows(bool follows);
    // Back to the top, once the content now set has been laid out.
    void scrollToTopSoon();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int m_least;
    int m_most;
    bool m_windowFollows = false;
    bool m_fitPending = false;
};

// Gives a window whose height follows its content the height its layout asks for at its width (wrapped texts
// included, which the layout's own minimum leaves out), never more than the screen; nothing in it is squeezed over
// its neighbour.
void fitWindowHeight(QWidget* window);

// `wanted` made no larger than the room the screen `window` lies on gives a window's content (its frame taken off
// once it has one): what a window asks for at the least, so that it never asks for more than its screen.
QSize boundedByScreen(const QWidget* window, const QSize& wanted);

// Keeps a window's least size at `least` bounded by its screen, and the window itself no larger than that screen and
// on it: now, and again when it is shown or moves to another screen. A window whose content may need more room than
// this lets its content scroll, with its buttons outside the scrolling part.
void fitToScreen(QWidget* window, const QSize& least);
