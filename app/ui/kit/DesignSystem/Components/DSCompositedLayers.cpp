#include "app/ui/kit/DesignSystem/Components/DSCompositedLayers.h"

#include "app/ui/kit/DesignSystem/DSShadowCache.h"

#include <QPainter>
#include <QPaintDevice>

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

// A window's surfaces in their few states and sizes.
constexpr std::size_t capacity = 96;

qreal pixelRatio(const QPainter& painter)
{
    return painter.device() ? std::max<qreal>(painter.device()->devicePixelRatioF(), 1) : 1;
}

}

DSCompositedLayers& DSCompositedLayers::shared()
{
    static DSCompositedLayers layers;
    return layers;
}

QMarginsF DSCompositedLayers::reach(std::span<const DSShadow> shadows, qreal devicePixelRatio)
{
    QMarginsF margins;
    for (const auto& shadow : shadows) {
        if (shadow.color.a <= 0)
            continue;
        const qreal edge = DSShadowCache::reach(shadow.blurRadius, devicePixelRatio);
        margins.setLeft(std::max(margins.left(), edge - shadow.offset.x()));
        margins.setRight(std::max(margins.right(), edge + shadow.offset.x()));
        margins.setTop(std::max(margins.top(), edge - shadow.offset.y()));
        margins.setBottom(std::max(margins.bottom(), edge + shadow.offset.y()));
    }
    return margins;
}

void DSCompositedLayers::paint(QPainter& painter, const QRectF& bounds, const std::optional<std::string>& key, const Layers& layers,
    std::span<const DSShadow> shadows, Part part)
{
    if (bounds.isEmpty())
        return;
    const qreal ratio = pixelRatio(painter);
    if (!key) {
        draw(painter, bounds, flatten(bounds, ratio, layers), shadows, false, part);
        return;
    }
    const auto cacheKey = std::tuple(*key, static_cast<int>(std::ceil(bounds.width() * ratio)), static_cast<int>(std::ceil(bounds.height() * ratio)), ratio);
    auto found = m_pictures.find(cacheKey);
    if (found == m_pictures.end()) {
        if (m_pictures.size() >= capacity)
            m_pictures.clear();
        ++m_renders;
        found = m_pictures.emplace(cacheKey, flatten(bounds, ratio, layers)).first;
    }
    draw(painter, bounds, found->second, shadows, true, part);
}

QImage DSCompositedLayers::flatten(const QRectF& bounds, qreal ratio, const Layers& layers)
{
    QImage picture(std::ceil(bounds.width() * ratio), std::ceil(bounds.height() * ratio), QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull())
        return picture;
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    layers(painter, QRectF(QPointF(), bounds.size()));
    return picture;
}

void DSCompositedLayers::draw(QPainter& painter, const QRectF& bounds, const QImage& picture, std::span<const DSShadow> shadows, bool cached,
    Part part)
{
    if (picture.isNull())
        return;
    // Behind the picture, a later shadow under the earlier ones.
    for (auto shadow = shadows.rbegin(); part != Part::layers && shadow != shadows.rend(); ++shadow) {
        if (shadow->color.a <= 0)
            continue;
        const qreal edge = DSShadowCache::reach(shadow->blurRadius, picture.devicePixelRatio());
        const QPointF origin = bounds.topLeft() + shadow->offset - QPointF(edge, edge);
        if (cached)
            painter.drawImage(origin, DSShadowCache::shared().shadow(picture, shadow->blurRadius, shadow->color));
        else
            painter.drawImage(origin, DSShadowCache::castShadow(picture, shadow->blurRadius, shadow->color));
    }
    if (part != Part::shadows)
        painter.drawImage(bounds.topLeft(), picture);
}

}
