#include "app/ui/editor/timeline/TimelineZoomMath.h"

#include <algorithm>
#include <cmath>

namespace kestrovane::TimelineZoomMath {

namespace {

// A positive part that NaN cannot slip through.
double nonNegative(double value) { return value > 0 ? value : 0; }

bool isUsableWidth(double width) { return width > 0 && std::isfinite(width); }

// A requested factor limited to the range: one too large to count is the maximum.
double requestedZoom(double scale, const TimelineConfiguration& configuration)
{
    return clamped(scale, configuration.minimumTimelineZoomScale, configuration.maximumTimelineZoomScale);
}

}

double clamped(double value, double lower, double upper)
{
    if (!(value > lower))
        value = lower;
    return value > upper ? upper : value;
}

double currentZoom(double boundZoom, const TimelineConfiguration& configuration)
{
    return std::isfinite(boundZoom) ? requestedZoom(boundZoom, configuration) : configuration.minimumTimelineZoomScale;
}

double zoomDuration(double timelineDuration)
{
    return std::isfinite(timelineDuration) ? std::max(timelineDuration, minimumZoomDuration) : minimumZoomDuration;
}

std::optional<TimelineZoomState> zoomedToScale(const ZoomContext& context, double requestedScale, TimelineZoomFocus focus,
    const TimelineConfiguration& configuration)
{
    const double width = context.viewportWidth;
    if (!isUsableWidth(width))
        return std::nullopt;
    const double oldContentWidth = currentZoom(context.bound.zoomScale, configuration) * width;
    const double offset = clamped(context.bound.contentOffsetX, 0, nonNegative(oldContentWidth - width));

    double fraction = 0;
    double anchorX = width / 2;
    if (focus.kind == TimelineZoomFocus::Kind::playhead) {
        fraction = clamped(context.playheadTime / zoomDuration(context.timelineDuration), 0, 1);
    } else {
        anchorX = clamped(focus.x, 0, width);
        fraction = oldContentWidth > 0 ? clamped((offset + anchorX) / oldContentWidth, 0, 1) : 0;
    }

    const double scale = requestedZoom(requestedScale, configuration);
    const double newContentWidth = scale * width;
    const double newOffset = std::min(nonNegative(newContentWidth - width), nonNegative(newContentWidth * fraction - anchorX));
    return TimelineZoomState { scale, newOffset };
}

double magnifiedScale(double boundZoom, double magnificationDelta, const TimelineConfiguration& configuration)
{
    const double zoom = currentZoom(boundZoom, configuration);
    if (!std::isfinite(magnificationDelta))
        return zoom;
    return requestedZoom(zoom * std::exp(magnificationDelta * configuration.timelineZoomSensitivity), configuration);
}

double steppedScale(double boundZoom, int direction, const TimelineConfiguration& configuration)
{
    const double zoom = currentZoom(boundZoom, configuration);
    if (direction > 0)
        return zoom * configuration.timelineZoomStepFactor;
    if (direction < 0)
        return zoom / configuration.timelineZoomStepFactor;
    return zoom;
}

TimelineZoomState wholeTimeline(const TimelineConfiguration& configuration) { return { configuration.minimumTimelineZoomScale, 0 }; }

TimelineZoomState fittedToSelection(std::optional<TimelineDisplayRange> range, double timelineDuration, double viewportWidth,
    const TimelineConfiguration& configuration)
{
    const double duration = zoomDuration(timelineDuration);
    if (!isUsableWidth(viewportWidth) || !range)
        return wholeTimeline(configuration);
    const double lo = clamped(range->start, 0, duration);
    const double hi = std::min(range->end, duration);
    if (!(lo < hi))
        return wholeTimeline(configuration);

    const double padded = (hi - lo) * fitMarginFactor;
    const double visible = padded <= shortestFittedSpan ? std::min(shortestFittedSpan, duration) : std::min(padded, duration);
    const double scale = requestedZoom(duration / visible, configuration);
    const double contentWidth = viewportWidth * scale;
    // The selection's middle at the viewport's middle, as far as the bounds allow.
    const double offset = std::min(nonNegative(contentWidth - viewportWidth),
        nonNegative((lo + hi) / 2 / duration * contentWidth - viewportWidth / 2));
    return { scale, offset };
}

PanResult panned(double boundOffset, double deltaX, double maxContentOffsetX)
{
    if (!(maxContentOffsetX > 0))
        return { 0.0, false };
    if (!std::isfinite(deltaX))
        return {};
    const double offset = clamped(boundOffset + deltaX, 0, maxContentOffsetX);
    // A bound offset that is not a number differs from every offset, so the pan repairs it.
    if (std::abs(offset - boundOffset) <= panDeadZone)
        return {};
    return { offset, true };
}

double clampedContentOffset(double boundZoom, double boundOffset, double viewportWidth, const TimelineConfiguration& configuration)
{
    const double width = isUsableWidth(viewportWidth) ? viewportWidth : 0;
    return clamped(boundOffset, 0, nonNegative(currentZoom(boundZoom, configuration) * width - width));
}

std::optional<double> revealedOffset(TimelineDisplayRange cue, double boundOffset, double contentWidth, double viewportWidth,
    double pixelsPerSecond)
{
    if (!(pixelsPerSecond > 0) || !std::isfinite(pixelsPerSecond))
        return std::nullopt;
    const double startX = cue.start * pixelsPerSecond;
    const double endX = cue.end * pixelsPerSecond;
    if (!std::isfinite(startX) || !std::isfinite(endX) || !std::isfinite(viewportWidth))
        return std::nullopt;
    const double largest = nonNegative(contentWidth - viewportWidth);
    const double offset = clamped(boundOffset, 0, largest);
    const double margin = captionRevealMargin;

    double target = 0;
    if (startX < offset + margin || endX - startX > viewportWidth - 2 * margin)
        target = startX - margin;
    else if (endX > offset + viewportWidth - margin)
        target = endX - viewportWidth + margin;
    else
        return std::nullopt;
    return clamped(target, 0, largest);
}

}
