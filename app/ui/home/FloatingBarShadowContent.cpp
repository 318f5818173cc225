#include "app/ui/home/FloatingBarShadowContent.h"

#include "app/ui/home/FloatingBarChromeGeometry.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSShadowCache.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"

#include <QPainter>

#include <cmath>

namespace kestrovane {

namespace {

struct PillShadow {
    double opacity;
    double blurRadius;
    double offsetY;
};
constexpr PillShadow pillShadows[] = { { 0.26, 7, 4 }, { 0.2, 3, 1 } };

// The largest picture it makes, in device pixels on a side: a bar never comes near it.
constexpr double largestSide = 16384;

}

Size FloatingBarShadowContent::canvasSize() const
{
    return FloatingBarChromeGeometry::shadowCanvasSize(pillRects);
}

QImage FloatingBarShadowContent::render(qreal devicePixelRatio) const
{
    return render(devicePixelRatio, DSShadowCache::shared());
}

QImage FloatingBarShadowContent::render(qreal devicePixelRatio, DSShadowCache& cache) const
{
    const qreal ratio = std::isfinite(devicePixelRatio) && devicePixelRatio > 0 ? devicePixelRatio : 1;
    const Size canvas = canvasSize();
    const double width = std::ceil(canvas.width * ratio);
    const double height = std::ceil(canvas.height * ratio);
    if (!(width >= 1 && height >= 1 && width <= largestSide && height <= largestSide))
        return {};
    QImage picture(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const double margin = FloatingBarChromeGeometry::shadowMargin;
    const int radius = int(std::lround(FloatingBarChromeGeometry::pillCornerRadius * ratio));
    std::vector<QRectF> pills;
    for (const Rect& pill : pillRects) {
        if (pill.isFinite() && pill.width > 0 && pill.height > 0)
            pills.emplace_back((pill.x + margin) * ratio, (pill.y + margin) * ratio, pill.width * ratio, pill.height * ratio);
    }
    for (const QRectF& pill : pills) {
        const QRectF whole(pill.topLeft(), pill.size().toSize());
        for (const PillShadow& shadow : pillShadows)
            cache.draw(painter, whole, radius, int(std::lround(shadow.blurRadius * ratio)), DS::Colors::black(shadow.opacity),
                QPointF(0, shadow.offsetY * ratio));
    }
    // The pills themselves stay clear: their own windows draw them.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    for (const QRectF& pill : pills)
        painter.fillPath(DSShapes::roundedRectangle(pill, radius), Qt::black);
    painter.end();
    picture.setDevicePixelRatio(ratio);
    return picture;
}

}
