#include "app/ui/editor/annotation-canvas/AnnotationCanvasView.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasDrawing.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasHitTesting.h"
#include "app/ui/editor/annotation-canvas/LoupeMagnificationTooltip.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

constexpr double minimumMagnification = 1.25;
constexpr double maximumMagnification = 4;

QColor opaque(RGBAColor colour)
{
    colour.a = 1;
    return DS::Colors::toQColor(colour);
}

QRectF canvasRectOf(const Rect& rect) { return { rect.x, rect.y, rect.width, rect.height }; }

// A rectangle scaled by a factor about a point.
QRectF scaledAbout(const QRectF& rect, QPointF centre, double factor)
{
    return { centre.x() + (rect.left() - centre.x()) * factor, centre.y() + (rect.top() - centre.y()) * factor, rect.width() * factor, rect.height() * factor };
}

// The part of the canvas the painter can reach, in canvas points.
QRectF reachable(const QPainter& painter)
{
    const QPaintDevice* device = painter.device();
    if (!device)
        return {};
    return painter.transform().inverted().mapRect(QRectF(0, 0, device->width(), device->height()));
}

}

void AnnotationCanvasView::paintLoupeTooltip(QPainter& painter, const AnnotationCanvasGeometry& geometry) const
{
    if (m_routines.loupeMagnificationTooltipOverlay)
        m_routines.loupeMagnificationTooltipOverlay(painter, geometry);
}

void AnnotationCanvasView::installDefaultEffectRoutines()
{
    if (!m_routines.drawHighlightEffects)
        m_routines.drawHighlightEffects = [this](QPainter& painter, const std::vector<Annotation>& annotations, const AnnotationCanvasGeometry& geometry) {
            drawHighlightEffects(painter, annotations, geometry);
        };
    if (!m_routines.drawLoupe)
        m_routines.drawLoupe = [this](QPainter& painter, Point start, Point end, double magnification, const AnnotationCanvasGeometry& geometry) {
            drawLoupe(painter, start, end, magnification, geometry);
        };
    if (!m_routines.loupeMagnificationTooltipOverlay)
        m_routines.loupeMagnificationTooltipOverlay = [this](QPainter& painter, const AnnotationCanvasGeometry&) {
            if (m_state.isLoupeMagnificationTooltipVisible)
                if (const std::optional<LoupeMagnificationFeedback> feedback = loupeMagnificationFeedback())
                    m_shownTooltip = feedback;
            const double presence = m_tooltipPresence->value();
            if (!m_shownTooltip || presence <= 0)
                return;
            // It grows from 0.9 about its bottom centre as it fades in, and shrinks back as it leaves.
            const LoupeMagnificationTooltip tooltip { m_shownTooltip->magnification };
            DSPresentation { .opacity = presence, .scale = 0.9 + 0.1 * presence, .anchor = { 0.5, 1 } }.apply(
                painter, tooltip.frame(m_shownTooltip->tooltipPosition));
            tooltip.paint(painter, m_shownTooltip->tooltipPosition);
        };
    if (!m_routines.loupeMagnificationFeedbackID)
        m_routines.loupeMagnificationFeedbackID = [this]() -> std::optional<Uuid> {
            const std::optional<LoupeMagnificationFeedback> feedback = loupeMagnificationFeedback();
            return feedback ? std::optional(feedback->annotationID) : std::nullopt;
        };
}

// All highlights of one call dim as one: the content under the scrim except where any highlight lies,
// so that overlapping highlights make one lit area. Only the content is dimmed.
void AnnotationCanvasView::drawHighlightEffects(QPainter& painter, const std::vector<Annotation>& annotations, const AnnotationCanvasGeometry& geometry) const
{
    std::vector<QRectF> lit;
    for (const Annotation& annotation : annotations)
        if (const auto* highlight = std::get_if<Annotation::Highlight>(&annotation.kind))
            lit.push_back(AnnotationCanvasDrawing::annotationViewBounds(highlight->start, highlight->end, geometry));
    if (lit.empty())
        return;
    const QRectF content = canvasRectOf(geometry.contentRect).intersected(reachable(painter));
    if (content.isEmpty())
        return;
    // The highlights cut out of the content with an opaque colour leave exactly the content outside
    // their union under the scrim: that area is filled once, with no layer to allocate and compose.
    QPainterPath lighted;
    lighted.setFillRule(Qt::WindingFill);
    for (const QRectF& rect : lit)
        lighted.addRect(rect);
    QPainterPath dimmed;
    dimmed.addRect(content);
    painter.fillPath(dimmed.subtracted(lighted), DS::Colors::toQColor(DS::Overlay::scrim));
}

