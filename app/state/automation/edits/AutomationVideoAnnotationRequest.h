#pragma once

#include "app/state/automation/edits/AutomationAnnotationRequest.h"
#include "app/state/automation/project/AutomationProjectInfo.h"
#include "platform/uuid/Uuid.h"

#include <optional>
#include <string>

namespace kestrovane {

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
