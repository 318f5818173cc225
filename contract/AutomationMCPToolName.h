#pragma once

#include "contract/RawValueEnum.h"

namespace kestrovane {

// The MCP tools an agent sees; the raw value is the tool name.
enum class AutomationMCPToolName {
    status,
    listCaptureTargets,
    capture,
    controlRecording,
    openProject,
    inspectProject,
    saveProject,
    editTimeline,
    listStyles,
    editStyle,
    editScreenshot,
    configureExport,
    export_,
    closeProject,
    history,
    editVideoAnnotations,
    editCaptions,
    generateCaptions,
};

KV_DECLARE_RAW_VALUES(AutomationMCPToolName);

}
