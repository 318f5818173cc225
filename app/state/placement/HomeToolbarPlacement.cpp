#include "app/state/placement/HomeToolbarPlacement.h"

#include <algorithm>
#include <cmath>

namespace kestrovane::HomeToolbarPlacement {

Rect usableRect(const Rect& rect, const Rect& fallback)
{
    const bool finite = std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) && std::isfinite(rect.height);
    return finite && !rect.isNull() && !rect.isEmpty() ? rect : fallback;
}

Rect toolbarFrame(const DisplayScreen& screen, double width, double height)
{
    const Rect usable = usableRect(screen.visibleFrame, usableRect(screen.frame, {}));
    const double w = width > 0 ? width : 0;
    const double maxX = usable.maxX() - w;
    const double x = maxX < usable.minX() ? usable.minX() : std::clamp(usable.midX() - w / 2, usable.minX(), maxX);
    const double maxY = usable.maxY() - height;
    const double y = maxY < usable.minY() ? usable.minY() : std::min(usable.minY() + distanceAboveBottom, maxY);
    return { x, y, w, height };
}

}
