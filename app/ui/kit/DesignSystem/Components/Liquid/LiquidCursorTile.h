#pragma once

#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidThumbnailTile.h"

#include <QRectF>

#include <functional>

namespace kestrovane {

// A square tile showing any glyph (a cursor style, a device frame) framed to glyphSize points square in
// the middle of its card.
class LiquidCursorTile final : public LiquidThumbnailTile {
public:
    static constexpr double cardRadius = 13;

    // Draws the glyph in its square.
    using Content = std::function<void(QPainter&, const QRectF&)>;

    LiquidCursorTile(bool isActive, std::function<void()> onTap, Content, double glyphSize, QWidget* parent = nullptr);

    void setContent(Content);
    // The glyph's square in a card.
    QRectF glyphRect(const QRectF& card) const;

protected:
    void paintPicture(QPainter&, const QRectF& card) override;

private:
    Content m_content;
    double m_glyphSize;
};

}
