#include "app/ui/editor/annotation-canvas/AnnotationCanvasView.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasDrawing.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasHitTesting.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasLoupeMath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kestrovane {

namespace {

// A running edit follows the pointer only this far from the press.
constexpr double liveUpdateThreshold = 1;
constexpr double thinMosaicLimit = 0.005;
constexpr double newLoupeMagnification = 2;
constexpr double minimumTextHeight = 8;
constexpr double minimumTextFontSize = 0.02;
constexpr double minimumNumberDiameter = 20;
constexpr double numberDiameterFactor = 1.55;
constexpr double minimumNumberSize = 0.012;

double dragDistance(const CanvasDragValue& value) { return std::hypot(value.translation.x, value.translation.y); }

// Every point and size of the annotation is finite: nothing else is written to the project.
bool isWritable(const Annotation& annotation) { return annotation.hasFiniteGeometry(); }

template<typename Kind>
Kind* kindOf(Annotation& annotation)
{
    return std::get_if<Kind>(&annotation.kind);
}

}

std::optional<Annotation> AnnotationCanvasView::firstHit(Point at) const
{
    return AnnotationCanvasHitTesting::firstHit(m_viewModel->annotations().annotations(), *m_viewModel->activeDrawTool, annotationGeometry(),
        m_inputs.contentSize, at);
}

void AnnotationCanvasView::clearAnnotationAndMosaicSelection()
{
    setEditingTextAnnotationId(std::nullopt);
    m_viewModel->annotations().selectAnnotation(std::nullopt, std::nullopt);
    m_state.selectedMosaicIndex.reset();
}

void AnnotationCanvasView::selectHit(const Annotation& hit)
{
    m_viewModel->annotations().selectAnnotation(hit.id, AnnotationSelectionOrigin::canvas);
    m_state.selectedMosaicIndex.reset();
}

// A tap of a tool that draws shapes, or of the select tool, selects what lies under it or clears.
void AnnotationCanvasView::tapAt(Point at)
{
    if (const auto hit = firstHit(at))
        selectHit(*hit);
    else
        clearAnnotationAndMosaicSelection();
}

void AnnotationCanvasView::refreshCursor()
{
    if (m_state.hoverPoint && m_routines.updateCursor)
        m_routines.updateCursor(*m_state.hoverPoint);
}

void AnnotationCanvasView::handleAnnotationDragChanged(const CanvasDragValue& value)
{
    const Point press = value.startLocation;
    const double distance = dragDistance(value);
    EditorAnnotations& annotations = m_viewModel->annotations();
    if (!m_state.resizeHandle && !m_state.movingId && !m_state.dragStart && !m_state.pendingMoveHit) {
        // A handle of the selected annotation wins over whatever lies above it, if it is shown now.
        std::optional<Annotation> selected;
        if (const auto& id = *annotations.selectedAnnotationId())
            for (const Annotation& shown : annotations.annotations())
                if (shown.id == *id)
                    selected = shown;
        if (const auto handle = selected ? AnnotationCanvasHitTesting::findResizeHandle(*selected, annotationGeometry(), m_inputs.contentSize, press)
                                         : std::nullopt) {
            m_state.resizeHandle = handle;
            m_state.resizeOriginal = selected;
        } else if (const auto hit = firstHit(press)) {
            m_state.pendingMoveHit = hit;
        } else {
            const std::optional<DrawTool> tool = *m_viewModel->activeDrawTool;
            if (tool == DrawTool::text || tool == DrawTool::number)
                return;
            if (!tool || tool == DrawTool::select) {
                clearAnnotationAndMosaicSelection();
                return;
            }
            if ((m_inputs.creationRegion && !m_inputs.creationRegion->contains(press)) || distance < tapThreshold)
                return;
            clearAnnotationAndMosaicSelection();
            // The shape grows from the press, not from where the pointer crossed the threshold.
            m_state.dragStart = press;
            setDragCurrent(value.location);
        }
    }
    if (m_state.pendingMoveHit && !m_state.movingId && !m_state.resizeHandle) {
        if (distance < tapThreshold)
            return;
        m_state.movingId = m_state.pendingMoveHit->id;
        m_state.moveOriginal = m_state.pendingMoveHit;
        annotations.selectAnnotation(m_state.pendingMoveHit->id, AnnotationSelectionOrigin::canvas);
        m_state.selectedMosaicIndex.reset();
        m_state.pendingMoveHit.reset();
    }
    if (distance < liveUpdateThreshold)
        return;
    if (m_state.resizeHandle && m_state.resizeOriginal) {
        const Annotation result = resized(value.location);
        if (isWritable(result))
            annotations.replaceAnnotationSilently(result);
    } else if (m_state.movingId && m_state.moveOriginal) {
        // Always from the press and the value the move began with, never accumulated.
        const AnnotationCanvasGeometry geometry = annotationGeometry();
        const double width = m_inputs.contentSize.width * geometry.renderScale;
        const double height = m_inputs.contentSize.height * geometry.renderScale;
        if (!(width > 0) || !(height > 0))
            return;
        const Annotation moved = AnnotationCanvasHitTesting::applyDelta(*m_state.moveOriginal, value.translation.x / width, value.translation.y / height);
        if (isWritable(moved))
            annotations.replaceAnnotationSilently(moved);
    } else if (m_state.dragStart) {
        setDragCurrent(value.location);
    }
}

