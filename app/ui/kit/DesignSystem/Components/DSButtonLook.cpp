#include "app/ui/kit/DesignSystem/Components/DSButtonLook.h"

#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"

#include <QPainter>

#include <sstream>

namespace kestrovane {

namespace {

// A clear end takes the other end's colour, so a plate fading in never passes through black.
RGBAColor mixed(RGBAColor a, RGBAColor b, double t)
{
    if (a.a <= 0)
        a = RGBAColor { b.r, b.g, b.b, 0 };
    if (b.a <= 0)
        b = RGBAColor { a.r, a.g, a.b, 0 };
    return DS::Colors::mix(a, b, t);
}

void write(std::ostringstream& out, const RGBAColor& color)
{
    out << color.r << ',' << color.g << ',' << color.b << ',' << color.a << ';';
}

}

DSButtonLook DSButtonLook::between(const DSButtonLook& from, const DSButtonLook& to, double t)
{
    DSButtonLook look = t < 0.5 ? from : to;
    if (from.fills.size() == to.fills.size()) {
        for (std::size_t index = 0; index < look.fills.size(); ++index)
            look.fills[index].color = mixed(from.fills[index].color, to.fills[index].color, t);
    }
    look.border = mixed(from.border, to.border, t);
    if (from.shadow && to.shadow)
        look.shadow->color = mixed(from.shadow->color, to.shadow->color, t);
    look.scale = from.scale + (to.scale - from.scale) * t;
    return look;
}

void DSButtonLook::paintBody(QPainter& painter, const QRectF& bounds) const
{
    const auto shape = DSShapes::roundedRectangle(bounds, cornerRadius);
    for (const auto& fill : fills) {
        if (fill.color.a <= 0)
            continue;
        if (fill.gradient)
            painter.fillPath(shape, DSShapes::linearGradient(bounds, fill.gradient->first, fill.gradient->second, { { fill.color, 0 }, { DS::Colors::clear, 1 } }));
        else
            painter.fillPath(shape, DS::Colors::toQColor(fill.color));
    }
    DSShapes::strokeInside(painter, bounds, cornerRadius, border, borderWidth);
}

std::string DSButtonLook::key() const
{
    std::ostringstream out;
    out << "button:" << cornerRadius << ':' << borderWidth << ':';
    for (const auto& fill : fills) {
        write(out, fill.color);
        if (fill.gradient)
            out << fill.gradient->first.x() << ',' << fill.gradient->first.y() << ',' << fill.gradient->second.x() << ',' << fill.gradient->second.y() << ';';
    }
    write(out, border);
    return out.str();
}

void DSButtonLook::paintFocusRing(QPainter& painter, const QRectF& bounds, qreal cornerRadius)
{
    DSShapes::strokeInside(painter, bounds, cornerRadius, DS::Colors::withOpacity(DS::Glass::Surface::activeBorder, focusRingOpacity), focusRingWidth);
}

}
