#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidBorderTile.h"

#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"

#include <QPainter>

#include <array>
#include <cmath>
#include <utility>

namespace kestrovane {

namespace {

// Each style's inner layer: outline a thin frame, glass a middle one, matte a heavy one with tight
// corners, inset a line drawn inside the picture.
constexpr std::array<std::pair<LiquidBorderTilePreviewStyle, LiquidBorderTile::InnerLayer>, 4> innerLayers { {
    { LiquidBorderTilePreviewStyle::outline, { 10, 2, false } },
    { LiquidBorderTilePreviewStyle::inset, { 6, 5, true } },
    { LiquidBorderTilePreviewStyle::glass, { 6, 6, false } },
    { LiquidBorderTilePreviewStyle::matte, { 3, 9, false } },
} };

}

LiquidBorderTile::InnerLayer LiquidBorderTile::innerLayer(LiquidBorderTilePreviewStyle style)
{
    for (const auto& [candidate, layer] : innerLayers)
        if (candidate == style)
            return layer;
    return innerLayers.front().second;
}

LiquidBorderTile::LiquidBorderTile(bool isActive, LiquidBorderTilePreviewStyle style, RGBAColor borderColor, std::function<void()> onTap,
    double inset, QWidget* parent)
    : LiquidThumbnailTile(cardRadius, isActive, std::move(onTap), parent)
    , m_style(style)
    , m_borderColor(borderColor)
    , m_inset(std::isfinite(inset) ? inset : 0)
{
}

void LiquidBorderTile::setPreview(LiquidBorderTilePreviewStyle style, RGBAColor borderColor)
{
    m_style = style;
    m_borderColor = borderColor;
    update();
}

QRectF LiquidBorderTile::region(const QRectF& card)
{
    return card.adjusted(regionPadding, regionPadding, -regionPadding, -regionPadding);
}

QRectF LiquidBorderTile::previewRect(const QRectF& card) const { return region(card).translated(-m_inset, -m_inset); }

// The preview is drawn as one picture and laid into the region's rounded shape, so its clipped corners
// are smooth.
void LiquidBorderTile::paintPicture(QPainter& painter, const QRectF& card)
{
    const QRectF area = region(card);
    if (area.isEmpty())
        return;
    const qreal ratio = devicePixelRatioF();
    QImage picture((area.size() * ratio).toSize().expandedTo({ 1, 1 }), QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    {
        QPainter layer(&picture);
        layer.setRenderHint(QPainter::Antialiasing);
        const QRectF preview = previewRect(card).translated(-area.topLeft());
        const InnerLayer inner = innerLayer(m_style);
        const QColor border = DS::Colors::toQColor(m_borderColor);
        const QColor plate = DS::Colors::toQColor(DS::Glass::borderTileInner);
        const QRectF innerRect = preview.adjusted(inner.inset, inner.inset, -inner.inset, -inner.inset);
        layer.fillPath(DSShapes::roundedRectangle(preview, previewRadius), inner.isLine ? plate : border);
        if (inner.isLine)
            DSShapes::strokeInside(layer, innerRect, inner.radius, m_borderColor, 2);
        else
            layer.fillPath(DSShapes::roundedRectangle(innerRect, inner.radius), plate);
    }
    QBrush brush(picture);
    brush.setTransform(QTransform::fromTranslate(area.left(), area.top()).scale(1 / ratio, 1 / ratio));
    painter.fillPath(DSShapes::roundedRectangle(area, regionRadius), brush);
}

}
