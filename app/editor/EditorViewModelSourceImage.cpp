#include "app/editor/EditorViewModel.h"
#include "app/editor/saving/EditorSaving.h"
#include "app/editor/annotations/EditorAnnotations.h"

#include "app/editor/export/EditorExports.h"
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
    m_saving->withoutDirtyTracking([&] { updateProject([&](Project& changed) { changed.windowCaptureSurface = surface; }); });
}

void EditorViewModel::applySourceMediaMetrics(const EditorSourceMediaProbe::Metrics& metrics)
{
    sourceAspectRatio.set(metrics.aspectRatio);
    sourcePixelSize.set(metrics.size);
    hasAudioTrack.set(metrics.hasAudio);
    sourceMediaDurationSeconds = metrics.durationSeconds;
}

}
