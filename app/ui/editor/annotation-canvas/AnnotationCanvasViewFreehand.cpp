#include "app/ui/editor/annotation-canvas/AnnotationCanvasView.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "platform/exec/Clock.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

QPointF normalisedFreehandPoint(const AnnotationCanvasGeometry& geometry, Point view)
{
    const Point point = geometry.normalisedPoint(view);
    return { point.x, point.y };
}

}

void AnnotationCanvasView::handleFreehandDragChanged(const CanvasDragValue& value)
{
    const AnnotationCanvasGeometry geometry = annotationGeometry();
    const double now = m_executor.clock().monotonicNow();
    if (m_state.freehandRawPoints.empty()) {
        // A stroke pressed outside the region never begins; one inside begins exactly at the press.
        if (m_inputs.creationRegion && !m_inputs.creationRegion->contains(value.startLocation))
            return;
        m_state.freehandRawPoints.push_back({ normalisedFreehandPoint(geometry, value.startLocation), now });
        m_state.freehandPoints = { m_state.freehandRawPoints.back().point };
    }
    appendFreehandPointIfNeeded(normalisedFreehandPoint(geometry, value.location), now);
}

// Samples closer than half a content unit to the last one add nothing, so the stroke grows with the
// distance drawn and not with the rate of events.
void AnnotationCanvasView::appendFreehandPointIfNeeded(QPointF point, double time)
{
    if (!std::isfinite(point.x()) || !std::isfinite(point.y()))
        return;
    const double spacing = 0.5 / std::max(std::min(m_inputs.contentSize.width, m_inputs.contentSize.height), 1.0);
    if (!m_state.freehandRawPoints.empty()) {
        const QPointF last = m_state.freehandRawPoints.back().point;
        if (std::hypot(point.x() - last.x(), point.y() - last.y()) < spacing)
            return;
    }
    m_state.freehandRawPoints.push_back({ point, time });
    m_state.freehandPoints.push_back(point);
    update();
}

void AnnotationCanvasView::handleFreehandDragEnded(const CanvasDragValue& value)
{
    appendFreehandPointIfNeeded(normalisedFreehandPoint(annotationGeometry(), value.location), m_executor.clock().monotonicNow());
    if (!addFreehandStroke() && std::hypot(value.translation.x, value.translation.y) < tapThreshold)
        tapAt(value.startLocation);
    refreshCursor();
}

// The stroke drawn so far, smoothed, goes into the project; answers whether it was long enough to be one.
bool AnnotationCanvasView::addFreehandStroke()
{
    const std::vector<QPointF> smoothed
        = FreehandGeometry::smoothedPoints(m_state.freehandRawPoints, QSizeF(m_inputs.contentSize.width, m_inputs.contentSize.height));
    m_state.freehandRawPoints.clear();
    m_state.freehandPoints.clear();
    update();
    if (smoothed.size() < 2)
        return false;
    Annotation::Freehand stroke;
    stroke.points.reserve(smoothed.size());
    for (const QPointF& point : smoothed)
        stroke.points.push_back({ point.x(), point.y() });
    EditorAnnotations& annotations = m_viewModel->annotations();
    const Annotation made { .id = Uuid::random(), .kind = std::move(stroke), .color = annotations.annotationColor(), .lineWidth = annotations.annotationLineWidth() };
    if (made.hasFiniteGeometry())
        annotations.addDrawnAnnotation(made);
    return true;
}

}
