#pragma once

#include "platform/geometry/Point.h"
#include "platform/geometry/Rect.h"

#include <optional>
#include <string>

namespace kestrovane {

// An annotation as an agent describes it, in 0-1 fractions of the captured image, unchecked. The
// router fills it from the wire request; the annotation handlers judge it.
struct AutomationAnnotationRequest {
    std::string kind;
    // The box of a box kind.
    std::optional<Rect> rect;
    // The ends of an arrow or line, or two opposite corners of a box.
    std::optional<Point> from;
    std::optional<Point> to;
    // The anchor of a text or number.
    std::optional<Point> at;
    std::optional<std::string> text;
    // A hex colour text.
    std::optional<std::string> color;
    // Stroke width, font size or number size as a fraction of the image height.
    std::optional<double> width;

    bool operator==(const AutomationAnnotationRequest&) const = default;
};

}
