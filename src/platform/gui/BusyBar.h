#pragma once

#include <QProgressBar>

// A small busy bar (a progress bar with no known end) that moves a few times a second instead of at the style's
// own pace. In a window that also shows a page, each frame of the bar has the whole window composed again; at the
// style's pace that is more than a processor's worth of work for as long as the bar shows, taken from the tools
// the bar waits for.
namespace BusyBar {

QProgressBar* make(int width, int height, QWidget* parent = nullptr);

// The least time between two frames of the bar, in milliseconds.
constexpr int FrameMs = 100;

} // namespace BusyBar
