#pragma once

#include "platform/json/EnumRawValues.h"

#include <string_view>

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

template<>
struct EnumRawValues<AutomationMCPToolName> {
    static constexpr std::string_view typeName = "AutomationMCPToolName";
    using enum AutomationMCPToolName;
    static constexpr RawValueCase<AutomationMCPToolName> cases[] = {
        { status, "status" },
        { listCaptureTargets, "list_capture_targets" },
        { capture, "capture" },
        { controlRecording, "control_recording" },
        { openProject, "open_project" },
        { inspectProject, "inspect_project" },
        { saveProject, "save_project" },
        { editTimeline, "edit_timeline" },
        { listStyles, "list_styles" },
        { editStyle, "edit_style" },
        { editScreenshot, "edit_screenshot" },
        { configureExport, "configure_export" },
        { export_, "export" },
        { closeProject, "close_project" },
        { history, "history" },
        { editVideoAnnotations, "edit_video_annotations" },
        { editCaptions, "edit_captions" },
        { generateCaptions, "generate_captions" },
    };
};

}
