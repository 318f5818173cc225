#pragma once

#include "app/editor/annotations/lane/VideoAnnotationChipLayoutResult.h"
#include "app/editor/annotations/lane/VideoAnnotationRowFreeze.h"
#include "app/editor/annotations/lane/VideoAnnotationSnapping.h"
#include "app/model/annotations/Annotation.h"
#include "app/model/recording/ClickEvent.h"
#include "app/model/timeline/Clip.h"
#include "platform/geometry/Rect.h"

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace kestrovane {

// The annotation lane's chip layout and click markers, worked out again only when what they are made of
// changes: the lane and several editor operations read them on every redraw, and comparing the inputs
// is far cheaper than laying them out. While a row freeze holds, chips keep the rows they had when it
// began, so a dragged chip does not jump between rows. One per editor, main thread only.
class VideoAnnotationLaneCache {
public:
    using Layout = std::function<VideoAnnotationChipLayoutResult(const std::vector<Annotation>&, const std::vector<Clip>&)>;
    using ClickMarkers = std::function<std::vector<VideoAnnotationClickMarker>(
        const std::vector<ClickEvent>&, const std::vector<Clip>&, const std::optional<Rect>&)>;

    // The lane's own layout and marker placement unless others are given.
    explicit VideoAnnotationLaneCache(Layout = {}, ClickMarkers = {});

    // The resolved layout of the annotations over the clips.
    const VideoAnnotationChipLayoutResult& layout(const std::vector<Annotation>&, const std::vector<Clip>&);
    // Crops compare as rectangles; none is the whole frame.
    const std::vector<VideoAnnotationClickMarker>& clickMarkers(
        const std::vector<ClickEvent>&, const std::vector<Clip>&, const std::optional<Rect>& crop);

    // Records the rows of the resolved layout as it stands, replacing an earlier freeze.
    void freezeRows();
    // Answers whether a freeze was there to end.
    bool endRowFreeze();

private:
    // The live layout, laid into the frozen rows while a freeze holds.
    void resolve();

    Layout m_computeLayout;
    ClickMarkers m_computeClickMarkers;
    std::optional<std::pair<std::vector<Annotation>, std::vector<Clip>>> m_layoutInputs;
    VideoAnnotationChipLayoutResult m_live;
    VideoAnnotationChipLayoutResult m_resolved;
    std::optional<VideoAnnotationRowFreeze> m_freeze;
    struct MarkerInputs {
        std::vector<ClickEvent> events;
        std::vector<Clip> clips;
        std::optional<Rect> crop;
    };
    std::optional<MarkerInputs> m_markerInputs;
    std::vector<VideoAnnotationClickMarker> m_markers;
};

}
