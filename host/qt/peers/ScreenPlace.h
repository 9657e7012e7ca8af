// Where a large window goes the first time it opens.
#pragma once

#include <QRect>
#include <QSize>

namespace peers {

// A window manager's title bar and borders, outside a window's geometry.
inline constexpr int kFrameRoom = 32;

// As large as `preferred`, but never beyond the screen's free `area` with room left for the
// frame, and centred in it.
QRect PlacedOnScreen(const QSize& preferred, const QRect& area);

}  // namespace peers
