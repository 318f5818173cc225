#include "app/capture/selection/AreaSelectionInteractionMetrics.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

using Metrics = AreaSelectionInteractionMetrics;

double estimatedActionButtonWidth(AreaSelectionMode mode, const Metrics::TitleWidthMeasure& measureTitleWidth)
{
    const double titleWidth = measureTitleWidth(localizedActionTitle(mode));
    const double measured = std::isfinite(titleWidth) && titleWidth > 0 ? std::ceil(titleWidth) : 0;
    return std::max(measured + Metrics::actionButtonTitlePadding, Metrics::minimumActionButtonWidth);
}

Rect actionBarBounds(const Rect& selection, const std::optional<Rect>& screenFrame, const std::vector<ScreenCoordinateHelpers::Screen>& screens)
{
    if (screenFrame)
        return screenFrame->standardized();
    if (!screens.empty())
        return ScreenCoordinateHelpers::mainScreenFrameInGlobalNS(screens).standardized();
    return selection.insetBy(-Metrics::actionBarFallbackOutset, -Metrics::actionBarFallbackOutset);
}

}

Size AreaSelectionInteractionMetrics::estimatedActionBarSize(AreaSelectionMode mode, const TitleWidthMeasure& measureTitleWidth)
{
    const double width = estimatedActionButtonWidth(mode, measureTitleWidth) + actionBarFixedItemsWidth + actionBarItemGaps + actionBarHorizontalPadding;
    return { std::ceil(width), actionBarHeight };
}

Rect AreaSelectionInteractionMetrics::actionBarRect(const Rect& selection, const std::optional<Rect>& screenFrame, const Size& barSize,
    const std::vector<ScreenCoordinateHelpers::Screen>& screens)
{
    const Rect s = selection.standardized();
    const Rect bounds = actionBarBounds(s, screenFrame, screens);
    const double width = barSize.width;
    const double height = barSize.height;

    double y = s.minY() - actionBarGap - height;
    if (y < bounds.minY() + actionBarScreenMargin)
        y = std::min(s.maxY() + actionBarGap, bounds.maxY() - actionBarScreenMargin - height);

    // Lowered after being raised, so that the right margin wins when the bar does not fit.
    double x = std::max(s.midX() - width / 2, bounds.minX() + actionBarScreenMargin);
    x = std::min(x, bounds.maxX() - actionBarScreenMargin - width);
    return { x, y, width, height };
}

Rect AreaSelectionInteractionMetrics::handleHitRect(AreaSelectionHandle handle, const Rect& selection)
{
    const Point anchor = AreaSelectionHandlePlacement::anchor(handle, selection);
    return { anchor.x - handleHitSize / 2, anchor.y - handleHitSize / 2, handleHitSize, handleHitSize };
}

}
