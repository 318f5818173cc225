#include "app/editor/annotations/lane/VideoAnnotationSnapping.h"

#include "app/editor/annotations/lane/VideoAnnotationChipLayout.h"
#include "app/model/timeline/ClipTimelineMap.h"
#include "app/model/timeline/TimeMapping.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

constexpr double clickAcceptanceMargin = 0.005;

struct AxisEndpoints {
    double tail = 0;
    double tip = 0;
};

// One axis of an arrow pointing at `point` within [lower, upper].
AxisEndpoints arrowAxis(double point, double lower, double upper, double gap, double length)
{
    double target = std::clamp(point, lower, upper);
    auto inside = [&](double value) { return lower <= value && value <= upper; };
    AxisEndpoints result { target - gap - length, target - gap };
    if (!inside(result.tail) && inside(target + gap + length))
        result = { target + gap + length, target + gap };
    result.tail = std::clamp(result.tail, lower, upper);
    result.tip = std::clamp(result.tip, lower, upper);
    return result;
}

bool keepsSourceTime(const std::vector<Clip>& clips, double time)
{
    return std::any_of(clips.begin(), clips.end(), [&](const Clip& clip) { return clip.sourceStart <= time && time <= clip.sourceEnd; });
}

std::vector<VideoAnnotationSnapTarget> merged(std::vector<VideoAnnotationSnapTarget> collected)
{
    std::erase_if(collected, [](const VideoAnnotationSnapTarget& target) { return !std::isfinite(target.time); });
    std::stable_sort(collected.begin(), collected.end(), [](const VideoAnnotationSnapTarget& left, const VideoAnnotationSnapTarget& right) {
        return left.time < right.time;
    });
    std::vector<VideoAnnotationSnapTarget> result;
    for (const VideoAnnotationSnapTarget& target : collected) {
        if (result.empty() || target.time - result.back().time >= VideoAnnotationSnapping::mergeDistance) {
            result.push_back(target);
            continue;
        }
        // Later targets are measured against the replacement's time, so a chain of near targets
        // collapses onto its highest-priority member.
        if (snapPriority(target.kind) > snapPriority(result.back().kind))
            result.back() = target;
    }
    return result;
}

}

int snapPriority(VideoAnnotationSnapKind kind)
{
    switch (kind) {
    case VideoAnnotationSnapKind::playhead:
        return 4;
    case VideoAnnotationSnapKind::click:
        return 3;
    case VideoAnnotationSnapKind::zoomEdge:
        return 2;
    case VideoAnnotationSnapKind::clipEdge:
        return 1;
    case VideoAnnotationSnapKind::annotation:
    case VideoAnnotationSnapKind::caption:
        return 0;
    }
    return 0;
}

std::vector<VideoAnnotationSnapTarget> VideoAnnotationSnapping::targets(std::optional<double> playhead, const std::vector<Clip>& clips,
    const std::vector<ZoomSpan>& zoomSpans, const std::vector<VideoAnnotationClickMarker>& clickMarkers, const std::vector<Annotation>& annotations,
    const std::vector<double>& captionEdges, const std::unordered_set<Uuid>& excluding)
{
    using Kind = VideoAnnotationSnapKind;
    std::vector<VideoAnnotationSnapTarget> collected;
    if (playhead)
        collected.push_back({ *playhead, Kind::playhead });
    double clipDisplayStart = 0;
    for (const Clip& clip : clips) {
        double clipDisplayEnd = clipDisplayStart + clip.displayLength();
        collected.push_back({ clipDisplayStart, Kind::clipEdge });
        collected.push_back({ clipDisplayEnd, Kind::clipEdge });
        clipDisplayStart = clipDisplayEnd;
    }
    for (const ZoomSpan& span : zoomSpans) {
        for (double edge : { span.startTime, span.endTime }) {
            if (keepsSourceTime(clips, edge))
                collected.push_back({ TimeMapping::sourceToDisplay(edge, clips), Kind::zoomEdge });
        }
    }
    for (const VideoAnnotationClickMarker& marker : clickMarkers)
        collected.push_back({ marker.displayTime, Kind::click });

    std::vector<Annotation> laneAnnotations;
    laneAnnotations.reserve(annotations.size());
    std::copy_if(annotations.begin(), annotations.end(), std::back_inserter(laneAnnotations), [&](const Annotation& annotation) { return !excluding.contains(annotation.id); });
    VideoAnnotationChipLayoutResult lane = VideoAnnotationChipLayout::layout(laneAnnotations, clips);
    for (const auto* chips : { &lane.chips, &lane.hiddenChips }) {
        for (const VideoAnnotationChip& chip : *chips) {
            collected.push_back({ chip.displayRange.lowerBound, Kind::annotation });
            collected.push_back({ chip.displayRange.upperBound, Kind::annotation });
        }
    }
    for (double edge : captionEdges)
        collected.push_back({ edge, Kind::caption });
    return merged(std::move(collected));
}

std::vector<VideoAnnotationClickMarker> VideoAnnotationSnapping::clickMarkers(const std::vector<ClickEvent>& clicks, const std::vector<Clip>& clips, const std::optional<Rect>& crop)
{
    std::vector<VideoAnnotationClickMarker> markers;
    if (clicks.empty() || clips.empty())
        return markers;
    ClipTimelineMap timeline(clips);
    Rect bounds = crop.value_or(Rect::unit());
    auto accepted = [&](double value, double lower, double upper) {
        // NaN compares false and so lies outside.
        return value >= lower - clickAcceptanceMargin && value <= upper + clickAcceptanceMargin;
    };
    for (std::size_t index = 0; index < clicks.size(); ++index) {
        const ClickEvent& click = clicks[index];
        if (!std::isfinite(click.timestamp) || !accepted(click.x, bounds.minX(), bounds.maxX()) || !accepted(click.y, bounds.minY(), bounds.maxY()))
            continue;
        auto displayTime = timeline.displayTime(click.timestamp);
        if (!displayTime)
            continue;
        Point position { std::clamp(click.x, bounds.minX(), bounds.maxX()), std::clamp(click.y, bounds.minY(), bounds.maxY()) };
        markers.push_back({ static_cast<int>(index), *displayTime, position });
    }
    std::stable_sort(markers.begin(), markers.end(), [](const VideoAnnotationClickMarker& left, const VideoAnnotationClickMarker& right) {
        return left.displayTime < right.displayTime;
    });
    return markers;
}

VideoAnnotationArrowEndpoints VideoAnnotationSnapping::arrowEndpoints(Point pointingAt, const std::optional<Rect>& within)
{
    Rect bounds = within.value_or(Rect::unit());
    double width = bounds.maxX() - bounds.minX();
    double height = bounds.maxY() - bounds.minY();
    AxisEndpoints horizontal = arrowAxis(pointingAt.x, bounds.minX(), bounds.maxX(), 0.01 * width, 0.09 * width);
    AxisEndpoints vertical = arrowAxis(pointingAt.y, bounds.minY(), bounds.maxY(), 0.01 * height, 0.12 * height);
    return { { horizontal.tail, vertical.tail }, { horizontal.tip, vertical.tip } };
}

}
