#include "app/ui/kit/DesignSystem/Components/Swatches/SwatchExpandTile.h"

#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "platform/text/Localizer.h"

#include <QPainter>

namespace kestrovane {

SwatchExpandTile::SwatchExpandTile(std::string systemImage, const std::string& accessibilityLabel, const std::string& identifier,
    std::function<void()> action, QWidget* parent)
    : BackgroundSwatchButton(std::move(action), false, parent)
{
    setSymbol(std::move(systemImage), accessibilityLabel, identifier);
}

void SwatchExpandTile::setSymbol(std::string systemImage, const std::string& accessibilityLabel, const std::string& identifier)
{
    m_systemImage = std::move(systemImage);
    setAccessibleName(QString::fromStdString(Localizer::shared().localizedString(accessibilityLabel)));
    setObjectName(QString::fromStdString(identifier));
    update();
}

void SwatchExpandTile::paintContent(QPainter& painter, const QRectF& bounds) const
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(DS::Colors::toQColor(DS::Glass::cardFill));
    painter.drawPath(DSShapes::roundedRectangle(bounds, SwatchCircleButtonStyle::cornerRadius));
    QFont font = DS::Typography::body();
    font.setPixelSize(11);
    font.setWeight(QFont::DemiBold);
    const QPixmap symbol = DS::Icon::symbol(m_systemImage, font, DS::Colors::resolved(DS::Colors::System::secondaryLabel), devicePixelRatioF());
    const QSizeF size = symbol.deviceIndependentSize();
    painter.drawPixmap(QPointF(bounds.center().x() - size.width() / 2, bounds.center().y() - size.height() / 2), symbol);
}

}