// What the dragged handle makes of the annotation the resize began with.
Annotation AnnotationCanvasView::resized(Point location) const
{
    const Annotation& original = *m_state.resizeOriginal;
    const AnnotationResizeHandle handle = *m_state.resizeHandle;
    const AnnotationCanvasGeometry geometry = annotationGeometry();
    const Point pointer = geometry.normalisedPoint(location);
    if (const auto shape = AnnotationCanvasHitTesting::resizedShapeAnnotation(original, handle, pointer))
        return *shape;
    Annotation result = original;
    const double displayedHeight = geometry.renderScale * m_inputs.contentSize.height;
    const bool isCorner = handle == AnnotationResizeHandle::rectTL || handle == AnnotationResizeHandle::rectTR || handle == AnnotationResizeHandle::rectBL
        || handle == AnnotationResizeHandle::rectBR;
    if (auto* loupe = kindOf<Annotation::Loupe>(result)) {
        if (isCorner) {
            AnnotationCanvasHitTesting::moveCorner(loupe->start, loupe->end, handle,
                squareLoupePoint(AnnotationCanvasHitTesting::oppositeCorner(loupe->start, loupe->end, handle), location, geometry));
        } else if (handle == AnnotationResizeHandle::loupeMagnification) {
            const QRectF lens = AnnotationCanvasDrawing::annotationViewBounds(loupe->start, loupe->end, geometry);
            if (lens.height() > 0) {
                const double along = (location.y - lens.top()) / (lens.height() * 0.5);
                loupe->magnification = along <= 0 ? 2 : 2 + 2 * std::min(along, 1.0);
            } else {
                loupe->magnification = 2;
            }
        }
    } else if (auto* highlight = kindOf<Annotation::Highlight>(result)) {
        if (isCorner)
            AnnotationCanvasHitTesting::moveCorner(highlight->start, highlight->end, handle, pointer);
    } else if (auto* text = kindOf<Annotation::Text>(result)) {
        if (handle == AnnotationResizeHandle::textResize && displayedHeight > 0) {
            const double anchorY = geometry.contentRect.y + geometry.contentRect.height * text->position.y;
            text->fontSize = std::max(minimumTextFontSize, std::max(minimumTextHeight, location.y - anchorY) / displayedHeight);
        }
    } else if (auto* number = kindOf<Annotation::Number>(result)) {
        if (handle == AnnotationResizeHandle::textResize && displayedHeight > 0) {
            const Point anchor = geometry.viewPoint(number->position);
            const double reach = std::max(std::abs(location.x - anchor.x), std::abs(location.y - anchor.y));
            number->size = std::max(minimumNumberSize, std::max(minimumNumberDiameter, 2 * reach) / numberDiameterFactor / displayedHeight);
        }
    } else if (auto* arrow = kindOf<Annotation::Arrow>(result)) {
        if (handle == AnnotationResizeHandle::arrowStart)
            arrow->start = pointer;
        else if (handle == AnnotationResizeHandle::arrowEnd)
            arrow->end = pointer;
    } else if (auto* line = kindOf<Annotation::Line>(result)) {
        if (handle == AnnotationResizeHandle::arrowStart)
            line->start = pointer;
        else if (handle == AnnotationResizeHandle::arrowEnd)
            line->end = pointer;
    }
    return result;
}

