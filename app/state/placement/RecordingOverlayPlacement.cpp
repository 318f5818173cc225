#include "app/state/placement/RecordingOverlayPlacement.h"

#include "app/state/placement/HomeToolbarPlacement.h"

namespace kestrovane {

Point RecordingOverlayPlacement::anchoredOrigin(const Rect& visibleFrame)
{
    const Rect frame = HomeToolbarPlacement::usableRect(visibleFrame, {});
    return { frame.maxX() - overlaySize.width - edgeInset, frame.minY() + edgeInset };
}

bool RecordingOverlayPlacement::fits(Point origin, const Rect& visibleFrame)
{
    const Rect frame = HomeToolbarPlacement::usableRect(visibleFrame, {});
    if (frame.isEmpty())
        return false;
    return origin.x >= frame.minX() && origin.y >= frame.minY() && origin.x + overlaySize.width <= frame.maxX()
        && origin.y + overlaySize.height <= frame.maxY();
}

}
