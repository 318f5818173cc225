#include "app/ui/kit/DesignSystem/Components/PlaybackBarIconLabel.h"

#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

double clampedAmount(double amount)
{
    return std::isfinite(amount) ? std::clamp(amount, 0.0, 1.0) : 0;
}

}

RGBAColor PlaybackBarIconLabel::plateFill() const
{
    if (isActive)
        return DS::Glass::Floating::controlFill;
    return DS::Colors::withOpacity(hoverFill, clampedAmount(hover));
}

QColor PlaybackBarIconLabel::symbolColor() const
{
    return isActive ? DS::Colors::resolved(DS::Colors::System::label) : restForeground;
}

double PlaybackBarIconLabel::borderOpacity() const
{
    if (!increasesContrast)
        return 0;
    return isActive ? 1 : clampedAmount(hover);
}

void PlaybackBarIconLabel::paint(QPainter& painter, const QRectF& bounds, qreal devicePixelRatio) const
{
    const QRectF frame(bounds.center().x() - size.width() / 2, bounds.center().y() - size.height() / 2, size.width(), size.height());
    if (!frame.isValid())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = std::min({ cornerRadius, frame.width() / 2, frame.height() / 2 });
    if (const RGBAColor fill = plateFill(); fill.a > 0)
        painter.fillPath(DSShapes::roundedRectangle(frame, radius), DS::Colors::toQColor(fill));
    const QPixmap symbol = DS::Icon::symbol(icon, iconFont, symbolColor(), devicePixelRatio);
    const QSizeF side = QSizeF(symbol.size()) / symbol.devicePixelRatio();
    painter.drawPixmap(QRectF(frame.center() - QPointF(side.width() / 2, side.height() / 2), side), symbol, QRectF(symbol.rect()));
    if (const double border = borderOpacity(); border > 0)
        DSShapes::strokeInside(painter, frame, radius, DS::Colors::withOpacity(DS::Colors::resolveForDarkAppearance(DS::Colors::System::label), border), 1);
    painter.restore();
}

}
