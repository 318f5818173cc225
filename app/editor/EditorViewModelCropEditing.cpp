#include "app/editor/EditorViewModel.h"
#include "app/editor/timeline/EditorTimelineModel.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

bool isPositiveAndFinite(double value)
{
    return std::isfinite(value) && value > 0;
}

// Per axis: centred where it was, then pushed back inside the frame.
double fittedOrigin(double centre, double size)
{
    return std::max(std::min(centre - size / 2, 1 - size), 0.0);
}

// The rectangle with the same centre and area at the target ratio (width ÷ height in unit coordinates),
// shrunk until it fits the frame; none when the numbers give no usable rectangle.
std::optional<Rect> refittedCropRect(const Rect& rect, double targetRatio)
{
    const Rect crop = rect.standardized();
    const double area = crop.width * crop.height;
    if (!isPositiveAndFinite(area) || !isPositiveAndFinite(targetRatio))
        return std::nullopt;
    const double width = std::sqrt(area * targetRatio);
    if (!std::isfinite(width))
        return std::nullopt;
    const double height = width / targetRatio;
    if (!(area * targetRatio > 0) || !isPositiveAndFinite(height))
        return std::nullopt;
    const double scale = std::min({ 1.0, 1 / width, 1 / height });
    const Size size { scale * width, scale * height };
    return Rect { fittedOrigin(crop.midX(), size.width), fittedOrigin(crop.midY(), size.height), size.width, size.height };
}

}

void EditorViewModel::beginVideoCropMode()
{
    if (project->mediaKind != MediaKind::video)
        return;
    finishAnnotationEditing();
    timeline().isSplitModeEnabled().set(false);
    cropAspectRatio.set(std::nullopt);
    cropRect.set(effectiveVideoCropRect().value_or(Rect::unit()));
    activeDrawTool.set(DrawTool::crop);
}

void EditorViewModel::toggleVideoCropMode()
{
    if (project->mediaKind != MediaKind::video)
        return;
    if (*activeDrawTool == DrawTool::crop)
        cancelCropEditing();
    else
        beginVideoCropMode();
}

void EditorViewModel::cancelCropEditing()
{
    cropRect.set(std::nullopt);
    activeDrawTool.set(std::nullopt);
}

// A ratio set while nothing is being edited waits for the next rectangle.
void EditorViewModel::setCropAspectRatioConstraint(std::optional<double> ratio)
{
    cropAspectRatio.set(ratio);
    if (!*cropRect) {
        if (ratio)
            cropRect.set(std::nullopt);
        return;
    }
    if (!ratio)
        return;
    const double sourceRatio = sourceAspectRatio->value_or(1);
    if (!isPositiveAndFinite(sourceRatio))
        return;
    if (const auto refitted = refittedCropRect(**cropRect, *ratio / sourceRatio))
        cropRect.set(*refitted);
}

void EditorViewModel::applyCrop()
{
    if (project->mediaKind == MediaKind::video)
        applyVideoCrop();
    else
        applyScreenshotCrop();
}

}
