#include "app/ui/editor/preview/VideoPreviewHostContainerView.h"

#include "app/editor/playback/EditorPlayback.h"
#include "app/editor/timeline/ClipTimelineLayout.h"
#include "app/editor/EditorViewModel.h"
#include "app/editor/look/EditorLook.h"
#include "app/model/timeline/TimeMapping.h"
#include "app/ui/editor/preview/VideoPreviewFrameSource.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

// The composition time of the frame the player shows at the host time, while it plays and the user does
// not scrub; held within the composition.
std::optional<double> VideoPreviewHostContainerView::previewRenderedCompositionTime(const EditorViewModel& viewModel, double hostTime) const
{
    if (!*viewModel.playback().isPlaying() || *viewModel.playback().isPreviewScrubbing() || !m_frameSource->hasVideoOutput())
        return std::nullopt;
    const double itemTime = m_frameSource->outputItemTime(hostTime);
    if (!std::isfinite(itemTime))
        return std::nullopt;
    return std::max(std::min(itemTime, ClipTimelineLayout::compositionLength(viewModel.project->clips)), 0.0);
}

double VideoPreviewHostContainerView::previewRenderedDisplayTime(const EditorViewModel& viewModel, double hostTime) const
{
    const double composition = previewRenderedCompositionTime(viewModel, hostTime).value_or(viewModel.playback().currentPlaybackCompositionTime(hostTime));
    return TimeMapping::compositionToDisplay(composition, viewModel.project->clips);
}

// The playback clock's time passes through display time and back before it becomes a source time.
double VideoPreviewHostContainerView::previewDisplayClockSourceTime(const EditorViewModel& viewModel, double hostTime) const
{
    const auto& clips = viewModel.project->clips;
    const double display = TimeMapping::compositionToDisplay(viewModel.playback().currentPlaybackCompositionTime(hostTime), clips);
    return TimeMapping::compositionToSource(TimeMapping::displayToComposition(display, clips), clips);
}

const ZoomInterpolator::PlaybackPlan& VideoPreviewHostContainerView::zoomPlaybackPlan(const EditorViewModel& viewModel)
{
    if (m_previewZoomPlanSignature && m_previewZoomPlanSignature->matches(viewModel))
        return m_previewZoomPlaybackPlan;
    m_previewZoomPlanSignature = PreviewZoomPlanSignature::of(viewModel);
    m_previewZoomPlaybackPlan = { ZoomInterpolator::preparedSpans(viewModel.project->zoomSpans) };
    return m_previewZoomPlaybackPlan;
}

ZoomTransform VideoPreviewHostContainerView::previewZoomTransform(const EditorViewModel& viewModel, double sourceTime)
{
    const ZoomInterpolator::PlaybackPlan& plan = zoomPlaybackPlan(viewModel);
    if (plan.spans.empty())
        return ZoomTransform::identity();
    const Project& project = *viewModel.project;
    const double assist = std::isfinite(project.zoomAssistAmount) ? std::clamp(project.zoomAssistAmount, 0.0, 1.0) : 0;
    const auto camera = ZoomInterpolator::targetStateInClips(sourceTime, plan.spans, project.clips, project.zoomSpringResponse, project.zoomSpringDamping,
        project.zoomGlideAmount, assist, project.cursorRecording ? &*project.cursorRecording : nullptr);
    return ZoomTransform::from(camera);
}

bool VideoPreviewHostContainerView::shouldUpdatePlaybackMotionEveryDisplayTick(const EditorViewModel& viewModel) const
{
    if (!m_frameSource->lastPixelBuffer())
        return false;
    const Project& project = *viewModel.project;
    if (!project.zoomSpans.empty())
        return true;
    if (project.cursorEnabled && project.cursorRecording)
        return true;
    const auto& clicks = viewModel.look().clickEvents(project.cursorMotionSmoothingEnabled);
    if (project.clickHighlightEnabled && !clicks.empty())
        return true;
    if (project.keystrokeOverlayEnabled && project.keystrokeRecording && !project.keystrokeRecording->events.empty())
        return true;
    return project.captionsEnabled && project.transcript.has_value();
}

}
