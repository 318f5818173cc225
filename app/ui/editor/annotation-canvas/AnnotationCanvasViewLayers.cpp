#include "app/ui/editor/annotation-canvas/AnnotationCanvasView.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/look/EditorCrop.h"
#include "app/editor/look/EditorLook.h"
#include "app/render/annotations/FreehandGeometry.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasDrawing.h"
#include "app/render/annotations/RGBAColorDrawing.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

namespace kestrovane {

namespace {

QColor white(double opacity)
{
    return DS::Colors::toQColor(DS::Colors::white(opacity));
}

QRectF qRect(const Rect& rect)
{
    return { rect.x, rect.y, rect.width, rect.height };
}

bool isCreationTool(std::optional<DrawTool> tool)
{
    return tool && *tool != DrawTool::select && *tool != DrawTool::text;
}

}

void AnnotationCanvasView::paintEvent(QPaintEvent*)
{
    // State written directly (the Shift key, a drag's start) shows or hides the badge here at the latest.
    updateConstraintBadge();
    // The tooltip comes with the selection motion and goes with the quick fade.
    animatePresence(*m_tooltipPresence, m_state.isLoupeMagnificationTooltipVisible,
        m_state.isLoupeMagnificationTooltipVisible ? DS::Motion::selection : DS::Motion::quickFade);
    QPainter painter(this);
    paintLayers(painter);
}

void AnnotationCanvasView::paintLayers(QPainter& painter) const
{
    const AnnotationCanvasGeometry geometry = annotationGeometry();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    paintLayerStack(painter, geometry);
    painter.restore();
}

void AnnotationCanvasView::paintLayerStack(QPainter& painter, const AnnotationCanvasGeometry& geometry) const
{
    const auto layer = [&](auto&& draw) {
        painter.save();
        draw();
        painter.restore();
    };
    if (m_inputs.layerMode != AnnotationCanvasLayerMode::editingOverlay)
        layer([&] { paintCommittedLayer(painter, geometry); });
    else
        layer([&] { paintEditingOverlayLayer(painter, geometry); });
    if (!takesInput())
        return;
    const std::optional<DrawTool> tool = *m_viewModel->activeDrawTool;
    if (!isCrop() && !isMosaicScreenshot() && !isTextRecognition() && m_state.dragStart && m_state.dragCurrent && isCreationTool(tool))
        layer([&] { paintCreationPreview(painter, geometry); });
    if (tool == DrawTool::freehand && m_state.freehandPoints.size() > 1)
        layer([&] { paintFreehandPreview(painter, geometry); });
    if (isMosaicScreenshot())
        layer([&] { paintMosaicOverlay(painter, geometry); });
    if (isCrop() && m_routines.cropOverlay)
        if (const std::optional<Rect>& crop = *m_viewModel->crop().cropRect())
            layer([&] { m_routines.cropOverlay(painter, *crop, geometry); });
    if (isTextRecognition() && m_routines.textRecognitionOverlay)
        layer([&] { m_routines.textRecognitionOverlay(painter, geometry); });
    layer([&] { paintActiveText(painter, geometry); });
    if (m_badgeOpacity > 0)
        layer([&] { paintConstraintBadge(painter); });
    layer([&] { paintLoupeTooltip(painter, geometry); });
}

// The selected annotation's chrome is drawn right after its body, so later annotations cover it.
void AnnotationCanvasView::paintCommittedLayer(QPainter& painter, const AnnotationCanvasGeometry& geometry) const
{
    const std::vector<Annotation> annotations = m_viewModel->annotations().annotations();
    if (m_routines.drawHighlightEffects)
        m_routines.drawHighlightEffects(painter, annotations, geometry);
    const std::optional<Uuid>& selected = *m_viewModel->annotations().selectedAnnotationId();
    const bool drawsChrome = takesInput() && m_routines.drawSelectionBox;
    for (const Annotation& annotation : annotations) {
        if (isEditingTextAnnotation(annotation))
            continue;
        m_routines.drawAnnotation(painter, annotation, geometry);
        if (drawsChrome && annotation.id == selected)
            m_routines.drawSelectionBox(painter, annotation, geometry);
    }
}

void AnnotationCanvasView::paintEditingOverlayLayer(QPainter& painter, const AnnotationCanvasGeometry& geometry) const
{
    if (m_routines.drawGhosts)
        m_routines.drawGhosts(painter, geometry);
    const std::optional<Uuid>& selected = *m_viewModel->annotations().selectedAnnotationId();
    if (!selected || !m_routines.drawSelectionBox)
        return;
    for (const Annotation& annotation : m_viewModel->annotations().annotations())
        if (annotation.id == *selected && !isEditingTextAnnotation(annotation))
            m_routines.drawSelectionBox(painter, annotation, geometry);
}

void AnnotationCanvasView::paintCreationPreview(QPainter& painter, const AnnotationCanvasGeometry& geometry) const
{
    if (!m_routines.makeDrawAnnotation)
        return;
    const Point end = m_routines.shiftConstrained(*m_state.dragStart, *m_state.dragCurrent);
    const std::optional<Annotation> annotation = m_routines.makeDrawAnnotation(*m_state.dragStart, end);
    if (!annotation)
        return;
    if (std::holds_alternative<Annotation::Highlight>(annotation->kind)) {
        if (m_routines.drawHighlightEffects)
            m_routines.drawHighlightEffects(painter, { *annotation }, geometry);
        return;
    }
    m_routines.drawAnnotation(painter, *annotation, geometry);
}

// No lower bound on the width: the preview shows the stroke as thin as it will be stored.
void AnnotationCanvasView::paintFreehandPreview(QPainter& painter, const AnnotationCanvasGeometry& geometry) const
{
    std::vector<QPointF> points;
    points.reserve(m_state.freehandPoints.size());
    for (const QPointF& point : m_state.freehandPoints) {
        const Point view = geometry.viewPoint({ point.x(), point.y() });
        points.emplace_back(view.x, view.y);
    }
    const EditorAnnotations& annotations = m_viewModel->annotations();
    QPen pen(cgColor(annotations.annotationColor().normalized()), geometry.viewLength(annotations.annotationLineWidth()), Qt::SolidLine, Qt::RoundCap,
        Qt::RoundJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(FreehandGeometry::cgPath(points));
}

void AnnotationCanvasView::paintMosaicOverlay(QPainter& painter, const AnnotationCanvasGeometry& geometry) const
{
    const std::vector<Rect>& regions = *m_viewModel->annotations().mosaicRegions();
    if (m_state.selectedMosaicIndex && *m_state.selectedMosaicIndex < regions.size()) {
        const QRectF region = qRect(geometry.viewRect(regions[*m_state.selectedMosaicIndex]));
        painter.setPen(AnnotationCanvasDrawing::pen(white(0.8), 1.5, Qt::FlatCap, Qt::MiterJoin, { 5, 3 }));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(region);
        for (const QPointF& corner : { region.topLeft(), region.topRight(), region.bottomLeft(), region.bottomRight() }) {
            const QRectF handle(corner.x() - 4, corner.y() - 4, 8, 8);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::white);
            painter.drawEllipse(handle);
            painter.setPen(AnnotationCanvasDrawing::pen(DS::Colors::toQColor(DS::Colors::black(0.3)), 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(handle);
        }
    }
    if (m_state.mosaicDragStart && m_state.mosaicDragCurrent && m_state.mosaicDragMode == MosaicInteraction::creating) {
        const QRectF created = qRect(geometry.viewRect(geometry.normalisedRect(*m_state.mosaicDragStart, *m_state.mosaicDragCurrent)));
        painter.setPen(AnnotationCanvasDrawing::pen(white(0.8), 1.5, Qt::FlatCap, Qt::MiterJoin, { 4, 3 }));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(created);
        painter.fillRect(created, white(0.1));
    }
}

const char* AnnotationCanvasView::constraintBadgeLabel(std::optional<DrawTool> tool)
{
    if (!tool)
        return "";
    switch (*tool) {
    case DrawTool::arrow:
    case DrawTool::line:
        return "45°";
    case DrawTool::rectangle:
    case DrawTool::roundedRectangle:
    case DrawTool::ellipse:
        return "1:1";
    default:
        return "";
    }
}

QRectF AnnotationCanvasView::constraintBadgeRect(const char* label, Point dragStart, Point dragCurrent)
{
    const QSizeF text = QFontMetricsF(DS::Typography::badge()).size(Qt::TextSingleLine, QString::fromUtf8(label));
    const QSizeF size(text.width() + 12, text.height() + 4);
    const QPointF centre((dragStart.x + dragCurrent.x) * 0.5, std::max(std::min(dragStart.y, dragCurrent.y) - 20, 12.0));
    return { centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height() };
}

bool AnnotationCanvasView::isConstraintBadgePresent() const
{
    return takesInput() && m_state.isShiftHeld && m_state.dragStart && m_state.dragCurrent && *constraintBadgeLabel(*m_viewModel->activeDrawTool);
}

void AnnotationCanvasView::updateConstraintBadge()
{
    const bool present = isConstraintBadgePresent();
    if (present) {
        m_badgeLabel = constraintBadgeLabel(*m_viewModel->activeDrawTool);
        m_badgeRect = constraintBadgeRect(m_badgeLabel, *m_state.dragStart, *m_state.dragCurrent);
    }
    if (present == m_badgeShown)
        return;
    m_badgeShown = present;
    m_badgeFade->stop();
    m_badgeFadeFrom = m_badgeOpacity;
    m_badgeFadeTo = present ? 1.0 : 0.0;
    m_badgeFade->start();
}

void AnnotationCanvasView::paintConstraintBadge(QPainter& painter) const
{
    painter.setOpacity(m_badgeOpacity);
    painter.fillPath(DSShapes::capsule(m_badgeRect), DS::Colors::toQColor(DS::Overlay::medium));
    painter.setFont(DS::Typography::badge());
    painter.setPen(white(0.96));
    painter.drawText(m_badgeRect, Qt::AlignCenter, QString::fromUtf8(m_badgeLabel));
}

}
