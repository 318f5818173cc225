#include "app/ui/editor/preview/VideoPreviewHostContainerView.h"

#include "app/editor/EditorViewModel.h"
#include "app/model/timeline/TimeMapping.h"
#include "app/ui/editor/preview/PreviewFrameImage.h"
#include "app/ui/editor/preview/VideoPreviewDiagnostics.h"
#include "app/ui/editor/preview/VideoPreviewFrameRender.h"
#include "app/ui/editor/preview/VideoPreviewFrameSource.h"
#include "app/ui/editor/preview/VideoPreviewImageRenderer.h"
#include "app/ui/editor/preview/VideoPreviewLog.h"
#include "platform/log/Breadcrumb.h"
#include "platform/log/Log.h"
#include "platform/text/FixedPointText.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace kestrovane {

void VideoPreviewHostContainerView::draw()
{
    if (!m_frameScheduler.isObservedWindowDrawable() || !isVisible())
        return;
    if (m_renderGate.frameInFlight) {
        m_renderGate.pendingDraw = true;
        return;
    }
    m_renderGate.frameInFlight = true;
    const auto pixelBuffer = m_frameSource->lastPixelBuffer();
    const auto viewModel = m_viewModel.lock();
    if (!pixelBuffer || !viewModel || !m_lastDecorationState || m_drawable.back().isNull()) {
        m_renderGate.frameInFlight = false;
        return;
    }
    const PreviewDecorationState decoration = *m_lastDecorationState;
    std::array<double, 8> times {};
    times[0] = now();
    const QSize pixels = m_drawable.size();
    const Size drawableSize { static_cast<double>(pixels.width()), static_cast<double>(pixels.height()) };
    const double hostTime = m_previewRenderHostTime > 0 ? m_previewRenderHostTime : now();

    if (!m_renderJob)
        m_renderJob = std::make_shared<VideoPreviewFrameRender>();
    VideoPreviewFrameRender& job = *m_renderJob;
    const PreviewFrameImage source = VideoPreviewImageRenderer::normalizedPreviewImage(pixelBuffer, m_frameSource->preferredTransform());
    job.mosaic = videoMosaicTrack(*viewModel);
    job.mosaicRects = job.mosaic ? activeVideoMosaicRects(*viewModel, *job.mosaic, hostTime) : std::vector<Rect> {};
    times[1] = now();

    const auto rendered = previewRenderedCompositionTime(*viewModel, hostTime);
    const double sourceTime = rendered ? TimeMapping::compositionToSource(*rendered, viewModel->project->clips)
                                       : previewDisplayClockSourceTime(*viewModel, hostTime);
    const ZoomTransform zoom = previewZoomTransform(*viewModel, sourceTime);
    const PreviewQualityMode quality = currentQualityMode();
    times[2] = now();

    const std::optional<Rect> crop = m_configuration ? m_configuration->sourceCropRect : std::nullopt;
    const PreviewFrameImage drawableImage = VideoPreviewImageRenderer::drawableImage(source, crop, zoom, quality, drawableSize);
    job.image = drawableImage;
    // The blurred background hides what the mosaic hides; the job is not to be read once submitted.
    std::optional<VideoPreviewBackgroundCache::Mosaic> backgroundMosaic;
    if (decoration.backgroundMode == CanvasBackgroundMode::image && job.mosaic && !job.mosaicRects.empty())
        backgroundMosaic = VideoPreviewBackgroundCache::Mosaic { *job.mosaic, job.mosaicRects };
    times[3] = now();

    job.target = m_drawable.takeBack();
    submit(m_renderJob);
    times[4] = now();

    const Rect drawableBounds { 0, 0, drawableSize.width, drawableSize.height };
    updateCursorLayers(decoration, sourceTime, zoom, source.extent, drawableBounds);
    times[5] = now();
    updateCaptionOverlay(hostTime);
    updateAnnotationOverlay(hostTime);
    times[6] = now();
    // The job is the worker's until it comes back: only the copies made here are read from now on.
    updateBackgroundIfNeeded(decoration, { drawableImage, std::move(backgroundMosaic) });
    times[7] = now();

    const double end = now();
    m_suppressPendingDrawAfterCurrentFrame = (end - times[0]) * 1000 >= suppressFollowUpDrawMilliseconds && quality == PreviewQualityMode::playback;
    reportSlowFrameIfNeeded(*viewModel, quality, times, end, drawableSize, source.extent.size(), sourceTime);
    m_previewNeedsImmediateRefresh = false;
}

