#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidUploadSwatch.h"

#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "platform/text/Localizer.h"

#include <QPainter>

namespace kestrovane {

LiquidUploadSwatch::LiquidUploadSwatch(std::function<void()> onTap, QWidget* parent)
    : LiquidSwatch(std::move(onTap), parent)
{
    const QString label = QString::fromStdString(Localizer::shared().localizedString("Add Custom Background"));
    setAccessibleName(label);
    setToolTip(label);
}

std::pair<RGBAColor, qreal> LiquidUploadSwatch::border() const
{
    return { DS::Glass::imageSwatchEdge, 1 };
}

void LiquidUploadSwatch::paintContent(QPainter& painter, const QRectF& tile)
{
    painter.fillPath(DSShapes::roundedRectangle(tile, radius), DS::Colors::toQColor(DS::Glass::cardFill));
    const QFont font = DS::Icon::hero();
    const QPixmap plus = DS::Icon::symbol("plus", font, DS::Colors::resolved(DS::Colors::System::secondaryLabel), painter.device()->devicePixelRatioF());
    const QSizeF side(font.pixelSize(), font.pixelSize());
    painter.drawPixmap(QRectF(tile.center() - QPointF(side.width() / 2, side.height() / 2), side), plus, plus.rect());
}

}
