#pragma once

#include "app/state/AutomationProjectInfo.h"
#include "app/state/AutomationRectInfo.h"
#include "platform/uuid/Uuid.h"

#include <optional>
#include <string>

namespace kestrovane {

// An annotation as an agent describes it, geometry in 0-1 fractions of the frame or image. The
// values come as sent; the handler judges their ranges.
struct AutomationAnnotationRequest {
    std::string kind;
    std::optional<AutomationRectInfo> rect;
    std::optional<AutomationPointInfo> from;
    std::optional<AutomationPointInfo> to;
    std::optional<AutomationPointInfo> at;
    std::optional<std::string> text;
    std::optional<std::string> color;
    std::optional<double> width;
    bool operator==(const AutomationAnnotationRequest&) const = default;
};

// An annotation shown on the video between two source times, in seconds.
struct AutomationVideoAnnotationRequest {
    AutomationAnnotationRequest annotation;
    double start = 0;
    double end = 0;
    std::optional<std::string> entrance;
    bool operator==(const AutomationVideoAnnotationRequest&) const = default;
};

// The annotation added or removed, and the project after the change.
struct AutomationVideoAnnotationResult {
    Uuid annotationID;
    AutomationProjectInfo project;
};

}
