#pragma once

#include "app/state/automation/project/AutomationProjectInfo.h"
#include "app/state/automation/project/AutomationRectInfo.h"

#include <optional>
#include <string>

namespace kestrovane {

// An annotation as an agent describes it, geometry in 0-1 fractions of the frame or image. The router
// fills it from the wire request; the values come as sent, and the annotation handlers judge them.
struct AutomationAnnotationRequest {
    std::string kind;
    // The box of a box kind.
    std::optional<AutomationRectInfo> rect;
    // The ends of an arrow or line, or two opposite corners of a box.
    std::optional<AutomationPointInfo> from;
    std::optional<AutomationPointInfo> to;
    // The anchor of a text or number.
    std::optional<AutomationPointInfo> at;
    std::optional<std::string> text;
    // A hex colour text.
    std::optional<std::string> color;
    // Stroke width, font size or number size as a fraction of the image height.
    std::optional<double> width;

    bool operator==(const AutomationAnnotationRequest&) const = default;
};

}
