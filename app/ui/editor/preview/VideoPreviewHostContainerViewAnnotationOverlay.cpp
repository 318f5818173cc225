#include "app/ui/editor/preview/VideoPreviewHostContainerView.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/playback/EditorPlayback.h"
#include "app/model/timeline/TimeMapping.h"
#include "app/ui/editor/preview/VideoPreviewFrameSource.h"
#include "app/ui/editor/preview/VideoPreviewImageRenderer.h"

namespace kestrovane {

// The annotations at the rendered time under the camera of that time, the one being edited left to
// the canvas.
void VideoPreviewHostContainerView::updateAnnotationOverlay(double hostTime)
{
    const auto viewModel = m_viewModel.lock();
    if (!viewModel)
        return;
    const Project& project = *viewModel->project;
    const Size size = m_overlayHostView->bounds().size();
    const auto rendered = previewRenderedCompositionTime(*viewModel, hostTime);
    const double sourceTime = rendered ? TimeMapping::compositionToSource(*rendered, project.clips) : previewDisplayClockSourceTime(*viewModel, hostTime);
    const VideoPreviewAnnotationOverlay::Inputs inputs { .displayTime = previewRenderedDisplayTime(*viewModel, hostTime),
        .size = size,
        .sourceSize = viewModel->sourcePixelSize->value_or(size),
        .displayScale = currentDisplayScale(),
        .zoom = previewZoomTransform(*viewModel, sourceTime),
        .animateEntrance = *viewModel->playback().isPlaying(),
        .excludedID = *viewModel->annotations().videoAnnotationEditingID(),
        .loupePreview = *viewModel->annotations().videoLoupeDragPreview() };
    const QPointer<VideoPreviewHostContainerView> self(this);
    const std::weak_ptr<EditorViewModel> model = viewModel;
    m_annotationOverlay.update(project, inputs, [self, model, hostTime]() -> std::optional<QImage> {
        const auto viewModel = model.lock();
        if (!self || !viewModel)
            return std::nullopt;
        const auto pixelBuffer = self->m_frameSource->lastPixelBuffer();
        if (!pixelBuffer)
            return std::nullopt;
        // A loupe would magnify what a mosaic hides: it shows nothing while a region is active.
        if (const auto mosaic = self->videoMosaicTrack(*viewModel); mosaic && !self->activeVideoMosaicRects(*viewModel, *mosaic, hostTime).empty())
            return std::nullopt;
        const PreviewFrameImage upright = VideoPreviewImageRenderer::normalizedPreviewImage(pixelBuffer, self->m_frameSource->preferredTransform());
        return upright.pixels ? std::optional(*upright.pixels) : std::nullopt;
    });
}

}
