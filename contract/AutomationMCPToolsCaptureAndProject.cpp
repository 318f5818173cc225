#include "contract/AutomationJSONSchema.h"
#include "contract/AutomationMCPToolSchemas.h"
#include "contract/AutomationMCPTools.h"
#include "contract/AutomationSchemaFragments.h"

namespace kestrovane::AutomationMCPTools {

namespace {

using namespace AutomationSchemaFragments;
namespace Schemas = AutomationMCPToolSchemas;
namespace JSONSchema = AutomationJSONSchema;
using Object = AutomationJSONValue::Object;
using Array = AutomationJSONValue::Array;
using Tool = AutomationMCPToolName;
using enum AutomationWireCommand;

AutomationMCPToolDefinition statusDefinition()
{
    auto input = Schemas::inputObject({
        .properties = {
            { "includeServerIdentity",
                JSONSchema::boolean({
                    .description = "Also return Kestrovane's version, process id, and bundle identifier. Do not combine with operationId.",
                    .defaultValue = false,
                }) },
            { "operationId", Schemas::operationLookupID() },
        },
        .description = "Send no fields for live state, includeServerIdentity for identity, or operationId alone to look up one earlier mutation.",
    });
    auto validation = JSONSchema::oneOf({
        Schemas::inputObject({
            .properties = { { "includeServerIdentity",
                JSONSchema::boolean({ .description = "Also query Kestrovane version, process, and bundle identity.", .defaultValue = false }) } },
        }),
        Schemas::inputObject({
            .properties = { { "operationId", Schemas::operationID() } },
            .required = { "operationId" },
            .description = "Read cancellation recovery state for one caller-owned mutation id.",
        }),
    });
    auto recordingTarget = openObject(
        {
            { "kind", stringEnum({ "display", "window", "area", "windowArea", "device" }) },
            { "windowId", JSONSchema::integer({ .minimum = 0 }) },
            { "app", typed("string") },
            { "title", typed("string") },
            { "displayId", JSONSchema::integer({ .minimum = 0 }) },
            { "windowArea", Schemas::windowRect("windowArea recordings: the window-relative rect being streamed.") },
            { "area", Schemas::freeObject() },
        },
        "Live recording only: what is being recorded, the way capture was asked for it (source only names the engine). "
        "Absent while idle.");
    auto permissions = openObject(
        {
            { "screenRecording", stringEnum({ "granted", "denied", "unknown" }) },
            { "accessibility", typed("boolean") },
            { "microphone", stringEnum({ "granted", "denied", "notDetermined", "restricted", "unknown" }) },
        },
        "Read-only preflight of the permissions capture needs; no prompt is shown. denied means the first capture will "
        "fail until the user grants it in Settings.");
    auto output = Schemas::output({
        .properties = {
            { "pong", typed("boolean") },
            { "recording", typed("boolean") },
            { "paused", typed("boolean") },
            { "editorOpen", typed("boolean") },
            { "source", stringEnum({ "screen", "device" }) },
            { "keystrokes", typed("boolean") },
            { "projectId", Schemas::projectID() },
            { "jobId", Schemas::jobID() },
            { "path", Schemas::filePath() },
            { "projectPending", typed("boolean") },
            { "rescuePending", typed("boolean") },
            { "recordingStartedAt",
                typed("string",
                    "Live recording only: the wall-clock instant it began, ISO 8601 UTC with fractional seconds. Use it "
                    "to line Kestrovane's recording up with your own timestamped log.") },
            { "recordingElapsed",
                JSONSchema::number({
                    .description = "Live recording only: seconds of RECORDED content so far, pauses excluded. This is "
                                   "the timebase record.mark and the stopped project's source times use.",
                    .minimum = 0,
                }) },
            { "recordingMarkers",
                JSONSchema::array(Schemas::freeObject(),
                    "Live recording only: the markers dropped so far (at, label, wallClock), readable without dropping "
                    "another one.") },
            { "recordingTarget", recordingTarget },
            { "openProjectIds",
                JSONSchema::array(Schemas::projectID(),
                    "The projectId of every open editor (two copies of one project open side by side have different "
                    "ids). projectId is only the SELECTED one; a capture never closes earlier projects, so close each "
                    "of these with close_project when you are done.") },
            { "pid", JSONSchema::integer({ .minimum = 1 }) },
            { "version", Object { { "type", "string" }, { "minLength", 1 } } },
            { "bundleIdentifier", Object { { "type", "string" }, { "minLength", 1 } } },
            { "permissions", permissions },
            { "state", stringEnum({ "in_flight", "done", "unknown" }) },
            { "reason", stringEnum({ "unseen", "result_unavailable" }) },
            { "command", Object { { "type", "string" }, { "minLength", 1 } } },
            { "result", Schemas::freeObject() },
        },
        .successAnyOf = {
            Schemas::successShape({ .required = { "recording", "paused", "editorOpen" } }),
            Schemas::successShape({ .required = { "operationId", "state" } }),
        },
    });
    return AutomationMCPToolDefinition::make(Tool::status, "Kestrovane Status",
        "Read Kestrovane's live state: whether a recording is running or paused, whether an editor is open, the "
        "current projectId when one exists, the app version, and permission preflight (screenRecording / "
        "accessibility / microphone, read without prompting); while a recording is live it also reports "
        "recordingTarget (what is being recorded), recordingStartedAt, recordingElapsed, and recordingMarkers; "
        "openProjectIds lists every open editor. During a recording projectId still names the previously selected "
        "editor project, not the recording, whose project only exists after control_recording stop. "
        "includeServerIdentity adds process id and bundle identifier. Call this first in every session. To recover "
        "after a cancelled, timed-out, or disconnected mutation, send only operationId (the helper-generated id that "
        "call returned): state done returns the original result, in_flight means it is still running, and unknown "
        "means Kestrovane cannot prove whether it ran, so do not retry automatically.",
        input, validation, output, { true, false, true, false }, { ping, status, operationStatus });
}

AutomationMCPToolDefinition listCaptureTargetsDefinition()
{
    auto input = Schemas::inputObject({
        .properties = {
            { "onScreenOnly", Schemas::targetOnScreenOnlyFilter() },
            { "app", Schemas::targetAppFilter() },
            { "minSize", Schemas::targetMinimumSizeFilter() },
        },
        .description = "Every field is an optional window filter; send none of them for the default listing. Displays "
                       "are never filtered.",
    });
    auto output = Schemas::output({
        .properties = {
            { "displays", JSONSchema::array(Schemas::freeObject()) },
            { "windows", JSONSchema::array(Schemas::freeObject()) },
            { "windowsOmittedBy",
                openObject(
                    {
                        { "minSize", JSONSchema::integer({ .minimum = 0 }) },
                        { "onScreenOnly", JSONSchema::integer({ .minimum = 0 }) },
                        { "app", JSONSchema::integer({ .minimum = 0 }) },
                    },
                    "windowsOmitted split by the filter that removed each window (each window counted once, in this "
                    "order), so you know which knob to loosen.") },
            { "windowsOmitted",
                JSONSchema::integer({
                    .description = "How many windows onScreenOnly / app / minSize removed from windows. Above zero "
                                   "means you are reading a narrowed list.",
                    .minimum = 0,
                }) },
        },
        .successRequired = { "displays", "windows", "windowsOmitted" },
    });
    return AutomationMCPToolDefinition::make(Tool::listCaptureTargets, "List Capture Targets",
        "List the displays and windows Kestrovane can capture, with the numeric ids to use in capture's target. Every "
        "window gets onScreen (false = on another workspace, hidden, or minimized); a window id works for capture even "
        "when onScreen is false, so never ask the user to bring a window forward just to capture it. Window ids "
        "change when an app relaunches, so call this immediately before capture. A busy desktop enumerates around "
        "150 raw windows, so the default minSize of 80 points hides menu-bar and cursor helper windows; narrow "
        "further with app (a case-insensitive substring of the app name or bundle id, so it also matches an app's "
        "helper panels such as 'Autofill (Example Browser)'; prefer the largest onScreen match for the main window), "
        "and pass minSize 0 to see everything. windowsOmitted says how many windows the filters removed and "
        "windowsOmittedBy which filter did, so loosen that one rather than concluding a window cannot be captured.",
        input, std::nullopt, output, { true, false, true, false }, { recordTargets });
}

AutomationMCPToolDefinition captureDefinition()
{
    auto input = Schemas::publishedActionInput({
        .actions = { "record", "screenshot" },
        .actionDescription = "record starts a screen recording; screenshot captures one still image and opens it as a "
                             "screenshot project.",
        .properties = {
            { "target", Schemas::captureTarget() },
            { "excludeTitleBar",
                typed("boolean",
                    "window target only: crop the standard 28-point title bar from the top. Windows with a taller "
                    "unified toolbar keep part of it; use windowArea for exact control.") },
            { "keystrokes",
                typed("boolean",
                    "record only. Per-recording shortcut capture choice. Omit to use Kestrovane Settings: enabled by "
                    "default, with a saved off choice preserved. false disables it for this recording; true cannot "
                    "override an off setting. Overlay display is controlled separately in the editor.") },
        },
    });
    auto validation = JSONSchema::oneOf({
        Schemas::mutatingActionObject("record",
            { .properties = {
                  { "target", Schemas::captureTarget() },
                  { "excludeTitleBar", typed("boolean") },
                  { "keystrokes", typed("boolean") },
              } }),
        Schemas::mutatingActionObject("screenshot",
            { .properties = {
                  { "target", Schemas::captureTarget() },
                  { "excludeTitleBar", typed("boolean") },
              } }),
    });
    auto capturedWindow = openObject(
        {
            { "id", JSONSchema::integer({ .minimum = 0 }) },
            { "app", typed("string") },
            { "title", typed("string") },
            { "windowArea",
                Schemas::windowRect("windowArea and excludeTitleBar captures only: the window-relative rectangle "
                                    "(points, origin at the window's top-left corner) that was actually captured, "
                                    "after clamping to the window and its display. Compare it with what you asked "
                                    "for.") },
        },
        "window and windowArea targets: the window that was actually captured, plus windowArea for a cropped capture.");
    auto output = Schemas::output({
        .properties = {
            { "recording", typed("boolean") },
            { "captured", typed("boolean") },
            { "keystrokes", typed("boolean") },
            { "startedAt",
                typed("string",
                    "record only: the wall-clock instant the recording began, ISO 8601 UTC with fractional seconds. "
                    "Anything you do before your first frame of real content is dead air at the head of the take; "
                    "keep this to measure it, or send control_recording action mark when the demo really starts.") },
            { "projectId", Schemas::projectID() },
            { "projectPending", typed("boolean") },
            { "project", Schemas::freeObject() },
            { "capturedWindow", capturedWindow },
            { "coveringWindows",
                JSONSchema::array(Schemas::freeObject(),
                    "area targets: on-screen windows that overlapped the rectangle, front-most first (id, app, title, "
                    "rect). Empty when nothing but the desktop was there.") },
        },
        .successRequired = { "operationId" },
        .successAnyOf = {
            Schemas::successShape({ .required = { "keystrokes", "startedAt" }, .trueFields = { "recording" } }),
            Schemas::successShape({
                .required = { "projectId" },
                .trueFields = { "captured" },
                .anyOf = {
                    Schemas::successShape({ .required = { "project" } }),
                    Schemas::successShape({ .trueFields = { "projectPending" } }),
                },
            }),
        },
    });
    return AutomationMCPToolDefinition::make(Tool::capture, "Capture Screen",
        "Start a screen recording (action record) or take a screenshot (action screenshot) of one target: the main "
        "display (omit target), a display or window id from list_capture_targets (works for windows on other "
        "workspaces), an area in global top-left screen points (captures whatever is on screen there, so check "
        "coveringWindows in the result), or windowArea: a rectangle inside one window regardless of what covers it "
        "(use it to exclude a title bar or crop to part of an app). excludeTitleBar drops the standard 28-point title "
        "bar from a window capture (a browser sidebar or a taller unified toolbar is not a title bar; use windowArea "
        "for exact control). The result names the window actually captured (capturedWindow, with windowArea = the "
        "exact window-relative rectangle a cropped capture covered) or the windows that were in front of an area "
        "(coveringWindows). record returns immediately with startedAt, the wall-clock instant the recording began, "
        "and only one recording can run at a time; pause, resume, stop, or drop a marker with control_recording. "
        "screenshot returns the new screenshot project's projectId; if projectPending is true, poll status until that "
        "same projectId is ready. Use inspect_project preview to see what was captured.",
        input, validation, output, { false, false, false, false }, { recordStart, shot });
}

AutomationMCPToolDefinition controlRecordingDefinition()
{
    auto input = Schemas::publishedActionInput({
        .actions = { "pause", "resume", "stop", "mark" },
        .actionDescription = "pause, resume, or stop the recording that is currently running, or mark the current "
                             "point of it. mark is allowed while recording and while paused.",
        .properties = { { "label", Schemas::markerLabel() } },
    });
    auto validation = JSONSchema::oneOf({
        Schemas::mutatingActionObject("pause", {}),
        Schemas::mutatingActionObject("resume", {}),
        Schemas::mutatingActionObject("stop", {}),
        Schemas::mutatingActionObject("mark",
            {
                .properties = { { "label", Schemas::markerLabel() } },
                .description = "Record one marker at the current point of the live recording.",
            }),
    });
    auto output = Schemas::output({
        .properties = {
            { "recording", typed("boolean") },
            { "paused", typed("boolean") },
            { "stopping", typed("boolean") },
            { "source", stringEnum({ "screen", "device" }) },
            { "keystrokes", typed("boolean") },
            { "editorOpen", typed("boolean") },
            { "projectId", Schemas::projectID() },
            { "projectPending", typed("boolean") },
            { "rescuePending", typed("boolean") },
            { "recordingStartedAt",
                typed("string",
                    "Still recording: the wall-clock instant the recording began, ISO 8601 UTC with fractional seconds.") },
            { "recordingElapsed",
                JSONSchema::number({ .description = "Still recording: seconds of RECORDED content so far, pauses excluded.", .minimum = 0 }) },
            { "marker", Schemas::marker() },
            { "markers",
                JSONSchema::array(Schemas::marker(),
                    "Every marker of this recording in the order they were dropped. Returned by mark and by stop; the "
                    "stopped project keeps the same list.") },
            { "duration",
                JSONSchema::number({
                    .description = "stop only: seconds of RECORDED content in the finalized file, pauses excluded. "
                                   "Marker at values and the project's source times live in this same range.",
                    .minimum = 0,
                }) },
        },
        .successRequired = { "operationId", "recording", "editorOpen" },
        .successAnyOf = {
            Schemas::successShape({ .required = { "paused" } }),
            Schemas::successShape({
                .trueFields = { "stopping" },
                .anyOf = {
                    Schemas::successShape({ .required = { "projectId" } }),
                    Schemas::successShape({ .trueFields = { "projectPending" } }),
                },
            }),
        },
    });
    return AutomationMCPToolDefinition::make(Tool::controlRecording, "Control Recording",
        "Pause, resume, mark, or stop the live recording. action mark drops a marker at the current point of the "
        "recording and returns its at, in seconds of RECORDED content with pauses excluded — the source time of the "
        "project stop will produce. Mark the instant the real content begins instead of guessing afterwards how long "
        "your own setup took, then trim from marker.at. stop finalizes the file and opens it in the editor, and "
        "reports duration (recorded seconds) plus every marker: retain the returned projectId, and if projectPending "
        "is true poll status until that same projectId appears before editing.",
        input, validation, output, { false, false, false, false }, { recordPause, recordResume, recordStop, recordMark });
}

AutomationMCPToolDefinition openProjectDefinition()
{
    auto input = Schemas::inputObject({ .properties = { { "path", Schemas::filePath() } }, .required = { "path" } });
    auto output = Schemas::output({
        .properties = {
            { "opened", typed("boolean") },
            { "recording", typed("boolean") },
            { "paused", typed("boolean") },
            { "editorOpen", typed("boolean") },
            { "projectId", Schemas::projectID() },
            { "path", Schemas::filePath() },
            { "projectPending", typed("boolean") },
        },
        .successRequired = { "operationId", "recording", "paused", "editorOpen", "projectId", "path" },
        .successAnyOf = { Schemas::successShape({ .trueFields = { "opened" } }) },
    });
    return AutomationMCPToolDefinition::make(Tool::openProject, "Open Project or Media",
        "Open a .kestrovane project or a local video or image file in the editor and return its projectId and path, "
        "the file the editor actually holds. Use an absolute path. Reopening an already open file returns its editor; "
        "a copy of an open project (Save As, file-manager duplicate) opens beside it with a different projectId. A "
        "projectId names an editor, not a file: a closed editor's id is never reused while Kestrovane runs, but after "
        "a relaunch it can name a different copy, so keep the id this call returned and check its path.",
        input, std::nullopt, output, { false, false, false, false }, { projectOpen });
}

AutomationMCPToolDefinition inspectProjectDefinition()
{
    auto maxWidth = [] { return JSONSchema::integer({ .minimum = 64, .maximum = 1024 }); };
    auto input = Schemas::publishedActionInput({
        .actions = { "info", "text", "captions", "preview" },
        .actionDescription = "info returns the project snapshot; text returns screenshot OCR; captions returns full "
                             "logical captions with audio/source/timeline occurrences (offset, limit); preview returns "
                             "a JPEG frame (at, maxWidth).",
        .properties = {
            { "projectId",
                uuidString("Project id returned by Kestrovane; it names one open editor. Optional for info (defaults "
                           "to the project open in the editor; retain the projectId and check the path it returns). "
                           "Required for text, captions and preview.") },
            { "at",
                JSONSchema::number({ .description = "preview, video only: timeline seconds of the frame to render (default 0).", .minimum = 0 }) },
            { "offset", Schemas::captionOffset() },
            { "limit", Schemas::captionLimit() },
            { "maxWidth",
                described(maxWidth(), "preview only: cap on the longest edge in pixels, 64 to 1024 (default 512).") },
        },
    });
    auto validation = JSONSchema::oneOf({
        Schemas::actionObject("info", { .properties = { { "projectId", Schemas::projectID() } } }),
        Schemas::projectActionObject("text", {}),
        Schemas::projectActionObject("captions",
            { .properties = { { "offset", Schemas::captionOffset() }, { "limit", Schemas::captionLimit() } } }),
        Schemas::projectActionObject("preview",
            { .properties = { { "at", JSONSchema::number({ .minimum = 0 }) }, { "maxWidth", maxWidth() } } }),
    });
    auto output = Schemas::output({
        .properties = {
            { "projectId", Schemas::projectID() },
            { "project", Schemas::freeObject() },
            { "text", typed("string") },
            { "lines", JSONSchema::array(Schemas::freeObject()) },
            { "recognitionId", Schemas::nullableRecognitionID() },
            { "pendingRecognition", typed("boolean") },
            { "pendingRecognitionId", Schemas::nullablePendingRecognitionID() },
            { "offset", JSONSchema::integer({ .minimum = 0 }) },
            { "limit", JSONSchema::integer({ .minimum = 1, .maximum = 500 }) },
            { "total", JSONSchema::integer({ .minimum = 0 }) },
            { "nextOffset", Schemas::nullableCaptionOffset() },
            { "captions", JSONSchema::array(Schemas::captionReadback()) },
            { "previewPath", Schemas::filePath() },
            { "width", JSONSchema::integer({ .minimum = 1 }) },
            { "height", JSONSchema::integer({ .minimum = 1 }) },
            { "at", JSONSchema::number({ .minimum = 0 }) },
            { "mimeType", Object { { "type", "string" }, { "minLength", 1 } } },
            { "imageBase64",
                typed("string",
                    "JPEG bytes of the preview; the MCP child converts this into an image content block and removes it "
                    "from the structured result.") },
            { "export", Schemas::exportOutputInfo() },
        },
        .successRequired = { "projectId" },
        .successAnyOf = {
            Schemas::successShape({ .required = { "project" } }),
            Schemas::successShape({ .required = { "text", "lines" } }),
            Schemas::successShape({ .required = { "recognitionId", "pendingRecognition", "pendingRecognitionId", "offset",
                                        "limit", "total", "nextOffset", "captions" } }),
            Schemas::successShape({ .required = { "previewPath", "width", "height" } }),
        },
    });
    return AutomationMCPToolDefinition::make(Tool::inspectProject, "Inspect Project",
        "Read a project. action info returns the project snapshot (path, the project file this editor saves to, "
        "absent while unsaved; clips with ids and source bounds, zoom spans, annotations, videoAnnotations with "
        "per-clip occurrences, a captions summary (including nullable modelInstalled until local availability has "
        "loaded), mosaics, cursor (video projects only; absent for screenshots), crop, aspect, export settings, "
        "timeline bounds, and markers when the recording was marked): call it before editing and prefer the fresh "
        "snapshot every edit returns. Its export block carries widthPx and heightPx, the exact pixel size the current "
        "settings would produce, so read it to state or check the deliverable's size before exporting instead of "
        "after. A marker's at is SOURCE seconds of recorded content, the timebase edit_timeline trim takes, so you "
        "can trim straight from it; to place it on the timeline instead, map it through the clip that contains it "
        "using that clip's sourceStart and timelineStart, since trims move content without moving markers. action "
        "captions pages the adopted logical caption document in stable document order, with full text, audio bounds "
        "and per-clip source/timeline occurrences; trimmed captions remain present with no occurrences. Pending "
        "recognition is reported separately. Retain recognitionId and stable caption ids when reading multiple pages "
        "while the editor may change. action text runs OCR on a screenshot project and returns the recognized text "
        "with line rectangles in normalized image coordinates. action preview renders what the export would look "
        "like (style, crop, aspect applied) as a small JPEG returned as an image plus previewPath, with the same "
        "export block beside it because the preview itself is capped at maxWidth; for video pass at (timeline "
        "seconds) to pick the frame. Use preview to check what a capture contains before editing or delivering.",
        input, validation, output, { true, false, true, false }, { projectInfo, projectText, projectCaptions, projectPreview });
}

AutomationMCPToolDefinition saveProjectDefinition()
{
    auto input = Schemas::inputObject({
        .properties = {
            { "projectId", Schemas::projectID() },
            { "path",
                boundedString(1, 1024,
                    "Absolute .kestrovane destination for save-as. Omit to overwrite the project's established save "
                    "location.") },
        },
        .required = { "projectId" },
    });
    auto validation = Schemas::inputObject({
        .properties = { { "projectId", Schemas::projectID() }, { "path", Schemas::filePath() } },
        .required = { "projectId" },
    });
    auto output = Schemas::output({
        .properties = {
            { "projectId", Schemas::projectID() },
            { "savedPath", Schemas::filePath() },
            { "destinationPath", Schemas::filePath() },
            { "recoveryPath", Schemas::filePath() },
        },
        .successRequired = { "operationId", "projectId", "savedPath" },
    });
    return AutomationMCPToolDefinition::make(Tool::saveProject, "Save Project",
        "Save the editable project. With path, save as a new .kestrovane package at that absolute path; without path, "
        "overwrite the project's established save location (fails when it has none). export does not save the "
        "project.",
        input, validation, output, { false, true, false, false }, { projectSave });
}

AutomationMCPToolDefinition closeProjectDefinition()
{
    auto input = Schemas::inputObject({
        .properties = {
            { "projectId", Schemas::projectID() },
            { "discardCapture",
                JSONSchema::boolean({
                    .description = "Move this session's own capture for the project to the Trash (reversible). Works "
                                   "while the project is open and after its editor was replaced or closed, as long as "
                                   "this automation session created the capture in this running app; a Kestrovane "
                                   "relaunch forgets that ownership and the discard is then refused with a reason. "
                                   "Default false.",
                    .defaultValue = false,
                }) },
        },
        .required = { "projectId" },
    });
    auto validation = Schemas::inputObject({
        .properties = { { "projectId", Schemas::projectID() }, { "discardCapture", typed("boolean") } },
        .required = { "projectId" },
    });
    auto output = Schemas::output({
        .properties = {
            { "projectId", Schemas::projectID() },
            { "closed", typed("boolean") },
            { "alreadyClosed",
                typed("boolean",
                    "true when the project had no editor left to close (it was replaced by a later capture or closed by "
                    "hand): closed is then false but the call still succeeded, and discardCapture is still honoured.") },
            { "discarded", typed("boolean") },
            { "trashedPath", Schemas::filePath() },
            { "reason", typed("string", "Why the capture was not discarded when discardCapture was requested.") },
        },
        .successRequired = { "operationId", "projectId", "closed", "discarded" },
    });
    return AutomationMCPToolDefinition::make(Tool::closeProject, "Close Project",
        "Close a project's editor window. With discardCapture true, also move the capture that this automation "
        "session created for it (a screenshot in History or an unsaved recording) to the Trash, so verification "
        "captures do not pile up; files the user created or saved, and captures made by hand, are never touched and "
        "discarded stays false with a reason. This still works after that project's editor is gone (replaced by a "
        "later capture, or closed by the user), and then answers closed false with the discard still performed. "
        "Unsaved edits are dropped without a dialog.",
        input, validation, output, { false, true, false, false }, { projectClose });
}

}

const ToolList& captureAndProjectTools()
{
    static const ToolList tools { statusDefinition(), listCaptureTargetsDefinition(), captureDefinition(),
        controlRecordingDefinition(), openProjectDefinition(), inspectProjectDefinition(), saveProjectDefinition(),
        closeProjectDefinition() };
    return tools;
}

}
