#pragma once

#include "app/editor/tools/DrawTool.h"
#include "app/model/annotations/Annotation.h"

#include <cstddef>
#include <iterator>
#include <optional>
#include <string_view>

namespace kestrovane {

// The annotation kinds an agent may create. Loupes and freehand strokes need a hand and an eye, and
// mosaics have their own commands.
enum class AutomationAnnotationKind { rectangle, roundedRectangle, ellipse, highlight, arrow, line, text, number };

namespace AutomationAnnotationKinds {

// The geometry fields a kind needs: a box, two ends in order, or an anchor point.
enum class GeometryGroup { box, segment, anchor };

struct Description {
    AutomationAnnotationKind kind;
    std::string_view rawValue;
    // The tool whose colour and size a new annotation of the kind takes by default.
    DrawTool drawingTool;
    GeometryGroup geometryGroup;
    // The model kind between two points; none for an anchored kind, whose model kind carries its size.
    Annotation::Kind (*betweenPoints)(const Point& start, const Point& end);
};

template<Annotation::CornerShape shape>
Annotation::Kind corners(const Point& start, const Point& end)
{
    return Annotation::Corners<shape> { start, end };
}

// The one table of the kinds, in the order messages list them.
inline constexpr Description all[] = {
    { AutomationAnnotationKind::rectangle, "rectangle", DrawTool::rectangle, GeometryGroup::box, &corners<Annotation::CornerShape::rectangle> },
    { AutomationAnnotationKind::roundedRectangle, "roundedRectangle", DrawTool::roundedRectangle, GeometryGroup::box,
        &corners<Annotation::CornerShape::roundedRectangle> },
    { AutomationAnnotationKind::ellipse, "ellipse", DrawTool::ellipse, GeometryGroup::box, &corners<Annotation::CornerShape::ellipse> },
    { AutomationAnnotationKind::highlight, "highlight", DrawTool::highlight, GeometryGroup::box, &corners<Annotation::CornerShape::highlight> },
    { AutomationAnnotationKind::arrow, "arrow", DrawTool::arrow, GeometryGroup::segment, &corners<Annotation::CornerShape::arrow> },
    { AutomationAnnotationKind::line, "line", DrawTool::line, GeometryGroup::segment, &corners<Annotation::CornerShape::line> },
    { AutomationAnnotationKind::text, "text", DrawTool::text, GeometryGroup::anchor, nullptr },
    { AutomationAnnotationKind::number, "number", DrawTool::number, GeometryGroup::anchor, nullptr },
};

constexpr bool followsDeclarationOrder()
{
    for (std::size_t index = 0; index < std::size(all); ++index) {
        if (static_cast<std::size_t>(all[index].kind) != index)
            return false;
    }
    return true;
}
static_assert(followsDeclarationOrder(), "a kind's description is found at the kind's index");

constexpr const Description& description(AutomationAnnotationKind kind)
{
    return all[static_cast<int>(kind)];
}

constexpr std::string_view rawValue(AutomationAnnotationKind kind) { return description(kind).rawValue; }

// The kind whose raw value equals the text exactly.
constexpr std::optional<AutomationAnnotationKind> fromRawValue(std::string_view text)
{
    for (const auto& entry : all) {
        if (entry.rawValue == text)
            return entry.kind;
    }
    return std::nullopt;
}

// A text's font size and a number's badge size live in the model kind, not in the line width.
constexpr bool sizeLivesInKind(AutomationAnnotationKind kind) { return description(kind).geometryGroup == GeometryGroup::anchor; }

}

}
