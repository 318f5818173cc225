#pragma once

#include "app/model/annotations/VideoAnnotationTiming.h"
#include "app/model/coding/RGBAColor.h"
#include "platform/geometry/Point.h"
#include "platform/uuid/Uuid.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kestrovane {

// The payloads of the annotation kinds; see Annotation::Kind.
namespace AnnotationKinds {

struct Text {
    static constexpr std::string_view caseName = "text";
    std::string content;
    Point position;
    double fontSize = 0;

    // Texts compare by canonical equivalence, as everywhere in the model.
    bool operator==(const Text&) const;
};

// A circular badge showing `value`; nothing renumbers badges.
struct Number {
    static constexpr std::string_view caseName = "number";
    std::int64_t value = 0;
    Point position;
    double size = 0;

    bool operator==(const Number&) const = default;
};

// Kinds drawn from two opposite corners, which need not be top-left and bottom-right.
enum class CornerShape { arrow, rectangle, roundedRectangle, ellipse, line, highlight, mosaic };
inline constexpr std::string_view cornerCaseNames[] = { "arrow", "rectangle", "roundedRectangle", "ellipse", "line", "highlight", "mosaic" };

template<CornerShape shape>
struct Corners {
    static constexpr std::string_view caseName = cornerCaseNames[static_cast<int>(shape)];
    Point start;
    Point end;

    bool operator==(const Corners&) const = default;
};

using Arrow = Corners<CornerShape::arrow>;
using Rectangle = Corners<CornerShape::rectangle>;
using RoundedRectangle = Corners<CornerShape::roundedRectangle>;
using Ellipse = Corners<CornerShape::ellipse>;
using Line = Corners<CornerShape::line>;
using Highlight = Corners<CornerShape::highlight>;
// On video; screenshots keep their mosaics as the editor's mosaic regions instead.
using Mosaic = Corners<CornerShape::mosaic>;

// A magnifying lens over the rectangle of the two corners.
struct Loupe {
    static constexpr std::string_view caseName = "loupe";
    Point start;
    Point end;
    double magnification = 0;

    bool operator==(const Loupe&) const = default;
};

struct Freehand {
    static constexpr std::string_view caseName = "freehand";
    std::vector<Point> points;

    bool operator==(const Freehand&) const = default;
};

}

// One mark drawn on a screenshot or a video. Points are fractions of the content, (0, 0) top-left and y
// downwards; sizes and line widths are fractions of the content height. Nothing is clamped here: the
// renderers and editors decide what to make of odd values. A list of annotations is in drawing order.
struct Annotation {
    using Text = AnnotationKinds::Text;
    using Number = AnnotationKinds::Number;
    using CornerShape = AnnotationKinds::CornerShape;
    template<CornerShape shape>
    using Corners = AnnotationKinds::Corners<shape>;
    using Arrow = AnnotationKinds::Arrow;
    using Rectangle = AnnotationKinds::Rectangle;
    using RoundedRectangle = AnnotationKinds::RoundedRectangle;
    using Ellipse = AnnotationKinds::Ellipse;
    using Line = AnnotationKinds::Line;
    using Highlight = AnnotationKinds::Highlight;
    using Mosaic = AnnotationKinds::Mosaic;
    using Loupe = AnnotationKinds::Loupe;
    using Freehand = AnnotationKinds::Freehand;

    // In declaration order; the JSON form is an object whose one key is the case name.
    using Kind = std::variant<Text, Number, Arrow, Rectangle, RoundedRectangle, Ellipse, Line, Highlight, Loupe, Freehand, Mosaic>;

    Uuid id;
    Kind kind;
    RGBAColor color;
    double lineWidth = 0;
    // Text only: white text on a pill of `color`.
    bool textBackground = true;
    // Absent for screenshot annotations.
    std::optional<VideoAnnotationTiming> videoTiming;

    // "textBackground" may be missing or null (then true), "videoTiming" likewise (then none); everything
    // else is required. Members this release does not know are not kept.
    static Annotation decode(const nlohmann::json&, const CodingPath& = {});
    // Fails with invalidValue, naming the member, when a coordinate or size is not finite.
    static nlohmann::json encode(const Annotation&, const CodingPath& = {});

    // Exactly one recognised case key is required; other keys are ignored and not written back.
    static Kind decodeKind(const nlohmann::json&, const CodingPath& = {});
    static nlohmann::json encodeKind(const Kind&, const CodingPath& = {});

    // Whether every coordinate, size, line width, font size and magnification is finite, as writing the
    // annotation requires. Editors refuse a value that is not, so one bad input cannot make every later
    // save of the project fail.
    bool hasFiniteGeometry() const;

    bool operator==(const Annotation&) const = default;
};

}
