#include "app/ui/editor/timeline/TimelineLayoutMetrics.h"

#include "app/ui/editor/annotations/VideoAnnotationLaneView.h"
#include "app/ui/editor/timeline/TimelineZoomMath.h"
#include "app/ui/kit/Utilities/PixelSnapping.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

double finiteOr(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

double grabbableHeightFor(const TimelineLayoutInputs& inputs, double drawnHeight, const TimelineConfiguration& configuration)
{
    const double spacing = configuration.sectionSpacing;
    if (inputs.isSplitModeEnabled)
        return TimelineConfiguration::playheadHeadHeight;
    if (inputs.isAnnotationLaneVisible)
        return std::min(drawnHeight, TimelineConfiguration::playheadHeadHeight + spacing + configuration.trackHeight + spacing
                + TimelineConfiguration::zoomTrackHeight + spacing);
    if (inputs.isCaptionMode)
        return std::max(drawnHeight - (TimelineConfiguration::captionTrackHeight + spacing), 0.0);
    return drawnHeight;
}

}

TimelineLayoutMetrics TimelineLayoutMetrics::make(const TimelineLayoutInputs& inputs, const TimelineConfiguration& configuration)
{
    TimelineLayoutMetrics metrics;
    metrics.playheadTime = finiteOr(inputs.playheadTime, 0);
    metrics.viewportWidth = std::max(finiteOr(inputs.viewWidth, 0) - 2 * configuration.sidePadding, 1.0);
    metrics.zoomScale = TimelineZoomMath::currentZoom(inputs.zoomScale, configuration);
    metrics.contentWidth = metrics.viewportWidth * metrics.zoomScale;
    metrics.maxContentOffsetX = std::max(metrics.contentWidth - metrics.viewportWidth, 0.0);
    metrics.contentOffsetX = TimelineZoomMath::clamped(inputs.contentOffsetX, 0, metrics.maxContentOffsetX);
    metrics.duration = TimelineZoomMath::zoomDuration(inputs.timelineDuration);
    metrics.pixelsPerSecond = metrics.contentWidth / metrics.duration;
    metrics.playheadX = metrics.playheadTime * metrics.pixelsPerSecond;
    metrics.playheadTop = configuration.topContentPadding + configuration.rulerHeight - TimelineConfiguration::playheadHeadHeight;
    metrics.playheadHeight = std::max(finiteOr(inputs.viewHeight, 0) - configuration.bottomContentPadding - metrics.playheadTop, 0.0);
    metrics.grabbableHeight = grabbableHeightFor(inputs, metrics.playheadHeight, configuration);
    metrics.handleCenterY = snappedToPixel(metrics.playheadTop + metrics.grabbableHeight / 2, inputs.displayScale);
    metrics.devicePixel = 1 / std::max(1.0, finiteOr(inputs.displayScale, 1));
    metrics.shouldAutoScroll = inputs.isPlaying && !inputs.isDraggingPlayhead && !inputs.isPreviewScrubbing
        && metrics.zoomScale > configuration.minimumTimelineZoomScale + 0.001;
    const double visibleX = metrics.playheadX - metrics.contentOffsetX;
    metrics.isPlayheadVisible = visibleX >= 0 && visibleX <= metrics.viewportWidth;
    return metrics;
}

TimelineLayoutMetrics::Point TimelineLayoutMetrics::scrubBubbleCenter(double timelineX, double viewWidth,
    const TimelineConfiguration& configuration) const
{
    // Raised first and lowered second, so in a very narrow view the right limit wins.
    double x = timelineX + configuration.sidePadding - contentOffsetX;
    x = std::max(x, configuration.sidePadding + configuration.scrubTooltipSafeHalfWidth);
    x = std::min(x, viewWidth - configuration.sidePadding - configuration.scrubTooltipSafeHalfWidth);
    const double y = std::max(configuration.topContentPadding + configuration.scrubTooltipHeight / 2,
        playheadTop - configuration.scrubTooltipBottomGap - configuration.scrubTooltipHeight / 2);
    return { x, y };
}

double timelineHostHeight(const TimelineConfiguration& configuration, std::optional<int> laneRowCount, bool isCaptionMode)
{
    const double spacing = configuration.sectionSpacing;
    const double fixedRows = configuration.topContentPadding + configuration.rulerHeight + spacing + configuration.trackHeight + spacing
        + TimelineConfiguration::zoomTrackHeight + configuration.bottomContentPadding;
    const double lane = laneRowCount ? VideoAnnotationLaneView::height(*laneRowCount) + spacing : 0;
    const double captions = isCaptionMode ? TimelineConfiguration::captionTrackHeight + spacing : 0;
    return fixedRows + lane + captions;
}

}
