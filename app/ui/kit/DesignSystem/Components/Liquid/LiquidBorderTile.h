#pragma once

#include "app/model/coding/RGBAColor.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidThumbnailTile.h"

namespace kestrovane {

// The content-border styles a border tile previews, in the setting's order.
enum class LiquidBorderTilePreviewStyle { outline, inset, glass, matte };

// A square tile previewing one content-border style in the border's colour: inside the card, a region
// inset 1 point and clipped to radius 13 shows a radius-12 preview shifted up and left by inset points,
// so the tile shows the preview's lower-right corner with a band of card to its right and below.
class LiquidBorderTile final : public LiquidThumbnailTile {
public:
    static constexpr double cardRadius = 14;
    static constexpr double regionRadius = 13;
    static constexpr double regionPadding = 1;
    static constexpr double previewRadius = 12;

    // The preview's inner layer for a style.
    struct InnerLayer {
        double radius = 0;
        double inset = 0;
        // Drawn as a 2-point line in the border colour on the inner plate, rather than filled with the
        // plate on the border colour.
        bool isLine = false;
    };
    static InnerLayer innerLayer(LiquidBorderTilePreviewStyle);

    LiquidBorderTile(bool isActive, LiquidBorderTilePreviewStyle, RGBAColor borderColor, std::function<void()> onTap, double inset,
        QWidget* parent = nullptr);

    LiquidBorderTilePreviewStyle previewStyle() const { return m_style; }
    void setPreview(LiquidBorderTilePreviewStyle, RGBAColor borderColor);
    // The region in which the preview shows, and the preview itself, for a card.
    static QRectF region(const QRectF& card);
    QRectF previewRect(const QRectF& card) const;

protected:
    void paintPicture(QPainter&, const QRectF& card) override;

private:
    LiquidBorderTilePreviewStyle m_style;
    RGBAColor m_borderColor;
    double m_inset;
};

}
