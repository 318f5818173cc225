#include "app/editor/annotations/VideoAnnotationLaneCache.h"

#include "app/editor/annotations/lane/VideoAnnotationChipLayout.h"

namespace kestrovane {

namespace {

VideoAnnotationChipLayoutResult laneLayout(const std::vector<Annotation>& annotations, const std::vector<Clip>& clips)
{
    return VideoAnnotationChipLayout::layout(annotations, clips);
}

}

// Both layouts start empty: no chips and no rows, not the one row an empty lane is drawn with.
VideoAnnotationLaneCache::VideoAnnotationLaneCache(Layout layout, ClickMarkers clickMarkers)
    : m_computeLayout(layout ? std::move(layout) : Layout(laneLayout))
    , m_computeClickMarkers(clickMarkers ? std::move(clickMarkers) : ClickMarkers(VideoAnnotationSnapping::clickMarkers))
{
    m_live.rowCount = 0;
    m_resolved.rowCount = 0;
}

const VideoAnnotationChipLayoutResult& VideoAnnotationLaneCache::layout(
    const std::vector<Annotation>& annotations, const std::vector<Clip>& clips)
{
    if (m_layoutInputs && m_layoutInputs->first == annotations && m_layoutInputs->second == clips)
        return m_resolved;
    m_layoutInputs.emplace(annotations, clips);
    m_live = m_computeLayout(annotations, clips);
    resolve();
    return m_resolved;
}

void VideoAnnotationLaneCache::resolve()
{
    m_resolved = m_freeze ? VideoAnnotationChipLayout::layout(m_live, *m_freeze) : m_live;
}

const std::vector<VideoAnnotationClickMarker>& VideoAnnotationLaneCache::clickMarkers(
    const std::vector<ClickEvent>& events, const std::vector<Clip>& clips, const std::optional<Rect>& crop)
{
    if (m_markerInputs && m_markerInputs->crop == crop && m_markerInputs->clips == clips && m_markerInputs->events == events)
        return m_markers;
    m_markerInputs = MarkerInputs { events, clips, crop };
    m_markers = m_computeClickMarkers(events, clips, crop);
    return m_markers;
}

void VideoAnnotationLaneCache::freezeRows()
{
    m_freeze = VideoAnnotationRowFreeze(m_resolved);
    resolve();
}

bool VideoAnnotationLaneCache::endRowFreeze()
{
    if (!m_freeze)
        return false;
    m_freeze.reset();
    resolve();
    return true;
}

}
