#include "app/render/annotations/AnnotationRenderer.h"

#include "app/render/annotations/FiniteGeometry.h"
#include "platform/image/ImageFormat.h"
#include "platform/log/Log.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

constexpr double veilAlpha = 0.52;
constexpr double minimumMagnification = 1.25;
constexpr double maximumMagnification = 4;

const Log& annotationRendererLog()
{
    static const Log log("AnnotationRenderer");
    return log;
}

// The whole-pixel size of a render, or none for a size that is not finite or absurdly large. Sizes
// are refused before any conversion to an integer.
std::optional<QSize> wholePixelSize(QSizeF size)
{
    if (!std::isfinite(size.width()) || !std::isfinite(size.height())) {
        annotationRendererLog().debug("Refused a render size that is not finite");
        return std::nullopt;
    }
    if (size.width() > AnnotationRenderer::maximumRenderSide || size.height() > AnnotationRenderer::maximumRenderSide) {
        annotationRendererLog().debug("Refused an oversized render size");
        return std::nullopt;
    }
    return QSize(std::max(0, static_cast<int>(size.width())), std::max(0, static_cast<int>(size.height())));
}

QSize transparentSize(QSizeF size)
{
    return wholePixelSize(size).value_or(QSize());
}

struct Highlight {
    QRectF rect;
    double openness = 1;
};

struct Loupe {
    QRectF rect;
    double magnification = 1;
};

double heldMagnification(double magnification)
{
    if (!(magnification >= minimumMagnification))
        return minimumMagnification;
    return std::min(magnification, maximumMagnification);
}

}

std::optional<AnnotationLayer> AnnotationRenderer::bitmapCI(QSizeF renderSize, const QRectF& drawnArea, const std::function<void(QPainter&)>& draw,
    QImage* storage)
{
    auto size = wholePixelSize(renderSize);
    if (!size || size->isEmpty())
        return std::nullopt;
    AnnotationLayer layer { *size, {}, {} };
    QRect area = isFiniteRect(drawnArea) ? drawnArea.toAlignedRect().intersected(QRect(QPoint(), *size)) : QRect();
    if (area.isEmpty())
        return layer;
    if (storage && (storage->width() < size->width() || storage->height() < size->height() || storage->format() != imagePixelFormat))
        *storage = QImage(*size, imagePixelFormat);
    // A window onto the storage's first rows, which the caller owns and reuses.
    QImage pixels = storage && !storage->isNull()
        ? QImage(storage->bits(), area.width(), area.height(), storage->bytesPerLine(), imagePixelFormat)
        : QImage(area.size(), imagePixelFormat);
    if (pixels.isNull())
        return std::nullopt;
    pixels.fill(Qt::transparent);
    {
        QPainter painter(&pixels);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(-area.topLeft());
        draw(painter);
    }
    layer.pixels = std::move(pixels);
    layer.origin = area.topLeft();
    return layer;
}

AnnotationLayer AnnotationRenderer::renderCI(const std::vector<Annotation>& annotations, const QRectF& contentRect, QSizeF renderSize, const MotionFrames& motion)
{
    auto frameOf = [&](const Annotation& annotation) {
        auto found = motion.find(annotation.id);
        return found == motion.end() ? VideoAnnotationMotionFrame::resting() : found->second;
    };
    AnnotationLayer transparent { transparentSize(renderSize), {}, {} };
    if (!isFiniteRect(contentRect)) {
        annotationRendererLog().debug("Refused a content rectangle that is not finite");
        return transparent;
    }
    QRectF drawnArea;
    for (const Annotation& annotation : annotations)
        drawnArea = drawnArea.united(drawnBounds(annotation, contentRect, frameOf(annotation)));
    auto layer = bitmapCI(renderSize, drawnArea, [&](QPainter& painter) {
        for (const Annotation& annotation : annotations)
            draw(painter, annotation, contentRect, frameOf(annotation));
    });
    return layer.value_or(transparent);
}

