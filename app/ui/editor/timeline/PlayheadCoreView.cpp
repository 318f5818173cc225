#include "app/ui/editor/timeline/PlayheadCoreView.h"

#include "app/ui/editor/timeline/PlayheadHandle.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSShadowCache.h"

#include <QPainter>

#include <algorithm>
#include <functional>
#include <cmath>

namespace kestrovane::PlayheadCoreView {

namespace {

// One part drawn alone at the ratio, with the shadow it casts under it.
void drawWithShadow(QPainter& into, QSize pixels, double ratio, double shadowOpacity, int shadowRadius, double shadowDrop,
    const std::function<void(QPainter&)>& draw)
{
    QImage part(pixels, QImage::Format_ARGB32_Premultiplied);
    part.setDevicePixelRatio(ratio);
    part.fill(Qt::transparent);
    {
        QPainter painter(&part);
        painter.setRenderHint(QPainter::Antialiasing);
        draw(painter);
    }
    const QImage shadow = DSShadowCache::castShadow(part, shadowRadius, { 0, 0, 0, shadowOpacity });
    const double reach = DSShadowCache::reach(shadowRadius, ratio);
    into.drawImage(QPointF(-reach, -reach + shadowDrop), shadow);
    into.drawImage(QPointF(0, 0), part);
}

}

double handleScale(double hoverAmount, bool reducesMotion)
{
    return reducesMotion ? 1 : 1 + (hoverScale - 1) * std::clamp(hoverAmount, 0.0, 1.0);
}

QImage render(double height, double hoverAmount, bool reducesMotion, double displayScale)
{
    const double hover = std::isfinite(hoverAmount) ? std::clamp(hoverAmount, 0.0, 1.0) : 0;
    const double h = std::isfinite(height) ? std::max(0.0, height) : 0;
    const double ratio = std::isfinite(displayScale) && displayScale >= 1 ? displayScale : 1;
    const QSize pixels(static_cast<int>(std::ceil(width * ratio)), static_cast<int>(std::ceil((h + 2 * overhang) * ratio)));
    QImage picture(pixels, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    const QColor label = DS::Colors::toQColor(DS::Colors::resolveForDarkAppearance(DS::Colors::System::label));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    const double lineHeight = std::max(0.0, h - lineTop);
    drawWithShadow(painter, pixels, ratio, 0.18, 1, 0, [&](QPainter& part) {
        part.translate(0, overhang);
        part.fillRect(QRectF(width / 2 - 1, lineTop, 2, lineHeight), label);
    });

    const double scale = handleScale(hover, reducesMotion);
    const int shadowRadius = static_cast<int>(std::lround(2 + hover));
    drawWithShadow(painter, pixels, ratio, 0.16 + (0.24 - 0.16) * hover, shadowRadius, 1, [&](QPainter& part) {
        part.translate(0, overhang);
        // Grown about its top centre.
        part.translate(width / 2, 0);
        part.scale(scale, scale);
        part.translate(-width / 2, 0);
        part.fillPath(PlayheadHandle::path(QRectF((width - handleSide) / 2, 0, handleSide, handleSide)), label);
    });
    return picture;
}

}
