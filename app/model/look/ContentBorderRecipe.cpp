#include "app/model/look/ContentBorderRecipe.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace kestrovane {

namespace {

using Placement = ContentBorderLayer::Placement;
using Drawing = ContentBorderLayer::Drawing;

RGBAColor mixedTowards(const RGBAColor& color, double target, double fraction, double alphaFactor)
{
    auto mix = [&](double component) { return (target - component) * fraction + component; };
    return RGBAColor { mix(color.r), mix(color.g), mix(color.b), color.a * alphaFactor }.normalized();
}

RGBAColor lightened(const RGBAColor& color, double fraction, double alphaFactor = 1)
{
    return mixedTowards(color, 1, fraction, alphaFactor);
}

RGBAColor darkened(const RGBAColor& color, double fraction, double alphaFactor = 1)
{
    return mixedTowards(color, 0, fraction, alphaFactor);
}

std::vector<ContentBorderLayer> layersFor(ContentBorderStyle style, double w, const RGBAColor& c)
{
    double a = std::clamp(0.18 * w, 0.5, 1.0);
    switch (style) {
    case ContentBorderStyle::outline:
        return { { Placement::overlay, Drawing::stroke, w / 2, w / 2, w, c, false } };
    case ContentBorderStyle::inset:
        return {
            { Placement::overlay, Drawing::stroke, -w / 2, -w / 2, w, c, true },
            { Placement::overlay, Drawing::stroke, -a / 2, -a / 2, a, lightened(c, 0.55, 0.45), true },
            { Placement::overlay, Drawing::stroke, a / 2 - w, a / 2 - w, a, darkened(c, 0.6, 0.3), false },
        };
    case ContentBorderStyle::glass: {
        RGBAColor faint = c;
        faint.a *= 0.3;
        return { { Placement::underlay, Drawing::fill, w, w, 0, faint.normalized(), false } };
    }
    case ContentBorderStyle::matte:
        return {
            { Placement::underlay, Drawing::fill, w, w, 0, c, false },
            { Placement::overlay, Drawing::stroke, w - a / 2, w - a / 2, a, lightened(c, 0.3, 0.22), false },
            { Placement::overlay, Drawing::stroke, a / 2, a / 2, a, darkened(c, 0.45, 0.28), false },
        };
    }
    return {};
}

}

ContentBorderRecipe ContentBorderRecipe::make(ContentBorderStyle style, double width, const RGBAColor& color, bool isEnabled)
{
    ContentBorderRecipe recipe;
    recipe.style = style;
    recipe.width = std::isfinite(width) ? std::clamp(width, 1.0, 20.0) : 1.5;
    recipe.baseColor = color.normalized();
    recipe.blend = recipe.baseColor.a;
    if (!isEnabled || recipe.baseColor.a == 0)
        return recipe;
    recipe.layers = layersFor(style, recipe.width, recipe.baseColor);
    double extent = style == ContentBorderStyle::inset ? 0 : recipe.width;
    recipe.outwardExtent = extent;
    recipe.shadowCornerRadiusOffset = extent;
    return recipe;
}

static std::vector<ContentBorderLayer> layersPlaced(const std::vector<ContentBorderLayer>& layers, ContentBorderLayer::Placement placement)
{
    std::vector<ContentBorderLayer> placed;
    std::copy_if(layers.begin(), layers.end(), std::back_inserter(placed), [&](const auto& layer) { return layer.placement == placement; });
    return placed;
}

std::vector<ContentBorderLayer> ContentBorderRecipe::underlayLayers() const
{
    return layersPlaced(layers, Placement::underlay);
}

std::vector<ContentBorderLayer> ContentBorderRecipe::overlayLayers() const
{
    return layersPlaced(layers, Placement::overlay);
}

ContentBorderRecipe ContentBorderRecipe::scaled(double factor) const
{
    double s = std::isfinite(factor) && factor >= 0 ? factor : 0;
    ContentBorderRecipe recipe = *this;
    recipe.width *= s;
    recipe.outwardExtent *= s;
    recipe.shadowCornerRadiusOffset *= s;
    for (auto& layer : recipe.layers) {
        layer.rectOutset *= s;
        layer.cornerRadiusOffset *= s;
        layer.lineWidth *= s;
    }
    return recipe;
}

namespace {

// The smaller of half the shorter side and the wanted radius, never negative (NaN counts as 0).
double fittedRadius(const Rect& rect, double wanted)
{
    if (std::isnan(wanted))
        return 0;
    double radius = std::min(std::min(rect.width, rect.height) / 2, wanted);
    return radius > 0 ? radius : 0;
}

bool hasArea(const Rect& rect)
{
    return !rect.isNull() && rect.width > 0 && rect.height > 0;
}

}

std::optional<ContentBorderLayerShape> ContentBorderLayerShape::resolve(const ContentBorderLayer& layer, const Rect& content, double radius)
{
    Rect outer = content.insetBy(-layer.rectOutset, -layer.rectOutset);
    if (!hasArea(outer))
        return std::nullopt;
    double r0 = fittedRadius(outer, radius + layer.cornerRadiusOffset);
    if (layer.drawing == Drawing::fill)
        return ContentBorderLayerShape { Filled { { outer, r0 } } };
    const double width = layer.lineWidth;
    if (!(width > 0))
        return std::nullopt;
    ContentBorderLayerShape stroked { Stroked { { outer, r0 }, width } };
    Rect edge = content.insetBy(-(layer.rectOutset + width / 2), -(layer.rectOutset + width / 2));
    // A flush stroke on a square corner would leave the content's own rounded corner showing
    // through; a ring follows that corner exactly instead.
    if (!hasArea(edge) || !layer.isFlushWithContentEdge || r0 != 0)
        return stroked;
    double r1 = fittedRadius(edge, radius + layer.cornerRadiusOffset + width / 2);
    if (!(r1 > 0))
        return stroked;
    Rect inner = content.insetBy(-(layer.rectOutset - width / 2), -(layer.rectOutset - width / 2));
    if (!hasArea(inner))
        return ContentBorderLayerShape { Ring { { edge, r1 }, std::nullopt } };
    double r2 = fittedRadius(inner, radius + layer.cornerRadiusOffset - width / 2);
    return ContentBorderLayerShape { Ring { { edge, r1 }, RoundedRect { inner, r2 } } };
}

}