std::optional<AnnotationLayer> AnnotationRenderer::renderEffectsCI(const std::vector<Annotation>& annotations, const std::optional<PlacedImage>& sourceContent,
    const QRectF& contentRect, QSizeF renderSize, const HighlightOpenness& highlightOpenness)
{
    std::vector<Highlight> highlights;
    std::vector<Loupe> loupes;
    for (const Annotation& annotation : annotations) {
        if (const auto* highlight = std::get_if<Annotation::Highlight>(&annotation.kind)) {
            auto found = highlightOpenness.find(annotation.id);
            double openness = found == highlightOpenness.end() ? 1 : found->second;
            openness = std::isnan(openness) ? 0 : std::clamp(openness, 0.0, 1.0);
            highlights.push_back({ spannedRect(highlight->start, highlight->end, contentRect), openness });
        } else if (const auto* loupe = std::get_if<Annotation::Loupe>(&annotation.kind)) {
            loupes.push_back({ spannedRect(loupe->start, loupe->end, contentRect), loupe->magnification });
        }
    }
    if (highlights.empty() && loupes.empty())
        return std::nullopt;
    AnnotationLayer transparent { transparentSize(renderSize), {}, {} };
    if (!isFiniteRect(contentRect)) {
        annotationRendererLog().debug("Refused a content rectangle that is not finite");
        return transparent;
    }
    // A highlight or lens that is not finite draws nothing: no veil for it, no area, no pixels.
    std::erase_if(highlights, [](const Highlight& highlight) { return !isFiniteRect(highlight.rect); });
    std::erase_if(loupes, [](const Loupe& loupe) { return !isFiniteRect(loupe.rect); });

    QRectF drawnArea;
    if (!highlights.empty())
        drawnArea = contentRect;
    if (sourceContent) {
        for (const Loupe& loupe : loupes)
            drawnArea = drawnArea.united(loupe.rect.adjusted(-1, -1, 1, 1));
    }
    QRectF canvas(QPointF(), QSizeF(transparent.size));
    auto layer = bitmapCI(renderSize, drawnArea, [&](QPainter& painter) {
        if (!highlights.empty()) {
            painter.fillRect(contentRect, QColor::fromRgbF(0, 0, 0, veilAlpha));
            painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
            for (const Highlight& highlight : highlights)
                painter.fillRect(highlight.rect, QColor::fromRgbF(0, 0, 0, highlight.openness));
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        if (!sourceContent)
            return;
        for (const Loupe& loupe : loupes)
            drawLens(painter, *sourceContent, QTransform(), loupe.rect, loupe.magnification, canvas, 1);
    });
    return layer.value_or(transparent);
}

bool AnnotationRenderer::drawLens(QPainter& painter, const PlacedImage& source, const QTransform& sourceMap, const QRectF& lensRect, double magnification,
    const QRectF& bounds, double opacity)
{
    if (!(lensRect.width() > 1) || !(lensRect.height() > 1) || source.image.isNull() || !isFiniteRect(lensRect))
        return false;
    QRect box = lensRect.adjusted(-1, -1, 1, 1).toAlignedRect().intersected(bounds.toAlignedRect());
    if (box.width() < 1 || box.height() < 1)
        return false;
    double scale = heldMagnification(magnification);
    QPointF centre = lensRect.center();
    QImage lens(box.size(), imagePixelFormat);
    if (lens.isNull())
        return false;
    lens.fill(Qt::transparent);
    {
        QPainter lensPainter(&lens);
        lensPainter.setRenderHint(QPainter::Antialiasing);
        lensPainter.setRenderHint(QPainter::SmoothPixmapTransform);
        lensPainter.translate(-box.topLeft());
        QTransform magnify(scale, 0, 0, scale, (1 - scale) * centre.x(), (1 - scale) * centre.y());
        lensPainter.setTransform(sourceMap * magnify, true);
        lensPainter.drawImage(source.rect, source.image);
    }
    // The elliptical mask keeps the source only inside the lens, with a soft edge. It covers the whole
    // box, since a composition only touches the pixels its source covers.
    QImage mask(box.size(), imagePixelFormat);
    if (mask.isNull())
        return false;
    mask.fill(Qt::transparent);
    {
        QPainter maskPainter(&mask);
        maskPainter.setRenderHint(QPainter::Antialiasing);
        maskPainter.translate(-box.topLeft());
        QPainterPath ellipse;
        ellipse.addEllipse(lensRect);
        maskPainter.fillPath(ellipse, Qt::white);
    }
    {
        QPainter lensPainter(&lens);
        lensPainter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        lensPainter.drawImage(0, 0, mask);
    }
    painter.save();
    painter.setOpacity(painter.opacity() * (std::isnan(opacity) ? 0 : std::clamp(opacity, 0.0, 1.0)));
    painter.drawImage(box.topLeft(), lens);
    painter.restore();
    return true;
}

}
