#include "app/ui/editor/annotation-canvas/AnnotationCanvasSprites.h"

#include <QPaintDevice>

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

// A picture is worth keeping while its blend costs less than drawing the body again; a shape spanning
// much of the canvas strokes faster than its mostly empty picture blends.
constexpr qint64 largestSpritePixels = 1 << 20;
// The pictures of a few hundred annotations on a large display.
constexpr std::size_t byteBudget = std::size_t(64) << 20;
// Annotations remembered without a picture yet (a preview's or a dragged one's values) are small.
constexpr std::size_t entryBudget = 4096;

std::size_t bytesOf(const QImage& picture) { return static_cast<std::size_t>(picture.sizeInBytes()); }

}

AnnotationCanvasSprites& AnnotationCanvasSprites::shared()
{
    static AnnotationCanvasSprites sprites;
    return sprites;
}

std::optional<AnnotationCanvasSprites::Placement> AnnotationCanvasSprites::placementFor(const QPainter& painter)
{
    const QPaintDevice* device = painter.device();
    // A faded body (a ghost) fades each of its layers, which fading its picture as a whole does not.
    if (!device || painter.compositionMode() != QPainter::CompositionMode_SourceOver || painter.opacity() != 1)
        return std::nullopt;
    const QTransform transform = painter.deviceTransform();
    if (transform.type() > QTransform::TxScale || !(transform.m11() > 0) || !(transform.m22() > 0))
        return std::nullopt;
    // A widget paints into its window's backing store: the device transform carries the widget's place
    // in the window while the device reports the widget's own size, so the bound starts at that place.
    bool invertible = false;
    const QTransform logical = painter.combinedTransform().inverted(&invertible);
    if (!invertible)
        return std::nullopt;
    const QPointF origin = (logical * transform).map(QPointF(0, 0));
    if (!std::isfinite(origin.x()) || !std::isfinite(origin.y()))
        return std::nullopt;
    // The device's size in whichever pixels it reports, scaled up (and a pixel more for the place's
    // rounding), so that the bound never cuts what shows.
    const double ratio = std::max(1.0, device->devicePixelRatioF());
    const QRect deviceBounds(static_cast<int>(std::floor(origin.x())), static_cast<int>(std::floor(origin.y())),
        static_cast<int>(std::ceil(device->width() * ratio)) + 1, static_cast<int>(std::ceil(device->height() * ratio)) + 1);
    return Placement { transform, deviceBounds };
}

std::optional<QRect> AnnotationCanvasSprites::spriteArea(const Placement& placement, const QRectF& reach)
{
    if (!reach.isValid() || !std::isfinite(reach.x()) || !std::isfinite(reach.y()) || !std::isfinite(reach.width()) || !std::isfinite(reach.height()))
        return std::nullopt;
    const QRectF device = placement.transform.mapRect(reach);
    if (!(std::abs(device.left()) < 1e7 && std::abs(device.top()) < 1e7 && std::abs(device.right()) < 1e7 && std::abs(device.bottom()) < 1e7))
        return std::nullopt;
    const QRect area = device.toAlignedRect().intersected(placement.deviceBounds);
    if (qint64(area.width()) * area.height() > largestSpritePixels)
        return std::nullopt;
    return area.isEmpty() ? QRect() : area;
}

AnnotationCanvasSprites::Entry* AnnotationCanvasSprites::fresh(const Annotation& annotation, const AnnotationCanvasGeometry& geometry, const Placement& placement)
{
    const auto found = m_entries.find(annotation.id);
    if (found == m_entries.end())
        return nullptr;
    Entry& entry = found->second;
    if (entry.transform != placement.transform || entry.deviceBounds != placement.deviceBounds || !(entry.geometry == geometry) || !(entry.annotation == annotation))
        return nullptr;
    entry.used = ++m_clock;
    return &entry;
}

void AnnotationCanvasSprites::remember(const Annotation& annotation, const AnnotationCanvasGeometry& geometry, const Placement& placement)
{
    Entry& entry = m_entries[annotation.id];
    m_bytes -= bytesOf(entry.picture);
    entry.picture = QImage();
    entry.annotation = annotation;
    entry.geometry = geometry;
    entry.transform = placement.transform;
    entry.deviceBounds = placement.deviceBounds;
    entry.state = State::remembered;
    entry.used = ++m_clock;
    evictBeyondBudget(annotation.id);
}

void AnnotationCanvasSprites::picture(Entry& entry, const QRect& area)
{
    entry.area = area;
    entry.state = State::pictured;
    if (!area.isEmpty()) {
        entry.picture = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
        // A picture that cannot be made leaves the annotation drawn directly.
        if (entry.picture.isNull()) {
            entry.state = State::direct;
            return;
        }
        entry.picture.fill(Qt::transparent);
        m_bytes += bytesOf(entry.picture);
    }
    evictBeyondBudget(entry.annotation.id);
}

void AnnotationCanvasSprites::blend(QPainter& painter, const Entry& entry)
{
    if (entry.picture.isNull())
        return;
    // In device pixels, so that the picture lands pixel for pixel where it was drawn.
    painter.save();
    // The device transform is the world's followed by the device's own scale, which is undone here.
    const QTransform deviceScale = painter.worldTransform().inverted() * painter.deviceTransform();
    painter.setWorldTransform(deviceScale.inverted());
    painter.drawImage(entry.area.topLeft(), entry.picture);
    painter.restore();
}

void AnnotationCanvasSprites::evictBeyondBudget(const Uuid& kept)
{
    while ((m_bytes > byteBudget || m_entries.size() > entryBudget) && m_entries.size() > 1) {
        auto oldest = m_entries.end();
        for (auto at = m_entries.begin(); at != m_entries.end(); ++at)
            if (at->first != kept && (oldest == m_entries.end() || at->second.used < oldest->second.used))
                oldest = at;
        if (oldest == m_entries.end())
            return;
        m_bytes -= bytesOf(oldest->second.picture);
        m_entries.erase(oldest);
    }
}

}
