#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/screenshot/ScreenshotTextRecognition.h"

#include "app/editor/annotations/MosaicMarks.h"
#include "app/editor/annotations/AnnotationImageMapping.h"
#include "app/model/look/WindowScreenshotGeometry.h"
#include "platform/image/ImageCrop.h"
#include "platform/text/Localizer.h"

#include <algorithm>

namespace kestrovane {

namespace {

// Mapped points further outside the cut image than half its size no longer belong to it.
constexpr double keptMarginLow = -0.5;
constexpr double keptMarginHigh = 1.5;

// Positions are not clamped: a mark reaching past the new edge keeps its shape.
Point mapped(const Point& point, const Rect& crop)
{
    return { (point.x - crop.minX()) / crop.width, (point.y - crop.minY()) / crop.height };
}

bool isKept(const Point& point)
{
    return point.x >= keptMarginLow && point.x <= keptMarginHigh && point.y >= keptMarginLow && point.y <= keptMarginHigh;
}

}

// Sizes and line widths are fractions of the image height, so they grow as the height shrinks.
std::optional<Annotation> EditorViewModel::remapAnnotation(const Annotation& annotation, const Rect& cropRect)
{
    const Rect crop = cropRect.standardized();
    Annotation remapped = AnnotationImageMapping::mapped(
        annotation, [&](const Point& point) { return mapped(point, crop); }, [&](double size) { return size / crop.height; });
    if (!std::ranges::any_of(AnnotationImageMapping::placementPoints(remapped), isKept))
        return std::nullopt;
    return remapped;
}

std::optional<Rect> EditorViewModel::remapMosaicRegion(const Rect& region, const Rect& cropRect)
{
    const Rect crop = cropRect.standardized();
    const Rect source = region.standardized();
    const Rect moved { (source.minX() - crop.minX()) / crop.width, (source.minY() - crop.minY()) / crop.height,
        source.width / crop.width, source.height / crop.height };
    const Rect inside = moved.intersection(Rect::unit());
    if (inside.isNull() || !(inside.width > smallestMosaicRegionSide) || !(inside.height > smallestMosaicRegionSide))
        return std::nullopt;
    return inside;
}

ImageCropSnapshot EditorViewModel::captureImageCropSnapshot() const
{
    return { .image = *sourceImage,
        .windowCaptureSurface = project->windowCaptureSurface,
        .sourceAspectRatio = *sourceAspectRatio,
        .sourcePixelSize = *sourcePixelSize,
        .annotations = project->annotations,
        .mosaicRegions = *m_annotations->mosaicRegions(),
        .cropRect = *cropRect,
        .sourceImageURL = project->sourceImageURL,
        .sourceVideoURL = project->sourceVideoURL,
        .screenshotImageModified = screenshotImageModified };
}

void EditorViewModel::restoreImageCropSnapshot(const ImageCropSnapshot& snapshot)
{
    restoreImageSnapshot(snapshot, true);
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
        cropRect.set(snapshot.cropRect);
    updateProject([&](Project& changed) { changed.sourceImageURL = snapshot.sourceImageURL; });
    updateProject([&](Project& changed) { changed.sourceVideoURL = snapshot.sourceVideoURL; });
    screenshotImageModified = snapshot.screenshotImageModified;
    m_annotations->updatePixelatedImage();
    stampUpdatedAt();
    m_objectWillChange.emit();
}

// The rectangle is first cut to the image (which also refuses one that is not finite), so that the
// pixels kept and the geometry carried into them are measured against the same crop. Everything that can refuse the crop is checked before anything
// changes: a refused crop leaves the rectangle on screen for the user to fix.
void EditorViewModel::applyScreenshotCrop()
{
    const std::shared_ptr<const QImage> image = *sourceImage;
    if (!*cropRect || !image)
        return;
    const Size pixelSize { static_cast<double>(image->width()), static_cast<double>(image->height()) };
    const auto crop = WindowScreenshotGeometry::sanitizedUnitRect(*cropRect);
    if (!(pixelSize.width > 0) || !(pixelSize.height > 0) || !crop)
        return;
    const Rect pixels { crop->minX() * pixelSize.width, crop->minY() * pixelSize.height, crop->width * pixelSize.width,
        crop->height * pixelSize.height };
    if (!(pixels.width > 1) || !(pixels.height > 1))
        return;
    auto cut = imageCutToPixels(*image, pixels);
    if (!cut)
        return;

    ImageCropSnapshot before = captureImageCropSnapshot();
    WindowCaptureSurface surface = project->windowCaptureSurface;
    if (project->isWindowCapture) {
        before.windowCaptureSurface = WindowScreenshotGeometry::resolvedSurface(surface, *image, m_services.detectWindowSurface);
        surface = WindowScreenshotGeometry::surfaceRect(before.windowCaptureSurface, *crop, pixelSize);
    }
    const Size cutSize { static_cast<double>(cut->width()), static_cast<double>(cut->height()) };
    sourceImage.set(std::make_shared<const QImage>(std::move(*cut)));
    m_textRecognition->handleSourceImageChangeForTextRecognition();
    updateProject([&](Project& changed) { changed.windowCaptureSurface = surface; });
    sourceAspectRatio.set(cutSize.width / cutSize.height);
    sourcePixelSize.set(cutSize);
    cropRect.set(std::nullopt);
    screenshotImageModified = true;

    std::vector<Annotation> annotations;
    for (const auto& annotation : project->annotations) {
        if (auto remapped = remapAnnotation(annotation, *crop))
            annotations.push_back(std::move(*remapped));
    }
    updateProject([&](Project& changed) { changed.annotations = std::move(annotations); });
    std::vector<Rect> regions;
    for (const auto& region : *m_annotations->mosaicRegions()) {
        if (auto remapped = remapMosaicRegion(region, *crop))
            regions.push_back(*remapped);
    }
    m_annotations->mosaicRegions().set(std::move(regions));
    m_annotations->updatePixelatedImage();
    stampUpdatedAt();

    const ImageCropSnapshot after = captureImageCropSnapshot();
    registerUndoRedo(
        Localizer::shared().localizedString("Crop"),
        [before](EditorViewModel& editor) { editor.restoreImageCropSnapshot(before); },
        [after](EditorViewModel& editor) { editor.restoreImageCropSnapshot(after); });
    m_objectWillChange.emit();
}

}
