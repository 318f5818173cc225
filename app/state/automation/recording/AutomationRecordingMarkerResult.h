#pragma once

#include "app/model/project/ProjectMarker.h"

#include <vector>

namespace kestrovane {

// The marker just dropped and every marker of the recording so far, the new one last.
struct AutomationRecordingMarkerResult {
    ProjectMarker marker;
    std::vector<ProjectMarker> markers;
    bool operator==(const AutomationRecordingMarkerResult&) const = default;
};

}
