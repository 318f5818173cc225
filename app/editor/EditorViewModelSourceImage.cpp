#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"

#include "app/editor/export/EditorExports.h"
#include "app/editor/core/ScopedFlag.h"
#include "app/editor/look/EditorCrop.h"
#include "app/editor/look/EditorLook.h"
#include "app/editor/screenshot/ScreenshotTextRecognition.h"

#include <memory>
#include <utility>

namespace kestrovane {

void EditorViewModel::applyLoadedSourceImage(const QImage& image, const WindowCaptureSurface& windowCaptureSurface)
{
    // The reset below forgets the hint; that the picture has text stays true of the loaded one.
    const auto hint = project->textRecognitionAvailabilityHint;
    sourceImage.set(std::make_shared<const QImage>(image));
    textRecognition().handleSourceImageChangeForTextRecognition();
    applyResolvedWindowCaptureSurface(windowCaptureSurface);
    if (hint == TextRecognitionAvailabilityHint::hasText)
        textRecognition().setTextRecognitionAvailabilityHint(TextRecognitionAvailabilityHint::hasText);

    const double width = image.width();
    const double height = image.height();
    sourceAspectRatio.set(height < 1 ? std::nullopt : std::optional(width / height));
    sourcePixelSize.set(Size { width, height });
    m_exports->syncImageExportWidthFromPreset();
    if (!m_annotations->mosaicRegions()->empty())
        m_annotations->updatePixelatedImage();
}

void EditorViewModel::applyResolvedWindowCaptureSurface(const WindowCaptureSurface& surface)
{
    if (!project->isWindowCapture)
        return;
    ScopedFlag suppression(suppressDirtyTracking);
    updateProject([&](Project& changed) { changed.windowCaptureSurface = surface; });
}

void EditorViewModel::applySourceMediaMetrics(const EditorSourceMediaProbe::Metrics& metrics)
{
    sourceAspectRatio.set(metrics.aspectRatio);
    sourcePixelSize.set(metrics.size);
    hasAudioTrack.set(metrics.hasAudio);
    sourceMediaDurationSeconds = metrics.durationSeconds;
}

void EditorViewModel::applyRecommendedBackgrounds(std::vector<RGBAColor> solid, std::vector<std::vector<RGBAColor>> gradients,
    std::vector<CanvasMeshGradient> meshGradients)
{
    m_look->recommendedBackgrounds().set(std::move(solid));
    m_look->recommendedGradients().set(std::move(gradients));
    m_look->recommendedMeshGradients().set(std::move(meshGradients));
}

ImageCropSnapshot EditorViewModel::captureImageCropSnapshot() const
{
    return { .image = *sourceImage,
        .windowCaptureSurface = project->windowCaptureSurface,
        .sourceAspectRatio = *sourceAspectRatio,
        .sourcePixelSize = *sourcePixelSize,
        .annotations = project->annotations,
        .mosaicRegions = *m_annotations->mosaicRegions(),
        .cropRect = *m_crop->cropRect(),
        .sourceImageURL = project->sourceImageURL,
        .sourceVideoURL = project->sourceVideoURL,
        .screenshotImageModified = screenshotImageModified };
}

void EditorViewModel::restoreImageSnapshot(const ImageCropSnapshot& snapshot, bool restoresCropRect)
{
    sourceImage.set(snapshot.image);
    m_textRecognition->handleSourceImageChangeForTextRecognition();
    updateProject([&](Project& changed) { changed.windowCaptureSurface = snapshot.windowCaptureSurface; });
    sourceAspectRatio.set(snapshot.sourceAspectRatio);
    sourcePixelSize.set(snapshot.sourcePixelSize);
    updateProject([&](Project& changed) { changed.annotations = snapshot.annotations; });
    m_annotations->mosaicRegions().set(snapshot.mosaicRegions);
    if (restoresCropRect)
        m_crop->cropRect().set(snapshot.cropRect);
    updateProject([&](Project& changed) { changed.sourceImageURL = snapshot.sourceImageURL; });
    updateProject([&](Project& changed) { changed.sourceVideoURL = snapshot.sourceVideoURL; });
    screenshotImageModified = snapshot.screenshotImageModified;
    m_annotations->updatePixelatedImage();
    stampUpdatedAt();
    m_objectWillChange.emit();
}

}
