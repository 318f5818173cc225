#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidCursorTile.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kestrovane {

LiquidCursorTile::LiquidCursorTile(bool isActive, std::function<void()> onTap, Content content, double glyphSize, QWidget* parent)
    : LiquidThumbnailTile(cardRadius, isActive, std::move(onTap), parent)
    , m_content(std::move(content))
    , m_glyphSize(std::isfinite(glyphSize) ? std::max(0.0, glyphSize) : 0)
{
}

void LiquidCursorTile::setContent(Content content)
{
    m_content = std::move(content);
    update();
}

QRectF LiquidCursorTile::glyphRect(const QRectF& card) const
{
    return { card.center().x() - m_glyphSize / 2, card.center().y() - m_glyphSize / 2, m_glyphSize, m_glyphSize };
}

void LiquidCursorTile::paintPicture(QPainter& painter, const QRectF& card)
{
    const QRectF glyph = glyphRect(card);
    if (!m_content || glyph.isEmpty())
        return;
    painter.save();
    m_content(painter, glyph);
    painter.restore();
}

}
