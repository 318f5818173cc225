#include "app/ui/editor/annotation-canvas/LoupeMagnificationTooltip.h"

#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidFloatingBarBackground.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "platform/text/FixedPointText.h"
#include "platform/text/Localizer.h"

#include <QFontMetricsF>
#include <QPainter>

namespace kestrovane {

namespace {

constexpr double horizontalInset = 8;
constexpr double verticalInset = 4;

}

QString LoupeMagnificationTooltip::label() const
{
    return QString::fromStdString(Localizer::shared().localizedString("Zoom") + " " + fixedPointText(magnification, 1)) + QChar(0x00D7);
}

QRectF LoupeMagnificationTooltip::frame(Point centre) const
{
    const QSizeF text = QFontMetricsF(DS::Typography::caption()).size(Qt::TextSingleLine, label());
    const QSizeF size(text.width() + 2 * horizontalInset, text.height() + 2 * verticalInset);
    return { centre.x - size.width() / 2, centre.y - size.height() / 2, size.width(), size.height() };
}

void LoupeMagnificationTooltip::paint(QPainter& painter, Point centre) const
{
    const QRectF box = frame(centre);
    painter.save();
    LiquidFloatingBarBackground { 10 }.paint(painter, box);
    painter.setFont(DS::Typography::caption());
    painter.setPen(DS::Colors::toQColor(DS::Colors::white(0.96 * 0.88)));
    painter.drawText(box, Qt::AlignCenter, label());
    painter.restore();
}

}