// The render runs on a worker; only its completion comes back, to the main thread.
void VideoPreviewHostContainerView::submit(std::shared_ptr<VideoPreviewFrameRender> job)
{
    ++m_submittedFrames;
    MainExecutor* executor = m_environment.executor;
    const std::weak_ptr<bool> alive = m_alive;
    m_environment.renderInBackground([this, job = std::move(job), executor, alive] {
        job->run();
        executor->post([this, job, alive] {
            if (alive.lock())
                finishPreviewFrame(job);
        });
    });
}

void VideoPreviewHostContainerView::finishPreviewFrame(const std::shared_ptr<VideoPreviewFrameRender>& job)
{
    ++m_completedFrames;
    QImage rendered = std::move(job->target);
    job->target = QImage();
    if (job->drawn && rendered.size() == m_drawable.size() && m_drawable.present(std::move(rendered))) {
        m_videoSurface->setContents(m_drawable.front());
        m_videoSurface->setContentsOpaque(job->opaque);
    } else if (!rendered.isNull())
        m_drawable.giveBack(std::move(rendered));
    QWidget::update();

    const bool suppressed = std::exchange(m_suppressPendingDrawAfterCurrentFrame, false);
    const bool pending = m_renderGate.pendingDraw;
    m_renderGate = {};
    if (pending && !suppressed)
        requestGatedDraw();
}

void VideoPreviewHostContainerView::reportSlowFrameIfNeeded(const EditorViewModel& viewModel, PreviewQualityMode quality,
    const std::array<double, 8>& times, double end, Size drawableSize, Size sourceSize, double overlaySourceTime)
{
    const auto milliseconds = [](double from, double to) { return (to - from) * 1000; };
    const double total = milliseconds(times[0], end);
    const std::array<double, 7> stages { milliseconds(times[0], times[1]), milliseconds(times[1], times[2]), milliseconds(times[2], times[3]),
        milliseconds(times[3], times[4]), milliseconds(times[4], times[5]), milliseconds(times[5], times[6]), milliseconds(times[6], times[7]) };
    const double slowestStage = *std::ranges::max_element(stages);
    if (!(total >= 120 || slowestStage >= 80))
        return;
    if (end - m_lastSlowPreviewDrawLogAt < 1)
        return;
    m_lastSlowPreviewDrawLogAt = end;

    const std::string mode = VideoPreviewDiagnostics::playbackModeName(viewModel);
    const std::string qualityName(rawValue(quality));
    const auto ms = [](double value) { return fixedPointText(value, 2); };
    previewLogger().error(
        "slow_preview_draw mode=%s quality=%s totalMs=%s sourceImageMs=%s transformMs=%s drawableImageMs=%s metalSubmitMs=%s overlayMs=%s "
        "diagnosticsMs=%s backgroundMs=%s drawable=%sx%s source=%sx%s frameItem=%s overlaySource=%s",
        { publicField("mode", mode), publicField("quality", qualityName), publicField("totalMs", ms(total)),
            publicField("sourceImageMs", ms(stages[0])), publicField("transformMs", ms(stages[1])), publicField("drawableImageMs", ms(stages[2])),
            publicField("metalSubmitMs", ms(stages[3])), publicField("overlayMs", ms(stages[4])), publicField("diagnosticsMs", ms(stages[5])),
            publicField("backgroundMs", ms(stages[6])), publicField("drawableWidth", fixedPointText(drawableSize.width, 0)),
            publicField("drawableHeight", fixedPointText(drawableSize.height, 0)), publicField("sourceWidth", fixedPointText(sourceSize.width, 0)),
            publicField("sourceHeight", fixedPointText(sourceSize.height, 0)),
            publicField("frameItem", fixedPointText(m_frameSource->lastItemTime(), 3)),
            publicField("overlaySource", fixedPointText(overlaySourceTime, 3)) });
    addBreadcrumb("preview", "slow preview draw",
        { { "mode", mode }, { "quality", qualityName }, { "total_ms", total }, { "source_image_ms", stages[0] }, { "transform_ms", stages[1] },
            { "drawable_image_ms", stages[2] }, { "metal_submit_ms", stages[3] }, { "overlay_ms", stages[4] }, { "diagnostics_ms", stages[5] },
            { "background_ms", stages[6] }, { "drawable_width", drawableSize.width }, { "drawable_height", drawableSize.height },
            { "source_width", sourceSize.width }, { "source_height", sourceSize.height } });
}

}
