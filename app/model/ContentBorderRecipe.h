#pragma once

#include "app/model/RGBAColor.h"
#include "platform/json/EnumRawValues.h"

#include <string_view>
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

    static ContentBorderRecipe make(ContentBorderStyle style, double width, const RGBAColor& color, bool isEnabled);

    bool operator==(const ContentBorderRecipe&) const = default;
};

}
