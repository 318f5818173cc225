#include "app/ui/editor/timeline/TimelineView.h"

#include "app/editor/EditorViewModel.h"
#include "app/ui/editor/timeline/TimelineBindings.h"

#include <QKeyEvent>

#include <algorithm>
#include <cmath>

namespace kestrovane {

// A scrub holds the playhead: player time reports are ignored until it ends, and seeks queue behind the
// one in flight.
void TimelineView::beginPreviewScrubbing()
{
    auto& model = *m_viewModel;
    ++model.playbackInteractionRevision;
    model.suppressesPlaybackObserverTimeUntilInteraction = false;
    model.abandonVideoAnnotationMotionPreview();
    model.isPreviewScrubbing.set(true);
}

void TimelineView::playheadDragChanged(QPointF translation)
{
    if (!m_isDraggingPlayhead) {
        m_isDraggingPlayhead = true;
        if (!*m_viewModel->isPreviewScrubbing)
            beginPreviewScrubbing();
        m_playheadDragStartX = m_metrics.playheadX;
    }
    const double x = std::max(std::min(m_playheadDragStartX + translation.x(), m_metrics.contentWidth), 0.0);
    const double time = x / m_metrics.pixelsPerSecond;
    setScrubTooltipState(ScrubTooltipState { time, x });
    m_viewModel->seek(time);
}

void TimelineView::playheadDragEnded()
{
    m_isDraggingPlayhead = false;
    m_isPlayheadHovering = false;
    setScrubTooltipState(std::nullopt);
    m_viewModel->endPreviewScrub();
    updateHandleHitTesting();
}

void TimelineView::endTimelineScrub()
{
    m_isTimelineScrubbing = false;
    setScrubTooltipState(std::nullopt);
    m_viewModel->endPreviewScrub();
}

void TimelineView::onPlayheadAutoScroll(double offset)
{
    m_bindings.setContentOffsetX(std::min(std::max(offset, 0.0), m_metrics.maxContentOffsetX));
}

void TimelineView::updateTimelineScrub(double x, double timelineWidth, double pixelsPerSecond, bool keepsAnnotationSelection)
{
    if (!m_isTimelineScrubbing) {
        m_isTimelineScrubbing = true;
        if (!*m_viewModel->isPreviewScrubbing)
            beginPreviewScrubbing();
        clearSelectionsForTimelineScrub(keepsAnnotationSelection);
    }
    const double clamped = std::max(std::min(x, timelineWidth), 0.0);
    const double time = clamped / pixelsPerSecond;
    const ScrubTooltipState state { time, clamped };
    if (m_scrubTooltipState != state)
        setScrubTooltipState(state);
    m_viewModel->seek(time);
}

// A selection that is already empty is not written, so its observers hear nothing.
void TimelineView::clearSelectionsForTimelineScrub(bool keepingAnnotations)
{
    auto& model = *m_viewModel;
    if (model.selectedZoomSpanId->has_value())
        model.selectedZoomSpanId.set(std::nullopt);
    if (model.selectedClipId->has_value())
        model.selectedClipId.set(std::nullopt);
    if (!keepingAnnotations && model.hasVideoAnnotationSelection()) {
        model.selectAnnotation(std::nullopt, std::nullopt);
        model.selectedVideoAnnotationChipMemberIDs.set({});
    }
}

void TimelineView::onMagnify(double magnificationDelta, double x)
{
    updateTimelineZoom(magnificationDelta, x, m_metrics.viewportWidth);
}

// A bound offset that is not a number differs from every offset, so a pan repairs it.
bool TimelineView::onPan(double deltaX)
{
    const double maximum = m_metrics.maxContentOffsetX;
    if (!(maximum > 0)) {
        m_bindings.setContentOffsetX(0);
        return false;
    }
    const double bound = m_bindings.contentOffsetX();
    double offset = bound + deltaX;
    if (!(offset > 0))
        offset = 0;
    if (offset > maximum)
        offset = maximum;
    if (std::abs(offset - bound) <= 0.001)
        return false;
    m_bindings.setContentOffsetX(offset);
    return true;
}

void TimelineView::onDoubleClick() { fitTimelineToViewport(); }

// Double clicks on the caption track (in caption mode) and on the annotation lane belong to those rows.
bool TimelineView::doubleClickExclusion(QPointF point) const
{
    const bool onCaptions = *m_viewModel->transcriptSession().isCaptionMode && m_captionTrackYRange
        && m_captionTrackYRange->contains(point.y());
    const bool onLane = m_annotationLaneYRange && m_annotationLaneYRange->contains(point.y());
    return onCaptions || onLane;
}

// The timeline's keys, zoom and pan commands are not offered yet: every key passes on, and the
// bindings stay as they are.
bool TimelineView::handleTimelineKeyDown(QKeyEvent&, double) { return false; }
void TimelineView::updateTimelineZoom(double, double, double) { }
void TimelineView::fitTimelineToViewport() { }
void TimelineView::panTimelineContent(double, double) { }
void TimelineView::clampTimelineContentOffset(double) { }
void TimelineView::revealSelectedCaption(double, double, double) { }

}
