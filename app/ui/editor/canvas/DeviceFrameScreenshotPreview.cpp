#include "app/ui/editor/canvas/DeviceFrameScreenshotPreview.h"

#include "app/ui/editor/annotation-canvas/AnnotationCanvasView.h"
#include "app/ui/editor/canvas/DeviceFrameTiltEffect.h"
#include "app/ui/editor/preview/PainterPixels.h"
#include "platform/image/HugePageImage.h"
#include "platform/image/ProjectedImageRenderer.h"
#include "platform/image/SourceOverBlend.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSShadowCache.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "platform/exec/ForkJoinPool.h"
#include "platform/exec/WorkerPool.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <functional>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace kestrovane {

namespace {

QRectF toQRect(const Rect& rect)
{
    return { rect.x, rect.y, rect.width, rect.height };
}

bool isAxisAligned(const QTransform& transform)
{
    return transform.type() <= QTransform::TxScale && transform.m11() > 0 && transform.m22() > 0;
}

double finiteOr(double value, double fallback)
{
    return std::isfinite(value) ? value : fallback;
}

// Two inputs show the same flat mockup: pictures compare by identity, not pixels.
bool showsSame(const DeviceFrameScreenshotPreview::Inputs& a, const DeviceFrameScreenshotPreview::Inputs& b)
{
    const auto key = [](const std::optional<QImage>& image) { return image ? std::optional(image->cacheKey()) : std::nullopt; };
    return a.image.cacheKey() == b.image.cacheKey() && key(a.pixelatedImage) == key(b.pixelatedImage) && a.mosaicRegions == b.mosaicRegions
        && a.annotations == b.annotations && a.resources.geometry == b.resources.geometry
        && a.resources.chromeImage.cacheKey() == b.resources.chromeImage.cacheKey() && a.style == b.style && a.isFit == b.isFit
        && a.excludedAnnotationId == b.excludedAnnotationId && a.transformScaleX == b.transformScaleX && a.transformScaleY == b.transformScaleY
        && a.transformAngle == b.transformAngle;
}

}

double DeviceFrameScreenshotPreview::lookScale(const Rect& frameRect)
{
    return std::max(0.0, finiteOr(std::min(frameRect.width, frameRect.height), 0)) / 300;
}

double DeviceFrameScreenshotPreview::shadowRadius(const Inputs& inputs)
{
    return std::clamp(finiteOr(inputs.contentShadowRadius, 0), 0.0, 80.0) * lookScale(inputs.resources.geometry.layout.frameRect);
}

double DeviceFrameScreenshotPreview::shadowOffsetY(const Inputs& inputs)
{
    return std::clamp(finiteOr(inputs.contentShadowOffsetY, 0), -80.0, 80.0) * lookScale(inputs.resources.geometry.layout.frameRect);
}

Size DeviceFrameScreenshotPreview::fillShift(const Inputs& inputs)
{
    const auto& geometry = inputs.resources.geometry;
    const Rect& screen = geometry.layout.screenRect;
    const double w = inputs.image.width();
    const double h = inputs.image.height();
    double originX = screen.x;
    double originY = screen.y;
    if (w > 0 && h > 0 && screen.width > 0 && screen.height > 0) {
        const double s = std::max(screen.width / w, screen.height / h);
        originX = screen.x + screen.width / 2 - w * s / 2;
        originY = screen.y + screen.height / 2 - h * s / 2;
    }
    return { geometry.contentRect.x - originX, geometry.contentRect.y - originY };
}

RGBAColor DeviceFrameScreenshotPreview::screenBackdrop(DeviceFrameStyle style)
{
    return letterboxColor(style);
}

QPainterPath DeviceFrameScreenshotPreview::screenShape(const DeviceFrameLayout& layout)
{
    const QRectF screen = toQRect(layout.screenRect).translated(-layout.frameRect.x, -layout.frameRect.y);
    QPainterPath shape = DSShapes::roundedRectangle(screen, finiteOr(layout.screenCornerRadius, 0));
    shape.setFillRule(Qt::WindingFill);
    if (layout.screenCorners == DeviceFrameScreenCorners::bottomOnly) {
        // The top half made square: only the two lower corners stay round.
        QPainterPath top;
        top.addRect(QRectF(screen.left(), screen.top(), screen.width(), screen.height() / 2));
        shape = shape.united(top);
    }
    return shape;
}

