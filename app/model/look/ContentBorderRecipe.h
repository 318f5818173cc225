#pragma once

#include "app/model/coding/RGBAColor.h"
#include "platform/geometry/Rect.h"
#include "platform/json/EnumRawValues.h"

#include <optional>
#include <string_view>
#include <variant>
#include <vector>

namespace kestrovane {

enum class ContentBorderStyle { outline, inset, glass, matte };

template<>
struct EnumRawValues<ContentBorderStyle> {
    static constexpr std::string_view typeName = "ContentBorderStyle";
    static constexpr RawValueCase<ContentBorderStyle> cases[] = {
        { ContentBorderStyle::outline, "outline" },
        { ContentBorderStyle::inset, "inset" },
        { ContentBorderStyle::glass, "glass" },
        { ContentBorderStyle::matte, "matte" },
    };
};

// One drawing step of a border, placed relative to the content rectangle and its corner radius.
struct ContentBorderLayer {
    enum class Placement { underlay, overlay };
    enum class Drawing { fill, stroke };

    Placement placement = Placement::overlay;
    Drawing drawing = Drawing::stroke;
    double rectOutset = 0;
    double cornerRadiusOffset = 0;
    double lineWidth = 0;
    RGBAColor color;
    bool isFlushWithContentEdge = false;

    bool operator==(const ContentBorderLayer&) const = default;
};

// The border resolved into layers that every renderer draws the same way, plus what the canvas
// layout needs to know of it.
struct ContentBorderRecipe {
    ContentBorderStyle style = ContentBorderStyle::outline;
    double width = 0;
    double blend = 0;
    RGBAColor baseColor;
    std::vector<ContentBorderLayer> layers;
    // How far the border reaches outside the content rectangle.
    double outwardExtent = 0;
    double shadowCornerRadiusOffset = 0;

    // The width is clamped to 1…20 (1.5 when not finite) and the colour normalised; a disabled border
    // or a transparent colour has no layers and reaches nowhere.
    static ContentBorderRecipe make(ContentBorderStyle style, double width, const RGBAColor& color, bool isEnabled);

    // The layers of one placement, in drawing order.
    std::vector<ContentBorderLayer> underlayLayers() const;
    std::vector<ContentBorderLayer> overlayLayers() const;

    // Every length multiplied by the factor; a negative or non-finite factor collapses them to 0.
    ContentBorderRecipe scaled(double factor) const;

    bool operator==(const ContentBorderRecipe&) const = default;
};

struct ContentBorderRoundedRect {
    Rect rect;
    double cornerRadius = 0;

    bool operator==(const ContentBorderRoundedRect&) const = default;
};

// The concrete shape of one layer around a content rectangle, in the rectangle's own coordinates.
struct ContentBorderLayerShape {
    using RoundedRect = ContentBorderRoundedRect;
    // Filled with the non-zero winding rule.
    struct Filled {
        RoundedRect shape;
        bool operator==(const Filled&) const = default;
    };
    // A stroke centred on the outline.
    struct Stroked {
        RoundedRect shape;
        double lineWidth = 0;
        bool operator==(const Stroked&) const = default;
    };
    // Both outlines in one path filled with the even-odd rule, so only the band between them is
    // painted; without an inner rectangle the outer one is filled whole.
    struct Ring {
        RoundedRect outer;
        std::optional<RoundedRect> inner;
        bool operator==(const Ring&) const = default;
    };

    std::variant<Filled, Stroked, Ring> shape;

    // None when the layer's rectangle has no area or a stroke has no width.
    static std::optional<ContentBorderLayerShape> resolve(const ContentBorderLayer&, const Rect& contentRect, double contentCornerRadius);

    bool operator==(const ContentBorderLayerShape&) const = default;
};

}
