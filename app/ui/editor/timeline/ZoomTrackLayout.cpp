#include "app/ui/editor/timeline/ZoomTrackLayout.h"

#include "app/model/coding/TimeFormatting.h"
#include "app/model/timeline/TimeMapping.h"
#include "platform/text/FixedPointText.h"
#include "platform/text/Localizer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrovane::ZoomTrackLayout {

namespace {

// A lane width of at least the minimum; one that is no number is the minimum.
double barWidth(double width, double minimumWidth) { return std::isfinite(width) && width > minimumWidth ? width : minimumWidth; }

std::optional<double> roundedToWholePoints(std::optional<double> x)
{
    if (!x)
        return std::nullopt;
    return std::round(*x);
}

}

bool isUsableScale(double pixelsPerSecond) { return std::isfinite(pixelsPerSecond) && pixelsPerSecond > 0; }

std::vector<RenderedZoomSpan> renderedSpans(const std::vector<ZoomSpan>& spans, const std::vector<Clip>& clips, double pixelsPerSecond,
    double minimumWidth)
{
    const bool usable = isUsableScale(pixelsPerSecond);
    std::vector<RenderedZoomSpan> rendered;
    rendered.reserve(spans.size());
    for (const ZoomSpan& span : spans) {
        RenderedZoomSpan item;
        item.id = span.id;
        item.startTime = span.startTime;
        item.endTime = span.endTime;
        item.displayStart = TimeMapping::sourceToDisplay(span.startTime, clips);
        item.displayEnd = TimeMapping::sourceToDisplay(span.endTime, clips);
        item.duration = span.endTime - span.startTime;
        item.zoomLevel = span.zoomLevel;
        const double x = usable ? pixelsPerSecond * item.displayStart : 0;
        item.x = std::isfinite(x) ? x : 0;
        // Times that are no numbers map to somewhere; the span still shows only as its smallest bar.
        const bool hasTimes = std::isfinite(span.startTime) && std::isfinite(span.endTime);
        item.width = barWidth(usable && hasTimes ? pixelsPerSecond * (item.displayEnd - item.displayStart) : 0, minimumWidth);
        rendered.push_back(item);
    }
    return rendered;
}

std::optional<ZoomTrackGap> availableGap(double sourceTime, const Clip& clip, const std::vector<ZoomSpan>& spans)
{
    if (!std::isfinite(sourceTime))
        return std::nullopt;
    double start = clip.sourceStart;
    double end = clip.sourceEnd;
    bool startFromSpan = false;
    bool endFromSpan = false;
    for (const ZoomSpan& span : spans) {
        if (!(span.endTime > clip.sourceStart && clip.sourceEnd > span.startTime))
            continue;
        if (span.startTime < sourceTime && sourceTime < span.endTime)
            return std::nullopt;
        if (span.endTime <= sourceTime && (!startFromSpan || span.endTime > start)) {
            start = span.endTime;
            startFromSpan = true;
        }
        if (span.startTime >= sourceTime && (!endFromSpan || span.startTime < end)) {
            end = span.startTime;
            endFromSpan = true;
        }
    }
    if (!(end - start >= shortestSpan))
        return std::nullopt;
    return ZoomTrackGap { start, end };
}

std::optional<ZoomAddPreview> preview(std::optional<double> x, const std::vector<ZoomSpan>& spans, const std::vector<Clip>& clips,
    double pixelsPerSecond, double minimumWidth, double defaultDuration)
{
    if (!x || !std::isfinite(*x) || !isUsableScale(pixelsPerSecond))
        return std::nullopt;
    const double time = TimeMapping::compositionToSource(TimeMapping::displayToComposition(*x / pixelsPerSecond, clips), clips);
    const Clip* clip = clipContaining(clips, time);
    if (!clip)
        return std::nullopt;
    const auto gap = availableGap(time, *clip, spans);
    if (!gap)
        return std::nullopt;
    const double duration = std::min(gap->end - gap->start, defaultDuration);
    if (!(duration >= shortestSpan))
        return std::nullopt;
    double start = time - duration / 2;
    double end = time + duration / 2;
    if (start < gap->start) {
        end += gap->start - start;
        start = gap->start;
    }
    if (end > gap->end) {
        start -= end - gap->end;
        end = gap->end;
    }
    if (!(end - start >= shortestSpan))
        return std::nullopt;
    const double displayStart = TimeMapping::sourceToDisplay(start, clips);
    const double displayEnd = TimeMapping::sourceToDisplay(end, clips);
    return ZoomAddPreview { start, end, pixelsPerSecond * displayStart, barWidth(pixelsPerSecond * (displayEnd - displayStart), minimumWidth) };
}

bool hoverChanges(std::optional<double> stored, std::optional<double> next)
{
    return roundedToWholePoints(stored) != roundedToWholePoints(next);
}

double restFill(double zoomLevel) { return 0.16 + (zoomLevel - 1.5) * 0.12 / 2.5; }

std::string zoomLevelCaption(double zoomLevel) { return fixedPointText(zoomLevel, 1) + "x"; }

bool showsHandles(double width) { return width >= handlesFromWidth; }

bool showsCaption(double width) { return width > captionAboveWidth; }

std::string trackAccessibilityValue(std::size_t spanCount, const Localizer& localizer)
{
    if (spanCount == 0)
        return localizer.localizedString("No zoom regions");
    if (spanCount == 1)
        return localizer.localizedString("1 zoom region");
    return fillPlaceholders(localizer.localizedString("%d zoom regions"), { std::to_string(spanCount) });
}

std::string spanAccessibilityValue(const RenderedZoomSpan& span, bool isSelected, const Localizer& localizer)
{
    std::string value = fillPlaceholders(localizer.localizedString("%@ to %@"),
        { TimeFormatting::playbackTime(span.displayStart), TimeFormatting::playbackTime(span.displayEnd) });
    value += ", " + withOneDecimal(localizer.localizedString("%.1fx zoom"), span.zoomLevel);
    if (isSelected)
        value += ", " + localizer.localizedString("Selected");
    return value;
}

std::string spanAccessibilityIdentifier(const Uuid& id) { return "zoomTrack_span_" + id.string(); }

}
