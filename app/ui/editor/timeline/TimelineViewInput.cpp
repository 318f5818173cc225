#include "app/ui/editor/timeline/TimelineView.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/captions/EditorCaptions.h"
#include "app/editor/playback/EditorPlayback.h"
#include "app/ui/editor/timeline/TimelineZoomGlide.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

// A scrub holds the playhead: player time reports are ignored until it ends, and seeks queue behind the
// one in flight.
void TimelineView::beginPreviewScrubbing()
{
    m_viewModel->playback().beginPreviewScrub();
}

void TimelineView::playheadDragChanged(QPointF translation)
{
    if (!m_isDraggingPlayhead) {
        m_isDraggingPlayhead = true;
        if (!*m_viewModel->playback().isPreviewScrubbing())
            beginPreviewScrubbing();
        m_playheadDragStartX = m_metrics.playheadX;
    }
    const double x = std::max(std::min(m_playheadDragStartX + translation.x(), m_metrics.contentWidth), 0.0);
    const double time = x / m_metrics.pixelsPerSecond;
    setScrubTooltipState(ScrubTooltipState { time, x });
    m_viewModel->playback().seek(time);
}

void TimelineView::playheadDragEnded()
{
    m_isDraggingPlayhead = false;
    m_isPlayheadHovering = false;
    setScrubTooltipState(std::nullopt);
    m_viewModel->playback().endPreviewScrub();
    updateHandleHitTesting();
}

void TimelineView::endTimelineScrub()
{
    m_isTimelineScrubbing = false;
    setScrubTooltipState(std::nullopt);
    m_viewModel->playback().endPreviewScrub();
}

void TimelineView::onPlayheadAutoScroll(double offset)
{
    m_zoomGlide->writeOffset(TimelineZoomMath::clamped(offset, 0, m_metrics.maxContentOffsetX));
}

void TimelineView::onMagnify(double magnificationDelta, double x)
{
    updateTimelineZoom(magnificationDelta, TimelineZoomFocus::location(x), m_metrics.viewportWidth);
}

bool TimelineView::onPan(double deltaX) { return panTimelineContent(deltaX, m_metrics.maxContentOffsetX); }

void TimelineView::onDoubleClick() { fitTimelineToViewport(); }

// Double clicks on the caption track (in caption mode) and on the annotation lane belong to those rows.
bool TimelineView::doubleClickExclusion(QPointF point) const
{
    const bool onCaptions = *m_viewModel->captions().transcriptSession().isCaptionMode && m_captionTrackYRange
        && m_captionTrackYRange->contains(point.y());
    const bool onLane = m_annotationLaneYRange && m_annotationLaneYRange->contains(point.y());
    return onCaptions || onLane;
}

}
