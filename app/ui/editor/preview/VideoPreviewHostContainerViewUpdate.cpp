#include "app/ui/editor/preview/VideoPreviewHostContainerView.h"

#include "app/editor/EditorPreviewCoordinator.h"
#include "app/editor/EditorViewModel.h"
#include "app/editor/playback/EditorPlayback.h"
#include "app/ui/editor/preview/VideoPreviewFrameSource.h"

#include <cmath>

namespace kestrovane {

void VideoPreviewHostContainerView::update(const std::shared_ptr<EditorViewModel>& viewModel, const VideoPreviewHostConfiguration& configuration)
{
    m_viewModel = viewModel;
    m_configuration = configuration;
    if (viewModel)
        followPlayerItem(*viewModel);

    updateLayout();
    applyDecorationState();
    QWidget::update();

    const double hostTime = now();
    if (viewModel)
        m_captionOverlay.synchronize(*viewModel->project);
    updateCaptionOverlay(hostTime);
    updateAnnotationOverlay(hostTime);
    syncDisplayLinkState();
    if (!viewModel) {
        drawIfNeeded(m_previewNeedsImmediateRefresh);
        return;
    }

    const double currentTime = *viewModel->playback().currentTime();
    if ((!*viewModel->playback().isPlaying() || *viewModel->playback().isPreviewScrubbing())
        && (m_lastObservedTime != currentTime || std::isnan(m_lastObservedTime) || std::isnan(currentTime))) {
        if (m_frameSource->captureCurrentFrameIfAvailable(std::max(currentTime, 0.0), currentTime)) {
            m_lastObservedTime = currentTime;
            m_previewNeedsImmediateRefresh = true;
        } else {
            m_frameSource->requestNotificationOfMediaDataChange();
            if (auto* link = m_frameScheduler.displayLink())
                link->setPaused(false);
        }
    }
    if (!viewModel->previewCoordinator().activePreviewInteractions.empty() || !*viewModel->playback().isPlaying())
        m_previewNeedsImmediateRefresh = true;
    drawIfNeeded(m_previewNeedsImmediateRefresh);
}

// Attached to a new player item: nothing observed of it yet; its first frame is taken now, or the link
// runs until it comes.
void VideoPreviewHostContainerView::followPlayerItem(EditorViewModel& viewModel)
{
    const auto attached = m_frameSource->sync(viewModel);
    if (!attached)
        return;
    m_lastObservedTime = mostNegativeTime;
    m_previewNeedsImmediateRefresh = true;
    if (*attached)
        m_lastObservedTime = *viewModel.playback().currentTime();
    else if (auto* link = m_frameScheduler.displayLink())
        link->setPaused(false);
}

// The frame at the playhead while paused or scrubbing.
void VideoPreviewHostContainerView::pullPausedFrame(EditorViewModel& viewModel)
{
    const double currentTime = *viewModel.playback().currentTime();
    if (m_frameSource->captureCurrentFrameIfAvailable(std::max(currentTime, 0.0), currentTime))
        m_lastObservedTime = currentTime;
}

}
