#include "app/ui/editor/preview/VideoPreviewHostContainerView.h"

#include "app/editor/EditorViewModel.h"
#include "app/render/backgrounds/MeshGradientRenderer.h"
#include "app/ui/editor/preview/VideoPreviewFrameSource.h"
#include "app/ui/editor/preview/VideoPreviewImageRenderer.h"

#include <algorithm>

namespace kestrovane {

namespace {

constexpr double lowResolutionBackgroundInterval = 0.1;
constexpr double lowResolutionBackgroundScale = 0.25;
constexpr double backgroundIdleUpgradeDelay = 0.12;

}

// While playing or editing the blurred video is refreshed at a quarter of the size at most ten times a
// second, never while scrubbing, and once at full size when the preview comes to rest.
void VideoPreviewHostContainerView::updateBackgroundIfNeeded(const PreviewDecorationState& state, const VideoPreviewBackgroundCache::Source& image)
{
    if (state.backgroundMode != CanvasBackgroundMode::image) {
        m_backgroundIdleWorkItem.cancel();
        return;
    }
    switch (currentQualityMode()) {
    case PreviewQualityMode::scrubbing:
        return;
    case PreviewQualityMode::idle:
        scheduleBackgroundIdleUpgradeIfNeeded(state, image);
        return;
    case PreviewQualityMode::playback:
    case PreviewQualityMode::editing: {
        const double at = now();
        if (at - m_backgroundCache.lastLowResRenderAt < lowResolutionBackgroundInterval)
            return;
        m_backgroundCache.lastLowResRenderAt = at;
        renderBlurBackground(image, state, lowResolutionBackgroundScale);
        return;
    }
    }
}

void VideoPreviewHostContainerView::scheduleBackgroundIdleUpgradeIfNeeded(const PreviewDecorationState& state,
    std::optional<VideoPreviewBackgroundCache::Source> image)
{
    m_backgroundIdleWorkItem.cancel();
    if (state.backgroundMode != CanvasBackgroundMode::image)
        return;
    const QPointer<VideoPreviewHostContainerView> self(this);
    m_backgroundIdleWorkItem = m_environment.executor->postAfter(backgroundIdleUpgradeDelay, [self, state, image = std::move(image)] {
        if (!self)
            return;
        if (auto source = image ? image : self->currentBackgroundSourceImage())
            self->renderBlurBackground(std::move(*source), state, 1);
    });
}

void VideoPreviewHostContainerView::renderBlurBackground(VideoPreviewBackgroundCache::Source image, const PreviewDecorationState& state, double scale)
{
    const QPointer<VideoPreviewHostContainerView> self(this);
    m_backgroundCache.scheduleRender(std::move(image), state.canvasBounds.size(), state.blurRadius, scale, [self](const QImage& picture) {
        if (!self || !self->m_lastDecorationState || self->m_lastDecorationState->backgroundMode != CanvasBackgroundMode::image)
            return;
        self->m_backgroundImageLayer->setContents(picture);
        // At rest no frame follows to show it.
        self->QWidget::update();
    });
}

// The current frame upright, its visible crop filling the frame's extent, with the mosaic of this
// moment laid over its pixels when it is blurred.
std::optional<VideoPreviewBackgroundCache::Source> VideoPreviewHostContainerView::currentBackgroundSourceImage() const
{
    const auto pixelBuffer = m_frameSource->lastPixelBuffer();
    const auto viewModel = m_viewModel.lock();
    if (!pixelBuffer || !viewModel)
        return std::nullopt;
    std::optional<VideoPreviewBackgroundCache::Mosaic> mosaic;
    if (auto track = videoMosaicTrack(*viewModel)) {
        auto rects = activeVideoMosaicRects(*viewModel, *track, now());
        if (!rects.empty())
            mosaic = VideoPreviewBackgroundCache::Mosaic { std::move(*track), std::move(rects) };
    }
    const PreviewFrameImage frame = VideoPreviewImageRenderer::normalizedPreviewImage(pixelBuffer, m_frameSource->preferredTransform());
    const Rect extent = frame.extent;
    if (!(extent.width > 0) || !(extent.height > 0))
        return VideoPreviewBackgroundCache::Source { frame, std::move(mosaic) };
    const std::optional<Rect> crop = m_lastDecorationState ? m_lastDecorationState->sourceCropRect : std::nullopt;
    const PreviewFrameImage cropped = VideoPreviewImageRenderer::croppedSourceImage(frame, crop);
    const double fill = std::max(extent.width / std::max(cropped.extent.width, 1.0), extent.height / std::max(cropped.extent.height, 1.0));
    const PreviewFrameImage scaled = cropped.scaled(fill, PreviewResampling::affine);
    const Point centre { extent.x + extent.width / 2, extent.y + extent.height / 2 };
    const PreviewFrameImage centred = scaled.translated(centre.x - (scaled.extent.x + scaled.extent.width / 2),
        centre.y - (scaled.extent.y + scaled.extent.height / 2));
    return VideoPreviewBackgroundCache::Source { centred.cropped(extent), std::move(mosaic) };
}

// One render per mesh while it is pending; a newer mesh's request makes an older result be ignored.
void VideoPreviewHostContainerView::ensureMeshBackgroundRendered(const CanvasMeshGradient& mesh)
{
    if (MeshGradientRenderer::cachedCanvasImage(mesh) || m_pendingMeshRenderSpec == mesh)
        return;
    m_pendingMeshRenderSpec = mesh;
    const int generation = ++m_meshRenderGeneration;
    const QPointer<VideoPreviewHostContainerView> self(this);
    MeshGradientRenderer::canvasImage(mesh, [self, mesh, generation](const QImage&) {
        if (!self || self->m_meshRenderGeneration != generation)
            return;
        self->m_pendingMeshRenderSpec.reset();
        const auto viewModel = self->m_viewModel.lock();
        if (!viewModel)
            return;
        const ProjectLook& look = viewModel->project->look;
        if (look.canvasBackgroundMode != CanvasBackgroundMode::meshGradient || look.canvasMeshGradient != mesh)
            return;
        self->applyDecorationState();
        self->QWidget::update();
    }, *m_environment.executor);
}

}
