#include "app/ui/editor/annotation-canvas/AnnotationCanvasView.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/render/annotations/AnnotationTextLayout.h"
#include "app/render/annotations/FiniteGeometry.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasDrawing.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasHitTesting.h"
#include "app/ui/editor/annotation-canvas/VideoAnnotationCanvasGeometry.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"

#include <QPaintDevice>

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

constexpr double ghostOutset = 6;

QRectF ghostGrown(const QRectF& rect, double by) { return rect.adjusted(-by, -by, by, by); }

// Effects show what lies beneath them: a faded copy of one would show nothing of its own.
bool getsFadedCopy(const Annotation& annotation)
{
    return !std::holds_alternative<Annotation::Highlight>(annotation.kind) && !std::holds_alternative<Annotation::Loupe>(annotation.kind)
        && !std::holds_alternative<Annotation::Mosaic>(annotation.kind);
}

}

std::optional<QPainterPath> AnnotationCanvasView::ghostOutline(const Annotation& annotation, const AnnotationCanvasGeometry& geometry)
{
    using namespace AnnotationCanvasHitTesting;
    const double height = geometry.contentRect.height * geometry.renderScale;
    if (!std::isfinite(height) || !(height >= 0))
        return std::nullopt;
    const double weight = strokeWidth(annotation.lineWidth, geometry.contentRect.height);
    const auto rounded = [](const QRectF& rect, double radius) -> std::optional<QPainterPath> {
        if (!isFiniteRect(rect))
            return std::nullopt;
        return DSShapes::roundedRectangle(rect, radius);
    };
    const auto canvasPoint = [&](Point normalised) {
        const Point at = geometry.viewPoint(normalised);
        return QPointF(at.x, at.y);
    };
    return std::visit(
        [&](const auto& kind) -> std::optional<QPainterPath> {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Kind, Annotation::Text>) {
                const double fontSize = textFontSize(kind.fontSize, height);
                const auto layout = textLayout(kind, fontSize);
                const QRectF box = textBox(*layout, canvasPoint(kind.position), annotation.textBackground);
                const double radius = textBoxCornerRadius(*layout, fontSize, annotation.textBackground, box);
                const QRectF outline = ghostGrown(box, ghostOutset);
                return rounded(outline, std::min(radius + ghostOutset, outline.height() / 2));
            } else if constexpr (std::is_same_v<Kind, Annotation::Number>) {
                const double fontSize = numberFontSize(kind.size, height);
                const QRectF outline = ghostGrown(numberBadge(*numberLayout(kind, fontSize), canvasPoint(kind.position), fontSize), ghostOutset);
                return rounded(outline, outline.height() / 2);
            } else if constexpr (std::is_same_v<Kind, Annotation::Freehand>) {
                const auto corners = VideoAnnotationCanvasGeometry::strokeCorners(kind.points);
                if (!corners)
                    return std::nullopt;
                const QRectF bounds = AnnotationCanvasDrawing::annotationViewBounds(corners->first, corners->second, geometry);
                return rounded(ghostGrown(bounds, weight + ghostOutset), 4);
            } else {
                const QRectF bounds = AnnotationCanvasDrawing::annotationViewBounds(kind.start, kind.end, geometry);
                if constexpr (std::is_same_v<Kind, Annotation::Loupe>) {
                    if (!isFiniteRect(bounds))
                        return std::nullopt;
                    QPainterPath ellipse;
                    ellipse.addEllipse(bounds);
                    return ellipse;
                } else if constexpr (std::is_same_v<Kind, Annotation::Highlight> || std::is_same_v<Kind, Annotation::Mosaic>) {
                    return rounded(bounds, 4);
                } else if constexpr (std::is_same_v<Kind, Annotation::Arrow>) {
                    // Room for the arrow's head.
                    return rounded(ghostGrown(bounds, 4 * weight + ghostOutset), 4);
                } else {
                    return rounded(ghostGrown(bounds, weight + ghostOutset), 4);
                }
            }
        },
        annotation.kind);
}

// Each faded copy is drawn whole into a layer first, so where its strokes cross they do not darken
// each other; the outline goes on the canvas itself, at full strength.
void AnnotationCanvasView::drawGhosts(QPainter& painter, const AnnotationCanvasGeometry& geometry) const
{
    const std::vector<VideoAnnotationGhost> ghosts = m_viewModel->annotations().videoAnnotationGhosts();
    if (ghosts.empty())
        return;
    const Size size = effectiveCanvasSize();
    const double pixelRatio = painter.device() ? std::max(painter.device()->devicePixelRatioF(), 1.0) : 1.0;
    const QSize pixels(static_cast<int>(std::ceil(size.width * pixelRatio)), static_cast<int>(std::ceil(size.height * pixelRatio)));
    const QPen outlinePen = AnnotationCanvasDrawing::pen(
        DS::Colors::toQColor(DS::Colors::withOpacity(DS::Colors::resolveForDarkAppearance(DS::Colors::System::label), 0.78)), 1,
        Qt::RoundCap, Qt::RoundJoin, { 3, 2 });
    for (const VideoAnnotationGhost& ghost : ghosts) {
        if (getsFadedCopy(ghost.annotation) && !pixels.isEmpty() && m_routines.drawAnnotation) {
            if (m_ghostLayer.size() != pixels || m_ghostLayer.devicePixelRatio() != pixelRatio) {
                m_ghostLayer = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
                m_ghostLayer.setDevicePixelRatio(pixelRatio);
            }
            m_ghostLayer.fill(Qt::transparent);
            {
                QPainter layer(&m_ghostLayer);
                layer.setRenderHint(QPainter::Antialiasing);
                m_routines.drawAnnotation(layer, ghost.annotation, geometry);
            }
            painter.save();
            painter.setOpacity(painter.opacity() * std::clamp(ghost.opacity, 0.0, 1.0));
            painter.drawImage(QRectF(0, 0, size.width, size.height), m_ghostLayer);
            painter.restore();
        }
        if (const auto outline = ghostOutline(ghost.annotation, geometry)) {
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setBrush(Qt::NoBrush);
            painter.setPen(outlinePen);
            painter.drawPath(*outline);
            painter.restore();
        }
    }
}

}
