#include "app/ui/editor/preview/VideoPreviewHostContainerView.h"

#include "app/editor/EditorPreviewCoordinator.h"
#include "app/editor/EditorViewModel.h"
#include "app/editor/playback/EditorPlayback.h"
#include "app/ui/editor/preview/VideoPreviewFrameSource.h"
#include "platform/playback/PreviewPlayer.h"
#include "platform/playback/PreviewPlayerQueue.h"

namespace kestrovane {

PreviewQualityMode VideoPreviewHostContainerView::currentQualityMode() const
{
    const auto viewModel = m_viewModel.lock();
    if (!viewModel)
        return PreviewQualityMode::idle;
    if (*viewModel->playback().isPreviewScrubbing())
        return PreviewQualityMode::scrubbing;
    if (*viewModel->playback().isPlaying())
        return PreviewQualityMode::playback;
    if (!viewModel->previewCoordinator().activePreviewInteractions.empty())
        return PreviewQualityMode::editing;
    return PreviewQualityMode::idle;
}

void VideoPreviewHostContainerView::requestGatedDraw()
{
    if (m_renderGate.frameInFlight) {
        m_renderGate.pendingDraw = true;
        return;
    }
    if (m_frameScheduler.shouldDrawNow())
        draw();
}

void VideoPreviewHostContainerView::drawIfNeeded(bool force)
{
    const auto viewModel = m_viewModel.lock();
    if (force || (viewModel && (*viewModel->playback().isPlaying() || *viewModel->playback().isPreviewScrubbing())))
        requestGatedDraw();
}

void VideoPreviewHostContainerView::handleDisplayLinkTick(double hostTime)
{
    const auto viewModel = m_viewModel.lock();
    if (!viewModel)
        return;
    const PreviewPlayer* player = viewModel->playback().player();
    const auto current = player ? player->queue().currentItem() : nullptr;
    if (current != m_frameSource->attachedItem())
        followPlayerItem(*viewModel);

    m_previewRenderHostTime = hostTime;
    bool force = false;
    if (*viewModel->playback().isPlaying()) {
        bool taken = false;
        if (m_frameSource->hasVideoOutput()) {
            const double itemTime = m_frameSource->outputItemTime(hostTime);
            if ((m_frameSource->hasNewPixelBuffer(itemTime) || m_frameSource->shouldForcePlaybackFramePull(itemTime, hostTime))
                && m_frameSource->captureCurrentFrameIfAvailable(itemTime, *viewModel->playback().currentTime())) {
                m_previewNeedsImmediateRefresh = true;
                m_lastPlaybackMotionOnlyRefreshHostTime = hostTime;
                force = true;
                taken = true;
            }
        }
        if (!taken && shouldUpdatePlaybackMotionEveryDisplayTick(*viewModel)) {
            const double refreshTime = hostTime > 0 ? hostTime : now();
            if (m_lastPlaybackMotionOnlyRefreshHostTime <= 0
                || refreshTime - m_lastPlaybackMotionOnlyRefreshHostTime >= playbackMotionRefreshInterval - hostTimeTolerance) {
                m_lastPlaybackMotionOnlyRefreshHostTime = refreshTime;
                m_previewNeedsImmediateRefresh = true;
            }
        }
    } else {
        m_lastPlaybackMotionOnlyRefreshHostTime = 0;
        const double currentTime = *viewModel->playback().currentTime();
        if (m_frameSource->captureCurrentFrameIfAvailable(std::max(currentTime, 0.0), currentTime)) {
            m_previewNeedsImmediateRefresh = true;
            force = true;
        }
    }
    if (!*viewModel->playback().isPlaying() && !*viewModel->playback().isPreviewScrubbing() && viewModel->previewCoordinator().activePreviewInteractions.empty()
        && !m_previewNeedsImmediateRefresh) {
        if (auto* link = m_frameScheduler.displayLink())
            link->setPaused(true);
    }
    drawIfNeeded(force || m_previewNeedsImmediateRefresh);
}

void VideoPreviewHostContainerView::handleFrameSourceMediaDataWillChange()
{
    if (const auto viewModel = m_viewModel.lock(); viewModel && !*viewModel->playback().isPlaying())
        pullPausedFrame(*viewModel);
    m_previewNeedsImmediateRefresh = true;
    if (auto* link = m_frameScheduler.displayLink())
        link->setPaused(false);
    requestGatedDraw();
}

// The next tick draws: nothing is drawn here.
void VideoPreviewHostContainerView::handleFrameSourceSequenceFlushed()
{
    m_lastObservedTime = mostNegativeTime;
    m_previewNeedsImmediateRefresh = true;
    if (auto* link = m_frameScheduler.displayLink())
        link->setPaused(false);
    if (const auto viewModel = m_viewModel.lock(); viewModel && !*viewModel->playback().isPlaying())
        pullPausedFrame(*viewModel);
}

}
