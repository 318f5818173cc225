#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidSpanChrome.h"

#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidCardBackground.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidSpanHandle.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSShadowCache.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

double blend(double from, double to, double amount) { return from + (to - from) * amount; }

double unit(double amount) { return std::isfinite(amount) ? std::clamp(amount, 0.0, 1.0) : 0.0; }

// The painter's opacity multiplied for one layer, restored when the layer is done.
class LayerOpacity {
public:
    LayerOpacity(QPainter& painter, double opacity)
        : m_painter(painter)
        , m_before(painter.opacity())
    {
        painter.setOpacity(m_before * opacity);
    }
    ~LayerOpacity() { m_painter.setOpacity(m_before); }

private:
    QPainter& m_painter;
    qreal m_before;
};

}

LiquidSpanChromeAmounts LiquidSpanChrome::amounts() const
{
    return { isHovered ? 1.0 : 0.0, isSelected ? 1.0 : 0.0, isOutlined ? 1.0 : 0.0, isGrabbed ? 1.0 : 0.0 };
}

LiquidSpanChromeOpacities LiquidSpanChrome::opacities() const { return opacities(amounts()); }

LiquidSpanChromeOpacities LiquidSpanChrome::opacities(const LiquidSpanChromeAmounts& amounts) const
{
    const double hovered = unit(amounts.hovered);
    const double selected = unit(amounts.selected);
    const double grabbed = unit(amounts.grabbed);
    const double rest = std::isfinite(restFill) ? restFill : 0;
    LiquidSpanChromeOpacities result;
    result.tint = 0.06 * grabbed + blend(rest + 0.07 * hovered, 0.02, selected);
    result.outline = blend(blend(0.25, 0.35, hovered), 0, selected);
    result.ring = unit(amounts.outlined) * (1 - selected);
    result.handles = showsHandles ? blend(0.6 * hovered, 1, selected) : 0;
    result.shadow = grabbedShadowOpacity * grabbed;
    return result;
}

QRectF LiquidSpanChrome::frame(const QRectF& offered) const
{
    const double h = height.value_or(offered.height());
    if (!std::isfinite(width) || !std::isfinite(h) || !offered.isValid() || !std::isfinite(offered.x()) || !std::isfinite(offered.y()))
        return {};
    const double w = std::max(0.0, width);
    const double clampedHeight = std::max(0.0, h);
    const QPointF centre = offered.center();
    return { centre.x() - w / 2, centre.y() - clampedHeight / 2, w, clampedHeight };
}

double LiquidSpanChrome::effectiveRadius(const QRectF& frame) const
{
    const double limit = std::min(frame.width(), frame.height()) / 2;
    return std::isfinite(radius) ? std::clamp(radius, 0.0, std::max(0.0, limit)) : 0.0;
}

void LiquidSpanChrome::paint(QPainter& painter, const QRectF& offered) const { paint(painter, offered, amounts()); }

void LiquidSpanChrome::paint(QPainter& painter, const QRectF& offered, const LiquidSpanChromeAmounts& motion) const
{
    const QRectF box = frame(offered);
    if (box.isEmpty())
        return;
    const double r = effectiveRadius(box);
    const auto layers = opacities(motion);
    const QPainterPath shape = DSShapes::roundedRectangle(box, r);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (layers.shadow > 0) {
        LayerOpacity shadow(painter, layers.shadow);
        DSShadowCache::shared().draw(painter, box, static_cast<int>(std::lround(r)), grabbedShadowRadius, DS::Colors::black(), grabbedShadowOffset);
    }
    if (opaqueBacking)
        painter.fillPath(shape, DS::Colors::toQColor(DS::Glass::menuBackground));

    // The glass's active look comes in and goes as the selection does.
    const double selected = unit(motion.selected);
    if (selected < 1) {
        LayerOpacity card(painter, 1 - selected);
        LiquidCardBackground { r, isHovered, false }.paint(painter, box);
    }
    if (selected > 0) {
        LayerOpacity card(painter, selected);
        LiquidCardBackground { r, isHovered, true }.paint(painter, box);
    }

    const RGBAColor label = DS::Colors::resolveForDarkAppearance(DS::Colors::System::label);
    painter.fillPath(shape, DS::Colors::toQColor(DS::Colors::withOpacity(label, layers.tint)));
    DSShapes::strokeInside(painter, box, r, DS::Colors::withOpacity(label, layers.outline), 1);
    if (layers.ring > 0)
        DSShapes::strokeInside(painter, box, r, DS::Colors::withOpacity(DS::Glass::Surface::activeBorder, layers.ring), 1.5);
    if (content)
        content(painter, box);
    if (layers.handles > 0) {
        LayerOpacity handles(painter, layers.handles);
        for (const auto edge : { LiquidSpanHandle::Edge::leading, LiquidSpanHandle::Edge::trailing }) {
            const bool engaged = edge == LiquidSpanHandle::Edge::leading ? engagedHandleEdges.leading : engagedHandleEdges.trailing;
            LiquidSpanHandle { edge, engaged, 6 }.paint(painter, box);
        }
    }
    painter.restore();
}

}
