/*
 * Caps a window's size to the free area and centres it.
 */
#include "qt/peers/ScreenPlace.h"

#include <QStyle>

namespace peers {

QRect PlacedOnScreen(const QSize& preferred, const QRect& area)
{
    const QSize size = preferred.boundedTo(area.size() - QSize(kFrameRoom / 4, kFrameRoom));
    // With 32, the usable top drops by 24.
    return QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size,
                               area.adjusted(0, kFrameRoom - kFrameRoom / 4, 0, 0));
}

}  // namespace peers