DeviceFrameScreenshotPreview::DeviceFrameScreenshotPreview(std::shared_ptr<EditorViewModel> editor)
{
    if (!editor)
        return;
    AnnotationCanvasInputs inputs;
    inputs.layerMode = AnnotationCanvasLayerMode::committedAnnotations;
    m_annotationCanvas = std::make_unique<AnnotationCanvasView>(std::move(editor), std::move(inputs));
    m_annotationCanvas->setObjectName("editorPreview_frameAnnotationCanvas");
}

DeviceFrameScreenshotPreview::~DeviceFrameScreenshotPreview() = default;

void DeviceFrameScreenshotPreview::setInputs(Inputs inputs)
{
    if (!showsSame(inputs, m_inputs))
        m_compositeIsCurrent = false;
    m_inputs = std::move(inputs);
    if (!m_annotationCanvas)
        return;
    // The canvas spans the screen; the content lies where the frame put it.
    const auto& geometry = m_inputs.resources.geometry;
    const Rect& screen = geometry.layout.screenRect;
    AnnotationCanvasInputs canvas = m_annotationCanvas->inputs();
    canvas.canvasSize = screen.size();
    canvas.contentSize = geometry.contentRect.size();
    canvas.contentOrigin = Point { geometry.contentRect.x - screen.x, geometry.contentRect.y - screen.y };
    canvas.excludedAnnotationId = m_inputs.excludedAnnotationId;
    m_annotationCanvas->setInputs(std::move(canvas));
}

// The screenshot, and the mosaic over its regions, in the target; turned and flipped about the centre
// the view gives (the target's own, or the screen's where the picture fills it).
void DeviceFrameScreenshotPreview::paintScreenshotContent(QPainter& painter, const QRectF& target, const QPointF& turnCentre) const
{
    if (m_inputs.image.isNull() || target.isEmpty())
        return;
    painter.save();
    painter.translate(turnCentre);
    painter.rotate(finiteOr(m_inputs.transformAngle, 0));
    painter.scale(finiteOr(m_inputs.transformScaleX, 1), finiteOr(m_inputs.transformScaleY, 1));
    painter.translate(-turnCentre);
    painter.drawImage(target, m_inputs.image);
    if (m_inputs.pixelatedImage && !m_inputs.pixelatedImage->isNull() && !m_inputs.mosaicRegions.empty()) {
        // The regions are fractions of the picture, so they are laid on the picture where it is drawn.
        QPainterPath regions;
        regions.setFillRule(Qt::WindingFill);
        for (const Rect& region : m_inputs.mosaicRegions) {
            const Rect r = region.standardized();
            if (r.isFinite() && !r.isEmpty())
                regions.addRect(QRectF(target.x() + r.minX() * target.width(), target.y() + r.minY() * target.height(), r.width * target.width(),
                    r.height * target.height()));
        }
        painter.setClipPath(regions, Qt::IntersectClip);
        painter.drawImage(target, *m_inputs.pixelatedImage);
    }
    painter.restore();
}

