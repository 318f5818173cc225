#include "app/editor/look/EditorCrop.h"

#include "app/editor/core/EditorCore.h"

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

EditorCrop::EditorCrop(EditorCore& core, Host& host)
    : m_core(core)
    , m_host(host)
    , m_cropRect(core.objectWillChange())
    , m_cropAspectRatio(core.objectWillChange())
{
}

void EditorCrop::projectDidChange(const Project& old)
{
    if (m_cachedCropRemappedCursorRecording && m_core.project->cursorRecording != old.cursorRecording)
        m_cachedCropRemappedCursorRecording.reset();
}

void EditorCrop::beginVideoCropMode()
{
    if (m_core.project->mediaKind != MediaKind::video)
        return;
    m_host.finishAnnotationEditing();
    m_host.leaveSplitMode();
    m_cropAspectRatio.set(std::nullopt);
    m_cropRect.set(effectiveVideoCropRect().value_or(Rect::unit()));
    m_host.takeCropTool();
}

void EditorCrop::toggleVideoCropMode()
{
    if (m_core.project->mediaKind != MediaKind::video)
        return;
    if (m_host.isCropToolActive())
        cancelCropEditing();
    else
        beginVideoCropMode();
}

void EditorCrop::cancelCropEditing()
{
    m_cropRect.set(std::nullopt);
    m_host.clearActiveDrawTool();
}

// A ratio set while nothing is being edited waits for the next rectangle.
void EditorCrop::setCropAspectRatioConstraint(std::optional<double> ratio)
{
    m_cropAspectRatio.set(ratio);
    if (!*m_cropRect) {
        if (ratio)
            m_cropRect.set(std::nullopt);
        return;
    }
    if (!ratio)
        return;
    const double sourceRatio = m_host.sourceAspectRatio().value_or(1);
    if (!isPositiveAndFinite(sourceRatio))
        return;
    if (const auto refitted = refittedCropRect(**m_cropRect, *ratio / sourceRatio))
        m_cropRect.set(*refitted);
}

void EditorCrop::applyCrop()
{
    if (m_core.project->mediaKind == MediaKind::video)
        applyVideoCrop();
    else
        applyScreenshotCrop();
}

}