// A running resize or move files its one undo step; answers whether there was one.
bool AnnotationCanvasView::commitRunningEdit()
{
    EditorAnnotations& annotations = m_viewModel->annotations();
    if (m_state.resizeHandle && m_state.resizeOriginal) {
        const Annotation original = *m_state.resizeOriginal;
        m_state.resizeHandle.reset();
        m_state.resizeOriginal.reset();
        annotations.commitAnnotationResize(original.id, original);
        return true;
    }
    if (m_state.movingId && m_state.moveOriginal) {
        const Uuid id = *m_state.movingId;
        const Annotation original = *m_state.moveOriginal;
        m_state.movingId.reset();
        m_state.moveOriginal.reset();
        annotations.commitAnnotationMove(id, original);
        return true;
    }
    return false;
}

void AnnotationCanvasView::handleAnnotationDragEnded(const CanvasDragValue& value)
{
    m_state.pendingMoveHit.reset();
    if (commitRunningEdit()) {
        refreshCursor();
        return;
    }
    const Point press = value.startLocation;
    if (dragDistance(value) < tapThreshold) {
        const std::optional<DrawTool> tool = *m_viewModel->activeDrawTool;
        if (tool == DrawTool::text) {
            if (m_routines.handleTextToolTap)
                m_routines.handleTextToolTap(press);
        } else if (tool == DrawTool::number) {
            handleNumberToolTap(press);
        } else {
            tapAt(press);
        }
        m_state.dragStart.reset();
        setDragCurrent(std::nullopt);
    } else if (m_state.dragStart) {
        addDrawnShape(value.location);
    }
    refreshCursor();
}

// The shape being drawn, from its press to the point, goes into the project; the drag is over.
void AnnotationCanvasView::addDrawnShape(Point to)
{
    const Point start = *m_state.dragStart;
    const std::optional<Annotation> drawn = makeDrawAnnotation(start, shiftConstrained(start, to));
    m_state.dragStart.reset();
    setDragCurrent(std::nullopt);
    if (drawn && isWritable(*drawn)) {
        const auto* mosaic = std::get_if<Annotation::Mosaic>(&drawn->kind);
        const bool thin = mosaic && (std::abs(mosaic->end.x - mosaic->start.x) <= thinMosaicLimit || std::abs(mosaic->end.y - mosaic->start.y) <= thinMosaicLimit);
        if (!thin)
            m_viewModel->annotations().addDrawnAnnotation(*drawn);
    }
}

// A shape or stroke being drawn when another tool is chosen is kept as its release would keep it, and
// the rest of its drag is ignored: choosing a tool never throws away what was drawn.
bool AnnotationCanvasView::commitRunningCreation()
{
    if (m_state.dragStart && m_state.dragCurrent) {
        addDrawnShape(*m_state.dragCurrent);
    } else if (!m_state.freehandRawPoints.empty()) {
        addFreehandStroke();
    } else {
        return false;
    }
    m_state.isDragCancelledByEscape = true;
    update();
    return true;
}