// The flat mockup in frame coordinates: the screen's picture and the committed annotations, both cut
// to the screen's shape, under the chrome stretched over the frame.
void DeviceFrameScreenshotPreview::paintPlanarComposite(QPainter& painter) const
{
    const auto& geometry = m_inputs.resources.geometry;
    const auto& layout = geometry.layout;
    const QPointF frameOrigin(layout.frameRect.x, layout.frameRect.y);
    const QRectF screen = toQRect(layout.screenRect).translated(-frameOrigin);
    const QRectF content = toQRect(geometry.contentRect).translated(-frameOrigin);
    const QPainterPath shape = screenShape(layout);

    painter.save();
    painter.setClipPath(shape, Qt::IntersectClip);
    if (m_inputs.isFit)
        painter.fillRect(screen, DS::Colors::toQColor(screenBackdrop(m_inputs.style)));
    // The picture lands on the content rectangle in every placement; only the centre it turns about
    // differs: a picture that fills the screen without a window surface turns about the screen's.
    const bool fillsScreen = !m_inputs.isFit && !geometry.usesVisibleSourceRect;
    paintScreenshotContent(painter, content, fillsScreen ? screen.center() : content.center());
    if (m_annotationCanvas) {
        painter.translate(screen.topLeft());
        m_annotationCanvas->paintLayers(painter);
    }
    painter.restore();
    painter.drawImage(QRectF(0, 0, layout.frameRect.width, layout.frameRect.height), m_inputs.resources.chromeImage);
}

