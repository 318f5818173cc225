#include "contract/AutomationMCPToolName.h"

namespace kestrovane {

KV_RAW_VALUE_TABLE(AutomationMCPToolName,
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
    { generateCaptions, "generate_captions" })

}