void AnnotationCanvasView::handleSelectionOnlyDragEnded(const CanvasDragValue& value)
{
    m_state.pendingMoveHit.reset();
    if (!commitRunningEdit()) {
        // A selection drag that never became a move is a tap at its press.
        const Point press = value.startLocation;
        if (!m_routines.handleTapWhileEditingText || !m_routines.handleTapWhileEditingText(press)) {
            const auto hit = firstHit(press);
            if (!hit)
                clearAnnotationAndMosaicSelection();
            else if (!m_routines.handleTextSelectionTap || !m_routines.handleTextSelectionTap(*hit))
                selectHit(*hit);
        }
    }
    m_state.dragStart.reset();
    setDragCurrent(std::nullopt);
    refreshCursor();
}

Point AnnotationCanvasView::shiftConstrained(Point from, Point to) const
{
    const std::optional<DrawTool> tool = *m_viewModel->activeDrawTool;
    const bool shift = m_routines.isShiftDown && m_routines.isShiftDown();
    if (tool != DrawTool::loupe && !shift)
        return to;
    const double dx = to.x - from.x;
    const double dy = to.y - from.y;
    switch (tool.value_or(DrawTool::select)) {
    case DrawTool::rectangle:
    case DrawTool::roundedRectangle:
    case DrawTool::ellipse:
    case DrawTool::loupe: {
        const double side = tool == DrawTool::loupe ? std::max(std::abs(dx), std::abs(dy)) : std::min(std::abs(dx), std::abs(dy));
        return { from.x + (dx < 0 ? -side : side), from.y + (dy < 0 ? -side : side) };
    }
    case DrawTool::arrow:
    case DrawTool::line: {
        constexpr double step = std::numbers::pi / 4;
        const double angle = std::round(std::atan2(dy, dx) / step) * step;
        const double length = std::hypot(dx, dy);
        return { from.x + length * std::cos(angle), from.y + length * std::sin(angle) };
    }
    default:
        return to;
    }
}

std::optional<Annotation> AnnotationCanvasView::makeDrawAnnotation(Point from, Point to) const
{
    const AnnotationCanvasGeometry geometry = annotationGeometry();
    const Point start = geometry.normalisedPoint(from);
    const Point end = geometry.normalisedPoint(to);
    Annotation made { .id = Uuid::random(), .color = m_viewModel->annotations().annotationColor(), .lineWidth = m_viewModel->annotations().annotationLineWidth() };
    switch (m_viewModel->activeDrawTool->value_or(DrawTool::select)) {
    case DrawTool::mosaic: {
        const auto clamped = [](Point point) { return Point { std::clamp(point.x, 0.0, 1.0), std::clamp(point.y, 0.0, 1.0) }; };
        made.kind = Annotation::Mosaic { clamped(start), clamped(end) };
        break;
    }
    case DrawTool::rectangle:
        made.kind = Annotation::Rectangle { start, end };
        break;
    case DrawTool::roundedRectangle:
        made.kind = Annotation::RoundedRectangle { start, end };
        break;
    case DrawTool::ellipse:
        made.kind = Annotation::Ellipse { start, end };
        break;
    case DrawTool::line:
        made.kind = Annotation::Line { start, end };
        break;
    case DrawTool::highlight:
        made.kind = Annotation::Highlight { start, end };
        break;
    case DrawTool::loupe:
        made.kind = Annotation::Loupe { start, end, newLoupeMagnification };
        break;
    case DrawTool::arrow:
        made.kind = Annotation::Arrow { start, end };
        break;
    default:
        return std::nullopt;
    }
    return made;
}

void AnnotationCanvasView::handleNumberToolTap(Point at)
{
    if (const auto hit = firstHit(at)) {
        selectHit(*hit);
        return;
    }
    if (m_inputs.creationRegion && !m_inputs.creationRegion->contains(at))
        return;
    clearAnnotationAndMosaicSelection();
    const Point position = annotationGeometry().normalisedPoint(at);
    if (position.isFinite())
        m_viewModel->annotations().addNumberAnnotation(position);
}

}