const QImage& DeviceFrameScreenshotPreview::composite(qreal devicePixelRatio)
{
    const Rect& frame = m_inputs.resources.geometry.layout.frameRect;
    const QSize pixels(static_cast<int>(std::ceil(std::max(0.0, frame.width) * devicePixelRatio)),
        static_cast<int>(std::ceil(std::max(0.0, frame.height) * devicePixelRatio)));
    if (m_compositeIsCurrent && m_composite.size() == pixels && m_composite.devicePixelRatio() == devicePixelRatio)
        return m_composite;
    m_composite = {};
    if (pixels.isEmpty())
        return m_composite;
    // Projected at every step of a turn, read along slanted lines.
    QImage picture = HugePageImage::make(pixels, QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull())
        return m_composite;
    picture.setDevicePixelRatio(devicePixelRatio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    paintPlanarComposite(painter);
    painter.end();
    m_composite = std::move(picture);
    m_compositeIsCurrent = true;
    ++m_compositesMade;
    return m_composite;
}

void DeviceFrameScreenshotPreview::paint(QPainter& painter, double tiltProgress)
{
    const Rect& frame = m_inputs.resources.geometry.layout.frameRect;
    if (!frame.isFinite() || frame.isEmpty())
        return;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    const QImage& flat = composite(ratio);
    if (flat.isNull())
        return;
    const int blur = m_inputs.shadowEnabled ? static_cast<int>(std::lround(shadowRadius(m_inputs))) : 0;
    const double offsetY = m_inputs.shadowEnabled ? shadowOffsetY(m_inputs) : 0;
    const RGBAColor shadowColor = m_inputs.shadowEnabled ? m_inputs.shadowColor : DS::Colors::clear;
    const QRectF frameRect(0, 0, frame.width, frame.height);

    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(frame.x, frame.y);
    if (m_inputs.tilt == DeviceFrameTilt::none) {
        // The flat mockup's shadow follows its picture's coverage; it is kept until the picture changes.
        if (shadowColor.a > 0) {
            const ShadowKey key { m_compositesMade, blur, shadowColor };
            if (m_shadowKey != key) {
                castShadow(m_shadow, frameRect.size(), ratio, blur, shadowColor, [&](QPainter& shape) { shape.drawImage(frameRect, flat); });
                m_shadowKey = key;
            }
            paintShadow(painter, m_shadow, offsetY);
        }
        painter.drawImage(frameRect, flat);
        painter.restore();
        return;
    }
    const QPainterPath outline = DeviceFrameTiltShadowShape { m_inputs.tilt, tiltProgress }.path(frameRect);
    const auto silhouette = [&](QPainter& shape) { shape.fillPath(outline, Qt::white); };
    if (!isAxisAligned(painter.deviceTransform())) {
        if (shadowColor.a > 0) {
            m_turnShadow.reset();
            castShadow(m_turnCast, frameRect.size(), ratio, blur, shadowColor, silhouette);
            paintShadow(painter, m_turnCast, offsetY);
        }
        painter.drawImage(frameRect, projected(flat, tiltProgress));
        painter.restore();
        return;
    }
    const QTransform frameToDevice = painter.deviceTransform();
    painter.resetTransform();
    const QTransform deviceToPoints = painter.deviceTransform().inverted();
    // Each picture is laid straight into the pixels under the painter where its clips let it be.
    const PainterPixels pixels(painter);
    const auto drawAt = [&](QPoint devicePosition, const QImage& picture, const QRect& part) {
        if (QImage* into = pixels.holding(QRect(devicePosition, part.size()))) {
            SourceOverBlend::picture(picture, part, *into, devicePosition);
            return;
        }
        painter.setWorldTransform(QTransform::fromTranslate(devicePosition.x(), devicePosition.y()) * deviceToPoints);
        painter.drawImage(QPointF(0, 0), picture, QRectF(part));
    };
    const TurnKey key { m_compositesMade, m_inputs.tilt, tiltProgress, frameToDevice, blur, shadowColor, offsetY };
    if (m_turnKey != key) {
        m_turnKey = key;
        m_turnedIsCurrent = false;
        // Let go first, so that the shadow's picture is shared with nothing and is cast into again.
        m_turnShadow.reset();
        // The device pixels the turned picture and its shadow cover; the turned outline stays in the frame.
        QRectF covered = frameToDevice.mapRect(frameRect);
        if (shadowColor.a > 0) {
            castShadow(m_turnCast, frameRect.size(), ratio, blur, shadowColor, silhouette);
            if (!m_turnCast.image.isNull()) {
                m_turnShadow = ProjectedImageRenderer::Underlay { m_turnCast.image, frameToDevice.mapRect(m_turnCast.rect.translated(0, offsetY)) };
                covered = covered.united(m_turnShadow->rect);
            }
        }
        m_turnArea = covered.toAlignedRect();
        if (m_turnShadow)
            m_turnShadow->rect.translate(-m_turnArea.topLeft());
        // A step of the animation: each band of rows is drawn while it is still in the cache, by the
        // threads that make them where the bands go straight into the painter's pixels.
        if (QImage* device = pixels.holding(m_turnArea))
            layTurnInto(flat, *device);
        else
            projectTurn(flat, [&](const QImage& band, const QRect& part) {
                drawAt(m_turnArea.topLeft() + part.topLeft(), band, QRect(part.x(), 0, part.width(), part.height()));
            });
        painter.restore();
        return;
    }
    // At rest, a repaint of the same turn: drawn from pictures of it, made once.
    if (!m_turnedIsCurrent)
        m_turnedIsCurrent = makeRestingTurn(flat);
    if (m_turnedIsCurrent)
        for (std::size_t piece = 0; piece < m_turned.size(); ++piece)
            if (!m_turned[piece].isNull())
                drawAt(m_turnArea.topLeft() + m_turnedAreas[piece].topLeft(), m_turned[piece], m_turned[piece].rect());
    painter.restore();
}

// The last turn copied band by band into the pictures a repaint at rest draws. None is larger than the
// frame's device pixels: the shadow's reach about them is kept in pieces of its own.
bool DeviceFrameScreenshotPreview::makeRestingTurn(const QImage& flat)
{
    if (m_turnArea.isEmpty())
        return false;
    const QRect area(QPoint(0, 0), m_turnArea.size());
    const QSizeF frame = QSizeF(flat.size()) / flat.devicePixelRatio();
    const QRect frameArea = m_turnKey->frameToDevice.mapRect(QRectF(QPointF(0, 0), frame)).toAlignedRect().translated(-m_turnArea.topLeft()).intersected(area);
    if (frameArea.isEmpty())
        return false;
    const int columns[4] = { 0, frameArea.left(), frameArea.right() + 1, area.width() };
    const int rows[4] = { 0, frameArea.top(), frameArea.bottom() + 1, area.height() };
    for (std::size_t piece = 0; piece < m_turned.size(); ++piece) {
        const std::size_t row = piece / 3, column = piece % 3;
        m_turnedAreas[piece] = QRect(QPoint(columns[column], rows[row]), QPoint(columns[column + 1] - 1, rows[row + 1] - 1));
        QImage& picture = m_turned[piece];
        if (m_turnedAreas[piece].isEmpty()) {
            picture = QImage();
            continue;
        }
        if (picture.size() != m_turnedAreas[piece].size() || !picture.isDetached())
            picture = QImage(m_turnedAreas[piece].size(), QImage::Format_ARGB32_Premultiplied);
        if (picture.isNull())
            return false;
        picture.fill(Qt::transparent);
    }
    projectTurn(flat, [&](const QImage& band, const QRect& part) {
        for (std::size_t piece = 0; piece < m_turned.size(); ++piece) {
            const QRect& pieceArea = m_turnedAreas[piece];
            const QRect shared = part.intersected(pieceArea);
            for (int y = shared.top(); y <= shared.bottom(); ++y)
                std::copy_n(reinterpret_cast<const QRgb*>(band.constScanLine(y - part.top())) + shared.left(), shared.width(),
                    reinterpret_cast<QRgb*>(m_turned[piece].scanLine(y - pieceArea.top())) + (shared.left() - pieceArea.left()));
        }
    });
    return true;
}

std::vector<QSize> DeviceFrameScreenshotPreview::restingPictureSizes() const
{
    std::vector<QSize> sizes;
    if (m_turnedIsCurrent)
        for (const QImage& picture : m_turned)
            if (!picture.isNull())
                sizes.push_back(picture.size());
    return sizes;
}

// From the composite's pixels to points, turned about the frame's centre, onto the device pixels of
// the last turn's area.
QTransform DeviceFrameScreenshotPreview::flatToTurnArea(const QImage& flat) const
{
    const qreal ratio = flat.devicePixelRatio();
    const QSizeF frame = QSizeF(flat.size()) / ratio;
    return QTransform::fromScale(1 / ratio, 1 / ratio) * DeviceFrameTiltEffect { m_turnKey->tilt, m_turnKey->progress }.effectValue(frame)
        * m_turnKey->frameToDevice * QTransform::fromTranslate(-m_turnArea.x(), -m_turnArea.y());
}

// The composite turned onto the device pixels of the last turn's area, over its shadow, band by band.
void DeviceFrameScreenshotPreview::projectTurn(const QImage& flat, const std::function<void(const QImage&, const QRect&)>& drawBand)
{
    if (m_turnArea.isEmpty())
        return;
    ProjectedImageRenderer::projectInBands(
        flat, flatToTurnArea(flat), m_turnArea.size(), m_turnShadow ? &*m_turnShadow : nullptr, m_bands, WorkerPool::shared(), drawBand);
}

// The same laid over the device's pixels by the threads that make the bands, each band as soon as it
// is made. The device is reached only through its pixels, read once here: its own accessors count its
// sharing and must not be called from several threads at once.
void DeviceFrameScreenshotPreview::layTurnInto(const QImage& flat, QImage& device)
{
    const QRect within = m_turnArea.intersected(device.rect());
    if (within.isEmpty())
        return;
    uchar* const pixels = device.bits();
    const qsizetype stride = device.bytesPerLine();
    const QPoint origin = m_turnArea.topLeft();
    ProjectedImageRenderer::projectInBandsSideBySide(ProjectedImageRenderer::pixelsOf(flat), flatToTurnArea(flat), m_turnArea.size(),
        m_turnShadow ? &*m_turnShadow : nullptr, m_bands, ForkJoinPool::shared(), [&](const QImage& band, const QRect& part) {
            const QRect laid = part.translated(origin).intersected(within);
            if (laid.isEmpty())
                return;
            // The band's first row is the part's.
            const QPoint inBand = laid.topLeft() - origin - QPoint(0, part.top());
            SourceOverBlend::rows(reinterpret_cast<const std::uint32_t*>(band.constScanLine(inBand.y())) + inBand.x(), band.bytesPerLine(),
                reinterpret_cast<std::uint32_t*>(pixels + laid.top() * stride) + laid.left(), stride, laid.width(), laid.height());
        });
}

// A wide blur loses nothing on a reduced picture: the silhouette is drawn at a scale that keeps the
// blur the shadow's few pixels wide (never finer than the target), blurred there, and drawn enlarged.
// The picture is cast into again while its size holds and nothing else shares it.
void DeviceFrameScreenshotPreview::castShadow(
    CastShadow& into, QSizeF frame, qreal devicePixelRatio, int blur, const RGBAColor& color, const std::function<void(QPainter&)>& drawSilhouette)
{
    const double reduced = std::min<double>(devicePixelRatio, std::max(into.blurPixels / std::max(blur, 1), 1.0 / 16));
    const QSize silhouette(static_cast<int>(std::ceil(frame.width() * reduced)), static_cast<int>(std::ceil(frame.height() * reduced)));
    const int reducedBlur = static_cast<int>(std::lround(blur * reduced));
    const int edge = DSShadowCache::margin(reducedBlur);
    const QSize size = silhouette + QSize(2 * edge, 2 * edge);
    if (into.image.size() != size || into.image.format() != QImage::Format_ARGB32_Premultiplied || !into.image.isDetached()) {
        into.image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        ++into.picturesMade;
    }
    into.rect = {};
    if (into.image.isNull())
        return;
    into.image.setDevicePixelRatio(1);
    into.image.fill(Qt::transparent);
    {
        QPainter shape(&into.image);
        shape.setRenderHint(QPainter::Antialiasing);
        shape.setRenderHint(QPainter::SmoothPixmapTransform);
        // Cut as a picture of the silhouette's own size would cut it.
        shape.setClipRect(QRect(QPoint(edge, edge), silhouette));
        shape.translate(edge, edge);
        shape.scale(reduced, reduced);
        drawSilhouette(shape);
        shape.resetTransform();
        shape.setClipping(false);
        shape.setCompositionMode(QPainter::CompositionMode_SourceIn);
        shape.fillRect(into.image.rect(), DS::Colors::toQColor(color));
    }
    // Where memory runs out for the blur, the sharp silhouette still shows where the shadow falls. A
    // picture of a few ten thousand pixels is blurred sooner than the pool's threads wake for it.
    constexpr qsizetype blurredAloneBelow = 1 << 16;
    if (reducedBlur > 0 && qsizetype { size.width() } * size.height() < blurredAloneBelow)
        gaussianBlurInPlace(into.image, reducedBlur / 2.0, into.blurBuffers);
    else if (reducedBlur > 0)
        gaussianBlurInPlace(into.image, reducedBlur / 2.0, into.blurBuffers, ForkJoinPool::shared());
    const double reach = edge / reduced;
    into.rect = QRectF(-reach, -reach, size.width() / reduced, size.height() / reduced);
}

void DeviceFrameScreenshotPreview::paintShadow(QPainter& painter, const CastShadow& shadow, double offsetY)
{
    if (!shadow.image.isNull())
        painter.drawImage(shadow.rect.translated(0, offsetY), shadow.image);
}

// The composite turned at this progress, in the same device pixels; the last one is kept, so a repaint
// at rest projects nothing.
const QImage& DeviceFrameScreenshotPreview::projected(const QImage& flat, double tiltProgress)
{
    const ProjectionKey key { m_compositesMade, m_inputs.tilt, tiltProgress, flat.devicePixelRatio() };
    if (m_projectionKey == key && !m_projected.isNull())
        return m_projected;
    const qreal ratio = flat.devicePixelRatio();
    const QSizeF frame = QSizeF(flat.size()) / ratio;
    // From the composite's pixels to points, turned about the frame's centre, back to pixels.
    const QTransform turn = QTransform::fromScale(1 / ratio, 1 / ratio) * DeviceFrameTiltEffect { m_inputs.tilt, tiltProgress }.effectValue(frame)
        * QTransform::fromScale(ratio, ratio);
    ProjectedImageRenderer::project(flat, turn, flat.size(), m_projected, WorkerPool::shared());
    m_projectionKey = key;
    return m_projected;
}

}
