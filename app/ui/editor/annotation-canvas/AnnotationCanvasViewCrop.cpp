#include "app/ui/editor/annotation-canvas/AnnotationCanvasView.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/look/EditorCrop.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasCrop.h"

#include <cmath>

namespace kestrovane {

namespace {

QRectF canvasRect(const Rect& rect) { return { rect.x, rect.y, rect.width, rect.height }; }

}

void AnnotationCanvasView::installDefaultCropRoutines()
{
    if (!m_routines.handleCropDragChanged)
        m_routines.handleCropDragChanged = [this](const CanvasDragValue& value) { handleCropDragChanged(value); };
    if (!m_routines.cropOverlay)
        m_routines.cropOverlay = [this](QPainter& painter, const Rect& crop, const AnnotationCanvasGeometry& geometry) {
            const Size size = effectiveCanvasSize();
            AnnotationCanvasCrop::drawCropOverlay(painter, canvasRect(geometry.viewRect(crop)), QSizeF(size.width, size.height));
        };
}

// A pointer that is not finite, a content without extent on an axis (every point there is 0.5) and
// a ratio that gives none in normalised units change nothing they cannot.
void AnnotationCanvasView::handleCropDragChanged(const CanvasDragValue& value)
{
    if (!std::isfinite(value.location.x) || !std::isfinite(value.location.y) || !std::isfinite(value.startLocation.x) || !std::isfinite(value.startLocation.y))
        return;
    EditorCrop& crop = m_viewModel->crop();
    const AnnotationCanvasGeometry geometry = annotationGeometry();
    const double distance = std::hypot(value.translation.x, value.translation.y);
    if (m_state.cropDragMode == CropInteraction::none && distance >= AnnotationCanvasCrop::dragThreshold) {
        const std::optional<Rect> current = *crop.cropRect();
        const std::optional<QRectF> view = current ? std::optional(canvasRect(geometry.viewRect(*current))) : std::nullopt;
        m_state.cropDragMode = AnnotationCanvasCrop::interactionAt(value.startLocation, view);
        if (m_state.cropDragMode == CropInteraction::moving) {
            const Point press = geometry.normalisedPoint(value.startLocation);
            m_state.cropMoveOffset = { press.x - current->x, press.y - current->y };
        }
        if (m_state.cropDragMode != CropInteraction::creating)
            m_state.cropOriginalRect = current;
    }
    if (distance < AnnotationCanvasCrop::dragThreshold)
        return;
    const Point q = geometry.normalisedPoint(value.location);
    const std::optional<double> ratio = *crop.cropAspectRatio();
    const Size content = m_inputs.contentSize;
    switch (m_state.cropDragMode) {
    case CropInteraction::none:
        return;
    case CropInteraction::creating: {
        const Rect drawn = geometry.normalisedRect(value.startLocation, value.location);
        crop.cropRect().set(AnnotationCanvasCrop::constrainCropRect(drawn, CropInteraction::creating, m_state.cropOriginalRect, ratio, content));
        return;
    }
    case CropInteraction::moving:
        if (m_state.cropOriginalRect)
            crop.cropRect().set(AnnotationCanvasCrop::movedCropRect(*m_state.cropOriginalRect, { q.x - m_state.cropMoveOffset.x, q.y - m_state.cropMoveOffset.y }));
        return;
    default:
        if (m_state.cropOriginalRect) {
            const Rect resized = AnnotationCanvasCrop::resizedCropRect(*m_state.cropOriginalRect, m_state.cropDragMode, q);
            crop.cropRect().set(AnnotationCanvasCrop::constrainCropRect(resized, m_state.cropDragMode, m_state.cropOriginalRect, ratio, content));
        }
        return;
    }
}

}
