#include "app/ui/editor/timeline/TimelineView.h"
#include "app/editor/timeline/EditorTimelineModel.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/captions/EditorCaptions.h"
#include "app/editor/captions/TranscriptEditorSession.h"
#include "app/ui/editor/timeline/TimelineSelectionRangeResolver.h"
#include "app/ui/editor/timeline/TimelineZoomGlide.h"

#include <algorithm>

namespace kestrovane {

// A zoom command starts from where the last one is taking the timeline, not from a glide's way there.
TimelineZoomMath::ZoomContext TimelineView::zoomContext(double viewportWidth) const
{
    return { m_zoomGlide->target(), viewportWidth, playheadDisplayTime(), m_viewModel->timeline().timelineDuration() };
}

void TimelineView::updateTimelineZoom(double magnificationDelta, TimelineZoomFocus focus, double viewportWidth)
{
    const double scale = TimelineZoomMath::magnifiedScale(m_zoomGlide->target().zoomScale, magnificationDelta, m_configuration);
    updateTimelineZoomScale(scale, focus, viewportWidth);
}

void TimelineView::updateTimelineZoomScale(double scale, TimelineZoomFocus focus, double viewportWidth)
{
    if (const auto zoomed = TimelineZoomMath::zoomedToScale(zoomContext(viewportWidth), scale, focus, m_configuration))
        m_zoomGlide->write(*zoomed);
}

void TimelineView::stepTimelineZoom(int direction, double viewportWidth)
{
    const auto context = zoomContext(viewportWidth);
    const double scale = TimelineZoomMath::steppedScale(context.bound.zoomScale, direction, m_configuration);
    if (const auto zoomed = TimelineZoomMath::zoomedToScale(context, scale, TimelineZoomFocus::playhead(), m_configuration))
        m_zoomGlide->glide(*zoomed);
}

void TimelineView::fitTimelineToViewport() { m_zoomGlide->glide(TimelineZoomMath::wholeTimeline(m_configuration)); }

void TimelineView::fitTimelineToSelectionOrViewport(double viewportWidth)
{
    const auto range = TimelineSelectionRangeResolver::selectedDisplayRange(*m_viewModel);
    m_zoomGlide->glide(TimelineZoomMath::fittedToSelection(range, m_viewModel->timeline().timelineDuration(), viewportWidth, m_configuration));
}

bool TimelineView::panTimelineContent(double deltaX, double maxContentOffsetX)
{
    const auto pan = TimelineZoomMath::panned(m_zoomGlide->target().contentOffsetX, deltaX, maxContentOffsetX);
    if (pan.offset)
        m_zoomGlide->writeOffset(*pan.offset);
    return pan.moved;
}

void TimelineView::clampTimelineContentOffset(double viewportWidth)
{
    const auto bound = m_zoomGlide->target();
    m_zoomGlide->writeOffset(TimelineZoomMath::clampedContentOffset(bound.zoomScale, bound.contentOffsetX, viewportWidth, m_configuration));
}

// Revealing only scrolls: a cue list that cannot be built (clips the caption mapper refuses) leaves the
// timeline where it is, and the caption operations report that failure where the user edits.
void TimelineView::revealSelectedCaption(double contentWidth, double viewportWidth, double pixelsPerSecond)
{
    const auto& captions = session();
    const auto& selected = *captions.selectedCueID;
    if (!*captions.isCaptionMode || !(pixelsPerSecond > 0) || !selected)
        return;
    std::vector<TranscriptCaptionCue> cues;
    try {
        cues = m_viewModel->captions().makeTranscriptCaptionCues();
    } catch (const std::exception&) {
        return;
    }
    const auto cue = std::find_if(cues.begin(), cues.end(), [&](const TranscriptCaptionCue& item) { return item.id == *selected; });
    if (cue == cues.end())
        return;
    const TimelineDisplayRange range { cue->displayRange.start(), cue->displayRange.end() };
    if (const auto offset = TimelineZoomMath::revealedOffset(range, m_zoomGlide->target().contentOffsetX, contentWidth, viewportWidth,
            pixelsPerSecond))
        m_zoomGlide->writeOffset(*offset);
}

}
