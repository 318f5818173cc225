#pragma once

#include "app/model/annotations/Annotation.h"
#include "app/model/recording/ClickEvent.h"
#include "app/model/timeline/Clip.h"
#include "app/model/timeline/ZoomSpan.h"
#include "platform/geometry/Point.h"
#include "platform/geometry/Rect.h"
#include "platform/uuid/Uuid.h"

#include <optional>
#include <unordered_set>
#include <vector>

namespace kestrovane {

enum class VideoAnnotationSnapKind { playhead, clipEdge, zoomEdge, click, annotation, caption };

// Of two snap points closer than the merge distance, the one of higher priority wins.
int snapPriority(VideoAnnotationSnapKind);

// A time a dragged chip edge can snap to, in display seconds.
struct VideoAnnotationSnapTarget {
    double time = 0;
    VideoAnnotationSnapKind kind = VideoAnnotationSnapKind::playhead;

    bool operator==(const VideoAnnotationSnapTarget&) const = default;
};

// A recorded click shown as a dot in the annotation lane.
struct VideoAnnotationClickMarker {
    // The click's position in the recorded click list.
    int id = 0;
    double displayTime = 0;
    // Normalised to the recording, inside the crop rectangle.
    Point position;

    bool operator==(const VideoAnnotationClickMarker&) const = default;
};

struct VideoAnnotationArrowEndpoints {
    Point tail;
    Point tip;

    bool operator==(const VideoAnnotationArrowEndpoints&) const = default;
};

// What a chip edge dragged in the annotation lane can snap to, the recorded clicks as lane markers,
// and where an arrow pointing at a click goes.
namespace VideoAnnotationSnapping {

// Targets closer than this are one snap point.
inline constexpr double mergeDistance = 0.0005;

// The playhead; both edges of every clip; the ends of every zoom span that a clip keeps; every click
// marker; the ends of every lane chip of the annotations not excluded; every caption edge. Ordered by
// time, with non-finite times dropped and near neighbours merged by priority.
std::vector<VideoAnnotationSnapTarget> targets(std::optional<double> playhead, const std::vector<Clip>& clips, const std::vector<ZoomSpan>& zoomSpans,
    const std::vector<VideoAnnotationClickMarker>& clickMarkers, const std::vector<Annotation>& annotations, const std::vector<double>& captionEdges,
    const std::unordered_set<Uuid>& excluding);

// The clicks that a clip keeps and that lie within the crop (or the unit square), widened by a small
// margin, as markers placed in the first clip that shows them and clamped into the crop; ordered by
// display time.
std::vector<VideoAnnotationClickMarker> clickMarkers(const std::vector<ClickEvent>& clicks, const std::vector<Clip>& clips, const std::optional<Rect>& crop);

// An arrow pointing at the point from the smaller-coordinate side on each axis, flipped where its tail
// would leave the crop (or the unit square), stopping a small gap short of the point.
VideoAnnotationArrowEndpoints arrowEndpoints(Point pointingAt, const std::optional<Rect>& within);

}

}
