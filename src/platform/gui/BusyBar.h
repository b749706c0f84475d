#pragma once

#include <QProgressBar>

// A small busy bar (a progress bar with no known end) that moves ten times a second instead of at the style's own
// pace of one frame for every step it moves. Each frame has its window drawn again, and in a window that also shows
// a page, composed again as a whole: at the style's pace that is more than a processor's worth of work for as long
// as the bar shows, taken from the tools the bar waits for.
namespace BusyBar {

QProgressBar* make(int width, int height, QWidget* parent = nullptr);

// The least time between two frames of the bar, in milliseconds.
constexpr int FrameMs = 100;

} // namespace BusyBar
