#include "app/ui/editor/annotations/DrawBarSeparator.h"

#include "app/ui/kit/DesignSystem/DSColors.h"

#include <QPainter>

namespace kestrovane {

DrawBarSeparator::DrawBarSeparator(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(1 + 2 * sideRoom, lineHeight);
}

void DrawBarSeparator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor color = DS::Colors::toQColor(DS::Colors::resolveForDarkAppearance(DS::Colors::System::separator));
    color.setAlphaF(color.alphaF() * opacity);
    painter.fillRect(QRectF(sideRoom, 0, 1, lineHeight), color);
}

}
