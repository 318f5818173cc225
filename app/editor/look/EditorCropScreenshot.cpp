#include "app/editor/look/EditorCrop.h"

#include "app/editor/annotations/editing/AnnotationImageMapping.h"
#include "app/editor/annotations/editing/MosaicMarks.h"
#include "app/editor/core/EditorCore.h"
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
std::optional<Annotation> EditorCrop::remapAnnotation(const Annotation& annotation, const Rect& cropRect)
{
    const Rect crop = cropRect.standardized();
    Annotation remapped = AnnotationImageMapping::mapped(
        annotation, [&](const Point& point) { return mapped(point, crop); }, [&](double size) { return size / crop.height; });
    if (!std::ranges::any_of(AnnotationImageMapping::placementPoints(remapped), isKept))
        return std::nullopt;
    return remapped;
}

std::optional<Rect> EditorCrop::remapMosaicRegion(const Rect& region, const Rect& cropRect)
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

// The rectangle is first cut to the image (which also refuses one that is not finite), so that the
// pixels kept and the geometry carried into them are measured against the same crop. Everything that can refuse the crop is checked before anything
// changes: a refused crop leaves the rectangle on screen for the user to fix.
void EditorCrop::applyScreenshotCrop()
{
    const std::shared_ptr<const QImage> image = m_host.sourceImage();
    if (!*m_cropRect || !image)
        return;
    const Size pixelSize { static_cast<double>(image->width()), static_cast<double>(image->height()) };
    const auto crop = WindowScreenshotGeometry::sanitizedUnitRect(*m_cropRect);
    if (!(pixelSize.width > 0) || !(pixelSize.height > 0) || !crop)
        return;
    const Rect pixels { crop->minX() * pixelSize.width, crop->minY() * pixelSize.height, crop->width * pixelSize.width,
        crop->height * pixelSize.height };
    if (!(pixels.width > 1) || !(pixels.height > 1))
        return;
    auto cut = imageCutToPixels(*image, pixels);
    if (!cut)
        return;

    ImageCropSnapshot before = m_host.captureImageCropSnapshot();
    const Project& project = *m_core.project;
    WindowCaptureSurface surface = project.windowCaptureSurface;
    if (project.isWindowCapture) {
        before.windowCaptureSurface = WindowScreenshotGeometry::resolvedSurface(surface, *image, m_host.windowSurfaceDetection());
        surface = WindowScreenshotGeometry::surfaceRect(before.windowCaptureSurface, *crop, pixelSize);
    }
    m_host.replaceSourceImage(std::make_shared<const QImage>(std::move(*cut)), surface);
    m_cropRect.set(std::nullopt);
    m_host.markScreenshotImageModified();

    std::vector<Annotation> annotations;
    for (const auto& annotation : m_core.project->annotations) {
        if (auto remapped = remapAnnotation(annotation, *crop))
            annotations.push_back(std::move(*remapped));
    }
    m_core.updateProject([&](Project& changed) { changed.annotations = std::move(annotations); });
    std::vector<Rect> regions;
    for (const auto& region : m_host.mosaicRegions()) {
        if (auto remapped = remapMosaicRegion(region, *crop))
            regions.push_back(*remapped);
    }
    m_host.replaceMosaicRegions(std::move(regions));
    m_core.stampUpdatedAt();

    const ImageCropSnapshot after = m_host.captureImageCropSnapshot();
    m_core.registerUndoRedo(
        Localizer::shared().localizedString("Crop"),
        [this, before] { m_host.restoreImageCropSnapshot(before); },
        [this, after] { m_host.restoreImageCropSnapshot(after); });
    m_core.objectWillChange().emit();
}

}
