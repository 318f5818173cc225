#include "app/model/ContentBorderRecipe.h"

#include <algorithm>
#include <cmath>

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

}