// The screenshot enlarged about the lens's centre, clipped to the ellipse; mosaic regions stay
// mosaicked where their enlarged rectangles fall, and are covered while their pixelated copy is not
// made yet, so that the lens never shows what a mosaic hides.
void AnnotationCanvasView::drawLoupe(QPainter& painter, Point start, Point end, double magnification, const AnnotationCanvasGeometry& geometry) const
{
    if (m_viewModel->project->mediaKind != MediaKind::screenshot)
        return;
    const std::shared_ptr<const QImage> source = *m_viewModel->sourceImage;
    if (!source || source->isNull())
        return;
    const QRectF lens = AnnotationCanvasDrawing::annotationViewBounds(start, end, geometry);
    if (!(lens.width() > 1) || !(lens.height() > 1) || !std::isfinite(lens.width()) || !std::isfinite(lens.height()))
        return;
    const double m = magnification <= minimumMagnification ? minimumMagnification : std::min(magnification, maximumMagnification);
    const QPointF centre = lens.center();
    const QRectF image = scaledAbout(canvasRectOf(geometry.contentRect), centre, m);
    QPainterPath ellipse;
    ellipse.addEllipse(lens);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipPath(ellipse, Qt::IntersectClip);
    painter.drawImage(image, *source);
    const std::vector<Rect>& regions = *m_viewModel->annotations().mosaicRegions();
    const std::shared_ptr<const QImage> pixelated = *m_viewModel->annotations().pixelatedImage();
    for (const Rect& region : regions) {
        const QRectF scaled = scaledAbout(canvasRectOf(geometry.viewRect(region)).normalized(), centre, m);
        painter.save();
        painter.setClipRect(scaled, Qt::IntersectClip);
        if (pixelated && !pixelated->isNull())
            painter.drawImage(image, *pixelated);
        else
            painter.fillRect(scaled, opaque(DS::Overlay::scrim));
        painter.restore();
    }
    painter.restore();
}

std::optional<LoupeMagnificationFeedback> AnnotationCanvasView::loupeMagnificationFeedback() const
{
    const std::optional<Uuid> selected = *m_viewModel->annotations().selectedAnnotationId();
    if (!selected)
        return std::nullopt;
    std::optional<Annotation> loupe;
    for (const Annotation& annotation : m_viewModel->annotations().annotations())
        if (annotation.id == *selected) {
            loupe = annotation;
            break;
        }
    const auto* kind = loupe ? std::get_if<Annotation::Loupe>(&loupe->kind) : nullptr;
    if (!kind)
        return std::nullopt;
    const AnnotationCanvasGeometry geometry = annotationGeometry();
    const bool dragging = m_state.resizeHandle == AnnotationResizeHandle::loupeMagnification;
    const bool hovering = m_state.hoverPoint
        && AnnotationCanvasHitTesting::findResizeHandle(*loupe, geometry, m_inputs.contentSize, *m_state.hoverPoint) == AnnotationResizeHandle::loupeMagnification;
    if (!dragging && !hovering)
        return std::nullopt;
    const QRectF bounds = AnnotationCanvasDrawing::annotationViewBounds(kind->start, kind->end, geometry);
    return LoupeMagnificationFeedback { *selected, std::min(maximumMagnification, std::max(minimumMagnification, kind->magnification)),
        loupeTooltipPosition(bounds, kind->magnification, m_inputs.canvasSize, m_inputs.contentSize) };
}

Point AnnotationCanvasView::loupeTooltipPosition(const QRectF& loupe, double magnification, Size canvasSize, Size contentSize)
{
    const double handleY = AnnotationCanvasHitTesting::loupeHandlePoint(loupe, magnification).y();
    const bool canvasHasExtent = canvasSize.width > 0 && canvasSize.height > 0;
    const double width = canvasHasExtent ? canvasSize.width : contentSize.width;
    const double height = canvasHasExtent ? canvasSize.height : contentSize.height;
    const double margin = std::min(0.5 * width, 52.0);
    const double x = std::min(std::max(margin, width - margin), std::max(margin, loupe.center().x()));
    double y = handleY < 46 ? handleY + 30 : handleY - 30;
    y = std::max(16.0, y);
    y = std::min(std::max(height - 16, 16.0), y);
    return { x, y };
}

}
