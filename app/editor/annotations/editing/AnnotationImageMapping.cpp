#include "app/editor/annotations/editing/AnnotationImageMapping.h"

#include <type_traits>

namespace kestrovane::AnnotationImageMapping {

Annotation mapped(const Annotation& annotation, const std::function<Point(const Point&)>& carry, const std::function<double(double)>& scaleSize)
{
    Annotation result = annotation;
    std::visit(
        [&](auto& kind) {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Kind, Annotation::Text>) {
                kind.position = carry(kind.position);
                kind.fontSize = scaleSize(kind.fontSize);
            } else if constexpr (std::is_same_v<Kind, Annotation::Number>) {
                kind.position = carry(kind.position);
                kind.size = scaleSize(kind.size);
            } else if constexpr (std::is_same_v<Kind, Annotation::Freehand>) {
                for (auto& point : kind.points)
                    point = carry(point);
                result.lineWidth = scaleSize(result.lineWidth);
            } else {
                kind.start = carry(kind.start);
                kind.end = carry(kind.end);
                constexpr bool drawsStroke = !std::is_same_v<Kind, Annotation::Highlight> && !std::is_same_v<Kind, Annotation::Loupe>
                    && !std::is_same_v<Kind, Annotation::Mosaic>;
                if constexpr (drawsStroke)
                    result.lineWidth = scaleSize(result.lineWidth);
            }
        },
        result.kind);
    return result;
}

std::vector<Point> placementPoints(const Annotation& annotation)
{
    return std::visit(
        [](const auto& kind) -> std::vector<Point> {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Kind, Annotation::Text> || std::is_same_v<Kind, Annotation::Number>)
                return { kind.position };
            else if constexpr (std::is_same_v<Kind, Annotation::Freehand>)
                return kind.points;
            else
                return { kind.start, kind.end };
        },
        annotation.kind);
}

}
