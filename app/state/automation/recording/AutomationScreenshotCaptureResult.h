#pragma once

#include "app/state/automation/project/AutomationProjectInfo.h"
#include "platform/geometry/Rect.h"

#include <optional>
#include <string>

namespace kestrovane {

// A screenshot automation took and opened as a project.
struct AutomationScreenshotCaptureResult {
    // The project's canonical identifier, which is also its editor session's.
    std::string projectID;
    // None while the project's editor has not appeared.
    std::optional<AutomationProjectInfo> project;
    // The window's area inside the image, for a cropped window capture.
    std::optional<Rect> capturedWindowArea;
};

}
