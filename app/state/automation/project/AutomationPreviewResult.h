#pragma once

#include "app/state/automation/project/AutomationProjectInfo.h"
#include "platform/uuid/Uuid.h"

#include <string>

namespace kestrovane {

// One rendered preview frame of a project as project.preview returns it: the JPEG on disk and inline,
// its pixel size, the timeline time it shows and the export settings it was drawn with.
struct AutomationPreviewResult {
    // The editor's session, by which agents name the project.
    Uuid projectID;
    std::string previewPath;
    int width = 0;
    int height = 0;
    // Timeline seconds of the frame; 0 for a screenshot.
    double at = 0;
    std::string mimeType;
    std::string imageBase64;
    AutomationProjectInfo::ExportInfo exportInfo;

    bool operator==(const AutomationPreviewResult&) const = default;
};

}
