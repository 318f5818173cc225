#include "app/ui/editor/timeline/TimelinePlayheadAutoScroll.h"

#include <algorithm>
#include <cmath>

namespace kestrovane::TimelinePlayheadAutoScroll {

double margin(double viewportWidth)
{
    return std::min(std::max(0.18 * viewportWidth, 72.0), 0.36 * viewportWidth);
}

std::optional<double> target(double playheadContentX, double viewportWidth, double timelineWidth, double contentOffsetX)
{
    if (!(viewportWidth > 0) || !(viewportWidth < timelineWidth) || !std::isfinite(playheadContentX))
        return std::nullopt;
    const double m = margin(viewportWidth);
    const double maxOffset = std::max(0.0, timelineWidth - viewportWidth);
    const double inWindow = playheadContentX - contentOffsetX;
    double wanted = 0;
    if (inWindow > viewportWidth - m)
        wanted = playheadContentX - (viewportWidth - m);
    else if (inWindow < m)
        wanted = playheadContentX - m;
    else
        return std::nullopt;
    wanted = std::min(maxOffset, std::max(0.0, wanted));
    if (std::abs(wanted - contentOffsetX) <= 1)
        return std::nullopt;
    return wanted;
}

}
