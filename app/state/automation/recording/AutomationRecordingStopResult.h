#pragma once

#include "app/model/project/ProjectMarker.h"
#include "app/state/automation/recording/AutomationRecordingStatus.h"

#include <optional>
#include <vector>

namespace kestrovane {

// What an automation stop hands back.
struct AutomationRecordingStopResult {
    // Taken after the stop, once the session was bound to the new project.
    AutomationRecordingStatus status;
    // Seconds; absent when not finite or negative, and when the stop adopted a completion under way.
    std::optional<double> duration;
    // The session's marker log at the end of the stop.
    std::vector<ProjectMarker> markers;
    bool operator==(const AutomationRecordingStopResult&) const = default;
};

}
