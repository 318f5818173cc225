#include "app/ui/kit/DesignSystem/DSShadowCache.h"

#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "platform/image/GaussianBlur.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

// Kept small: a window's few shadows, each of one size at a time.
constexpr std::size_t capacity = 64;
// A blur wider than this (sigma in device pixels) is made on a picture reduced to bring it to this
// sigma and drawn enlarged, as the export compositor does past its own wider limit: the shadow is soft
// enough that the enlargement does not show.
constexpr double widestFullSizeDropShadowSigma = 4;

double finiteAtLeastZero(double value)
{
    return std::isfinite(value) && value > 0 ? value : 0;
}

}

bool DSShadowCache::Key::operator<(const Key& other) const
{
    return std::tuple(size.width(), size.height(), cornerRadius, blurRadius, color.r, color.g, color.b, color.a)
        < std::tuple(other.size.width(), other.size.height(), other.cornerRadius, other.blurRadius, other.color.r, other.color.g, other.color.b,
            other.color.a);
}

DSShadowCache& DSShadowCache::shared()
{
    static DSShadowCache cache;
    return cache;
}

int DSShadowCache::margin(int blurRadius)
{
    // Three sigmas hold all but a trace of the blur.
    return std::max(0, blurRadius) * 3 / 2 + 1;
}

const QImage& DSShadowCache::shadow(const Key& key)
{
    if (const auto found = m_images.find(key); found != m_images.end())
        return found->second;
    if (m_images.size() >= capacity)
        m_images.clear();
    const int edge = margin(key.blurRadius);
    QImage silhouette(key.size + QSize(2 * edge, 2 * edge), QImage::Format_ARGB32_Premultiplied);
    silhouette.fill(Qt::transparent);
    {
        QPainter painter(&silhouette);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(DSShapes::roundedRectangle(QRectF(edge, edge, key.size.width(), key.size.height()), key.cornerRadius),
            DS::Colors::toQColor(key.color));
    }
    ++m_renders;
    QImage blurred = key.blurRadius > 0 ? gaussianBlurred(silhouette, key.blurRadius / 2.0) : silhouette;
    return m_images.emplace(key, blurred.isNull() ? silhouette : blurred).first->second;
}

void DSShadowCache::draw(QPainter& painter, const QRectF& shapeBounds, int cornerRadius, int blurRadius, const RGBAColor& color, QPointF offset)
{
    const QSize size = shapeBounds.size().toSize();
    if (size.isEmpty() || color.a <= 0)
        return;
    const int edge = margin(blurRadius);
    painter.drawImage(shapeBounds.topLeft() + offset - QPointF(edge, edge), shadow({ size, cornerRadius, blurRadius, color }));
}

const QImage& DSShadowCache::shadow(const QImage& picture, int blurRadius, const RGBAColor& color)
{
    const PictureKey key { picture.cacheKey(), blurRadius, color.r, color.g, color.b, color.a };
    if (const auto found = m_cast.find(key); found != m_cast.end())
        return found->second;
    if (m_cast.size() >= capacity)
        m_cast.clear();
    ++m_renders;
    return m_cast.emplace(key, castShadow(picture, blurRadius, color)).first->second;
}

QImage DSShadowCache::castShadow(const QImage& picture, int blurRadius, const RGBAColor& color)
{
    const qreal ratio = std::max<qreal>(picture.devicePixelRatio(), 1);
    const int blur = static_cast<int>(std::lround(std::max(0, blurRadius) * ratio));
    const int edge = margin(blur);
    QImage silhouette(picture.size() + QSize(2 * edge, 2 * edge), QImage::Format_ARGB32_Premultiplied);
    if (silhouette.isNull())
        return {};
    silhouette.fill(Qt::transparent);
    {
        QPainter painter(&silhouette);
        painter.drawImage(QRect(QPoint(edge, edge), picture.size()), picture);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(silhouette.rect(), DS::Colors::toQColor(color));
    }
    QImage blurred = blur > 0 ? gaussianBlurred(silhouette, blur / 2.0) : silhouette;
    if (blurred.isNull())
        blurred = silhouette;
    blurred.setDevicePixelRatio(ratio);
    return blurred;
}

qreal DSShadowCache::reach(int blurRadius, qreal devicePixelRatio)
{
    const qreal ratio = std::max<qreal>(devicePixelRatio, 1);
    return margin(static_cast<int>(std::lround(std::max(0, blurRadius) * ratio))) / ratio;
}

double DSShadowCache::dropShadowSigma(double blurRadius)
{
    return finiteAtLeastZero(blurRadius);
}

double DSShadowCache::dropShadowReach(double blurRadius)
{
    const double sigma = dropShadowSigma(blurRadius);
    return sigma > 0 ? std::ceil(3 * sigma) + 1 : 0;
}

bool DSShadowCache::DropShadowKey::operator<(const DropShadowKey& other) const
{
    return std::tuple(size.width(), size.height(), cornerRadius, blurRadius, color.r, color.g, color.b, color.a, devicePixelRatio)
        < std::tuple(other.size.width(), other.size.height(), other.cornerRadius, other.blurRadius, other.color.r, other.color.g, other.color.b,
            other.color.a, other.devicePixelRatio);
}

const QImage& DSShadowCache::dropShadow(const DropShadowKey& key)
{
    static const QImage none;
    const double width = finiteAtLeastZero(key.size.width()), height = finiteAtLeastZero(key.size.height());
    if (width <= 0 || height <= 0)
        return none;
    if (const auto found = m_dropShadows.find(key); found != m_dropShadows.end())
        return found->second;
    if (m_dropShadows.size() >= capacity)
        m_dropShadows.clear();
    const double ratio = std::clamp(finiteAtLeastZero(key.devicePixelRatio), 1.0, 8.0);
    const double sigma = dropShadowSigma(key.blurRadius) * ratio;
    const double reduction = sigma > widestFullSizeDropShadowSigma ? widestFullSizeDropShadowSigma / sigma : 1;
    const double scale = ratio * reduction;
    const double reach = dropShadowReach(key.blurRadius);
    const QSizeF points(width + 2 * reach, height + 2 * reach);
    QImage silhouette(QSize(static_cast<int>(std::ceil(points.width() * scale)), static_cast<int>(std::ceil(points.height() * scale))),
        QImage::Format_ARGB32_Premultiplied);
    if (silhouette.isNull())
        return none;
    silhouette.fill(Qt::transparent);
    {
        QPainter painter(&silhouette);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(scale, scale);
        painter.fillPath(DSShapes::roundedRectangle(QRectF(reach, reach, width, height), finiteAtLeastZero(key.cornerRadius)),
            DS::Colors::toQColor(key.color));
    }
    ++m_renders;
    QImage blurred = sigma > 0 ? gaussianBlurred(silhouette, sigma * reduction) : silhouette;
    if (blurred.isNull())
        blurred = silhouette;
    blurred.setDevicePixelRatio(scale);
    return m_dropShadows.emplace(key, std::move(blurred)).first->second;
}

}
