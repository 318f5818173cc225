#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidPillHandle.h"

#include "app/ui/kit/DesignSystem/Components/DSCompositedLayers.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"

#include <QPainter>

#include <array>

namespace kestrovane {

void LiquidPillHandle::paint(QPainter& painter) const
{
    if (opacity <= 0 || frame.width() <= 0 || frame.height() <= 0)
        return;
    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    const std::array shadows { DSShadow { DS::Glass::sliderHandleShadow, 1, { 0, 1 } } };
    DSCompositedLayers::shared().paint(painter, frame, "pillHandle", [](QPainter& layers, const QRectF& capsule) {
        layers.fillPath(DSShapes::capsule(capsule), DS::Colors::toQColor(DS::Glass::sliderHandleFill));
    }, shadows);
    if (ring > 0) {
        const QRectF around = frame.adjusted(-2, -2, 2, 2);
        DSShapes::strokeInside(painter, around, std::min(around.width(), around.height()) / 2,
            DS::Colors::withOpacity(DS::Glass::Surface::activeBorder, 0.4 * ring), 4);
    }
    painter.restore();
}

}
