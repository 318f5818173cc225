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
using Tool = AutomationMCPToolName;
using enum AutomationWireCommand;

AutomationJSONValue range(double minimum, double maximum)
{
    return JSONSchema::number({ .minimum = minimum, .maximum = maximum });
}

AutomationJSONValue nonNegative()
{
    return JSONSchema::number({ .minimum = 0 });
}

AutomationJSONValue nonNegativeIndex()
{
    return JSONSchema::integer({ .minimum = 0 });
}

// Every action of these tools names its project.
AutomationJSONValue projectAction(
    std::string action, Object properties, Schemas::Names required = {}, Schemas::Names anyRequired = {})
{
    return Schemas::mutatingProjectActionObject(std::move(action),
        { .properties = std::move(properties), .required = std::move(required), .anyRequired = std::move(anyRequired) });
}

AutomationJSONValue timelineActionSchema()
{
    return JSONSchema::oneOf(
        {
            projectAction("zoom_add",
                {
                    { "at", nonNegative() },
                    { "duration", JSONSchema::number({ .exclusiveMinimum = 0 }) },
                    { "level", range(1, 4) },
                    { "focus", Schemas::point(normalizedPointDescription) },
                },
                { "at" }),
            projectAction("zoom_remove", { { "id", Schemas::zoomSpanID() } }, { "id" }),
            projectAction("zoom_level", { { "id", Schemas::zoomSpanID() }, { "level", range(1, 4) } }, { "id", "level" }),
            projectAction("trim", { { "id", Schemas::clipID() }, { "start", nonNegative() }, { "end", nonNegative() } },
                { "id" }, { "start", "end" }),
            projectAction("split", { { "at", nonNegative() } }, { "at" }),
            projectAction("speed", { { "id", Schemas::clipID() }, { "speed", range(1, 8) } }, { "id", "speed" }),
        },
        "One timeline action using source or timeline seconds as named.");
}

AutomationJSONValue stylePresetSchema()
{
    return Object {
        { "type", "object" },
        { "properties",
            Object {
                { "id", typed("string", "Exact value to pass to edit_style apply_preset.") },
                { "name", typed("string", "User-visible style name.") },
                { "aspect",
                    stringEnum(Schemas::aspectPresets(),
                        "Canvas aspect preset the style applies (edit_style aspect values); absent when the style "
                        "leaves it unchanged.") },
                { "settings",
                    openObject({},
                        "What the style sets: background {kind, value}, border, padding, shadow {enabled, opacity, "
                        "radius, offsetY}, cornerRadius.") },
            } },
        { "additionalProperties", false },
        { "required", stringArray({ "id", "name" }) },
    };
}

AutomationJSONValue styleActionSchema()
{
    return JSONSchema::oneOf(
        {
            projectAction("apply_preset", { { "preset", Schemas::styleIdentifier() } }, { "preset" }),
            projectAction("background_color", { { "color", Schemas::color() } }, { "color" }),
            projectAction("background_mesh", { { "index", nonNegativeIndex() } }, { "index" }),
            projectAction("background_gradient", { { "index", nonNegativeIndex() } }, { "index" }),
            projectAction("border", { { "preset", stringEnum({ "None", "Hairline", "Fine", "Matte", "Bold" }) } }, { "preset" }),
            projectAction("look",
                {
                    { "padding", range(0, 0.5) },
                    { "shadow", typed("boolean") },
                    { "shadowOpacity", range(0, 1) },
                    { "shadowRadius", range(0, 60) },
                    { "shadowOffsetY", range(-40, 40) },
                    { "cornerRadius", range(0, 200) },
                },
                {},
                { "padding", "shadow", "shadowOpacity", "shadowRadius", "shadowOffsetY", "cornerRadius" }),
            projectAction("cursor",
                {
                    { "visible", typed("boolean") },
                    { "style", stringEnum(Schemas::cursorStyles()) },
                    { "scale", range(0.5, 4) },
                },
                {}, { "visible", "style", "scale" }),
            projectAction("keystrokes", { { "visible", typed("boolean") }, { "scale", range(0.5, 2) } }, {},
                { "visible", "scale" }),
            projectAction("aspect",
                { { "preset", stringEnum(Schemas::aspectPresets()) }, { "fit", stringEnum(Schemas::aspectFits()) } },
                { "preset" }),
            projectAction("crop",
                {
                    { "rect", Schemas::normalizedRect() },
                    { "ratio", stringEnum(Schemas::cropRatios()) },
                    { "clear", typed("boolean") },
                },
                {}, { "rect", "ratio", "clear" }),
        },
        "One absolute appearance or framing action.");
}

// The reply of an edit that answers with the fresh project snapshot.
AutomationJSONValue projectOutputSchema()
{
    return Schemas::output({
        .properties = { { "projectId", Schemas::projectID() }, { "project", Schemas::freeObject() } },
        .successRequired = { "operationId", "projectId", "project" },
    });
}

// An annotate alternative: the kinds it admits, its geometry, and whether it takes color and width.
AutomationJSONValue annotation(AutomationJSONValue kind, Object geometry, Schemas::Names required, bool styled)
{
    geometry["kind"] = std::move(kind);
    if (styled) {
        geometry["color"] = Schemas::color();
        geometry["width"] = strokeWidth();
    }
    required.insert(required.begin(), "kind");
    return projectAction("annotate", std::move(geometry), std::move(required));
}

AutomationJSONValue annotationBoxSchema()
{
    return annotation(stringEnum({ "rectangle", "roundedRectangle", "ellipse" }), { { "rect", Schemas::normalizedRect() } },
        { "rect" }, true);
}

AutomationJSONValue annotationLineSchema()
{
    return annotation(stringEnum({ "arrow", "line" }),
        { { "from", Schemas::point(normalizedPointDescription) }, { "to", Schemas::point(normalizedPointDescription) } }, { "from", "to" }, true);
}

AutomationJSONValue annotationTextSchema()
{
    return annotation(stringConstant("text"),
        { { "at", Schemas::point(normalizedPointDescription) }, { "text", Schemas::annotationText() } }, { "at", "text" }, true);
}

AutomationJSONValue annotationNumberSchema()
{
    return annotation(stringConstant("number"), { { "at", Schemas::point(normalizedPointDescription) } }, { "at" }, true);
}

AutomationJSONValue screenshotActionSchema()
{
    return JSONSchema::oneOf(
        {
            annotationBoxSchema(),
            annotation(stringConstant("highlight"), { { "rect", Schemas::normalizedRect() } }, { "rect" }, false),
            annotationLineSchema(),
            annotationTextSchema(),
            annotationNumberSchema(),
            projectAction("remove_annotation", { { "id", Schemas::annotationID() } }, { "id" }),
            projectAction("mosaic", { { "rect", Schemas::normalizedRect() } }, { "rect" }),
            projectAction("remove_mosaic", { { "index", nonNegativeIndex() } }, { "index" }),
        },
        "One screenshot edit with nested normalized geometry.");
}

AutomationJSONValue configureExportOutputSchema()
{
    return Schemas::output({
        .properties = {
            { "projectId", Schemas::projectID() },
            { "project", Schemas::freeObject() },
            { "export", Schemas::exportOutputInfo() },
        },
        .successRequired = { "operationId", "projectId", "project" },
        .description = "The fresh project snapshot. project.export reports the settings that landed plus the pixel "
                       "size they would produce.",
    });
}

AutomationJSONValue exportJobAction(std::string action)
{
    return projectAction(std::move(action), { { "jobId", Schemas::jobID() } }, { "jobId" });
}

AutomationJSONValue exportActionSchema()
{
    return JSONSchema::oneOf(
        {
            projectAction("start",
                {
                    { "jobId", Schemas::jobID() },
                    { "path", Schemas::filePath() },
                    { "settings", Schemas::exportSettings(false) },
                },
                { "jobId", "path" }),
            Schemas::projectActionObject("status", { .properties = { { "jobId", Schemas::jobID() } }, .required = { "jobId" } }),
            exportJobAction("cancel"),
        },
        "One exact export job action.");
}

AutomationMCPToolDefinition editTimelineDefinition()
{
    auto input = Schemas::publishedActionInput({
        .actions = { "zoom_add", "zoom_remove", "zoom_level", "trim", "split", "speed" },
        .actionDescription = "zoom_add needs at (optional duration, level, focus); zoom_remove needs id; zoom_level "
                             "needs id and level; trim needs id plus start and/or end; split needs at; speed needs id "
                             "and speed.",
        .properties = {
            { "projectId", Schemas::projectID() },
            { "at",
                JSONSchema::number({
                    .description = "zoom_add: source seconds where the zoom starts. split: timeline (display) seconds of the cut.",
                    .minimum = 0,
                }) },
            { "duration",
                JSONSchema::number({
                    .description = "zoom_add only: zoom length in source seconds. Omit for Kestrovane's default span.",
                    .exclusiveMinimum = 0,
                }) },
            { "focus",
                Schemas::point("zoom_add only: fix the zoom on this point of the frame instead of following the "
                               "recorded pointer. 0-1 fractions of the video frame, 0,0 = top-left (the same space "
                               "edit_screenshot uses). Use it whenever the demo was driven without moving the real "
                               "pointer (accessibility actions, background key events) or a specific region must stay "
                               "in view: the follow camera keeps the pointer near the edge of its dead zone, not "
                               "centered, and with no pointer movement it shows the frame center.") },
            { "level",
                JSONSchema::number({ .description = "zoom_add and zoom_level: zoom factor from 1 (no zoom) to 4.", .minimum = 1, .maximum = 4 }) },
            { "id",
                uuidString("zoom_remove and zoom_level: the zoom span UUID. trim and speed: the clip UUID. Both come "
                           "from the project snapshot (inspect_project).") },
            { "start", JSONSchema::number({ .description = "trim only: new clip start in source seconds.", .minimum = 0 }) },
            { "end",
                JSONSchema::number({ .description = "trim only: new clip end in source seconds. Send start, end, or both.", .minimum = 0 }) },
            { "speed",
                JSONSchema::number({
                    .description = "speed only: playback multiplier for the clip, 1.0 (normal) to 8.0.",
                    .minimum = 1,
                    .maximum = 8,
                }) },
        },
        .required = { "projectId" },
        .description = "One timeline action using source or timeline seconds as named on each field.",
    });
    auto output = Schemas::output({
        .properties = {
            { "projectId", Schemas::projectID() },
            { "project", Schemas::freeObject() },
            { "spanId", Schemas::zoomSpanID() },
        },
        .successRequired = { "operationId", "projectId", "project" },
    });
    return AutomationMCPToolDefinition::make(Tool::editTimeline, "Edit Timeline",
        "Apply one timeline edit to a video project and return the fresh snapshot. The target is always id: the clip "
        "id from clips[].id for trim and speed, the zoom span id from zoomSpans[].id for zoom_remove and zoom_level "
        "(there is no clipId or spanId field). Timebases differ by action: zoom_add at and duration and trim start "
        "and end are source seconds within the clip; split at is timeline (display) seconds; speed is a playback "
        "multiplier. A zoom follows the recorded pointer unless zoom_add is given focus {x,y}, which fixes the zoom "
        "on that point of the frame. Read inspect_project first for clip ids, zoom span ids, and bounds; never "
        "convert between the two clocks by hand.",
        input, timelineActionSchema(), output, { false, true, false, false },
        { editZoomAdd, editZoomRemove, editZoomLevel, editTrim, editSplit, editSpeed });
}

AutomationMCPToolDefinition listStylesDefinition()
{
    auto input = Schemas::inputObject({ .properties = { { "projectId", Schemas::projectID() } } });
    auto output = Schemas::output({
        .properties = {
            { "projectId", Schemas::projectID() },
            { "builtInStylePresets", JSONSchema::array(stylePresetSchema()) },
            { "savedStylePresets", JSONSchema::array(stylePresetSchema()) },
            { "borderPresets", JSONSchema::array(typed("string")) },
            { "recommendedMeshCount", JSONSchema::integer({ .minimum = 0 }) },
            { "recommendedGradientCount", JSONSchema::integer({ .minimum = 0 }) },
        },
        .successRequired = { "builtInStylePresets", "savedStylePresets", "borderPresets" },
    });
    return AutomationMCPToolDefinition::make(Tool::listStyles, "List Styles",
        "List the built-in and saved style presets (their ids are what edit_style apply_preset takes) with what each "
        "one sets (aspect, background, border, padding, shadow, corner radius), and the border preset names. Pass "
        "projectId to also learn how many recommended mesh and gradient backgrounds exist for that media (edit_style "
        "background_mesh and background_gradient indexes).",
        input, std::nullopt, output, { true, false, true, false }, { styleOptions });
}

AutomationMCPToolDefinition editStyleDefinition()
{
    auto input = Schemas::publishedActionInput({
        .actions = { "apply_preset", "background_color", "background_mesh", "background_gradient", "border", "look",
            "cursor", "keystrokes", "aspect", "crop" },
        .actionDescription = "apply_preset needs preset; background_color needs color; background_mesh and "
                             "background_gradient need index; border needs preset; look needs at least one of "
                             "padding, shadow, shadowOpacity, shadowRadius, shadowOffsetY, cornerRadius; cursor needs "
                             "at least one of visible, style, scale; keystrokes needs visible and/or scale (0.5 to 2); "
                             "aspect needs preset and takes an optional fit; crop needs rect, ratio, or clear.",
        .properties = {
            { "projectId", Schemas::projectID() },
            { "preset",
                boundedString(1, 128,
                    "apply_preset: a preset id from list_styles. border: one of None, Hairline, Fine, Matte, Bold. "
                    "aspect: one of auto, wide16x9, square1x1, classic4x3, vertical9x16, tall3x4, portrait4x5.") },
            { "rect",
                described(Schemas::normalizedRect(),
                    "crop: the part of the source to keep, in normalized 0 to 1 coordinates with the origin at the "
                    "top-left.") },
            { "ratio",
                stringEnum(Schemas::cropRatios(),
                    "crop: fixed ratio applied to the current crop (free, 1:1, 4:3, 3:2, 16:9, 9:16, 3:4); centered "
                    "when no crop exists yet.") },
            { "fit",
                stringEnum(Schemas::aspectFits(),
                    "aspect: contain (the default) keeps the whole picture and fills the leftover canvas with the "
                    "background, so a 16:9 recording in vertical9x16 gets bands above and below. cover crops the "
                    "source to the preset's ratio first, as one undo step, so the media fills the canvas edge to edge "
                    "and what falls outside is gone; it needs a video project and a preset with a fixed ratio, so auto "
                    "refuses it.") },
            { "clear", typed("boolean", "crop: true removes the crop and shows the whole source again.") },
            { "color", boundedString(1, 64, "background_color: #RRGGBB or #RRGGBBAA.") },
            { "index",
                JSONSchema::integer({
                    .description = "background_mesh or background_gradient: 0-based index below the matching "
                                   "recommended count from list_styles.",
                    .minimum = 0,
                }) },
            { "padding",
                described(range(0, 0.5), "look: canvas padding around the media as a fraction of the canvas, 0 to 0.5.") },
            { "shadow", typed("boolean", "look: whether the media casts a shadow.") },
            { "shadowOpacity", described(range(0, 1), "look: shadow opacity, 0 to 1.") },
            { "shadowRadius", described(range(0, 60), "look: shadow blur radius, 0 to 60.") },
            { "shadowOffsetY", described(range(-40, 40), "look: vertical shadow offset, -40 to 40.") },
            { "cornerRadius", described(range(0, 200), "look: media corner radius, 0 to 200.") },
            { "visible",
                typed("boolean",
                    "cursor or keystrokes: whether that recorded overlay is drawn in preview and export. keystrokes "
                    "requires nonempty recorded shortcuts even when hiding them.") },
            { "style",
                stringEnum(Schemas::cursorStyles(),
                    "cursor: how the cursor is drawn — default (the standard arrow), minimal, circle, or none, which "
                    "also hides it.") },
            { "scale",
                described(range(0.5, 4),
                    "Overlay size, 1 is the default size. cursor accepts 0.5 to 4; keystrokes accepts only 0.5 to 2.") },
        },
        .required = { "projectId" },
        .description = "One absolute appearance action.",
    });
    return AutomationMCPToolDefinition::make(Tool::editStyle, "Edit Style",
        "Apply one appearance or framing change to a project and return the fresh snapshot: apply_preset (a preset id "
        "from list_styles), background_color (#RRGGBB or #RRGGBBAA), background_mesh or background_gradient (a "
        "0-based index below the recommended counts from list_styles), border (a frame preset name), look (padding, "
        "shadow, and corner radius; send one or more look fields in a single call), cursor (show, hide, restyle, or "
        "resize the recorded mouse cursor of a video recording), keystrokes (show, hide, or resize existing recorded "
        "shortcuts on video; refuses recordings with no keystrokes and never exposes key contents), aspect (the "
        "canvas aspect preset the export uses: auto, wide16x9, square1x1, classic4x3, vertical9x16, tall3x4, "
        "portrait4x5, with an optional fit), or crop (a normalized rect, a fixed ratio applied to the current crop, "
        "or clear). For a 9:16 or 4:5 deliverable, send aspect with fit cover in one call. Each value replaces the "
        "current one.",
        input, styleActionSchema(), projectOutputSchema(), { false, true, false, false },
        { editStyle, editBackground, editBorder, editLook, editCursor, editKeystrokes, editAspect, editCrop });
}

AutomationMCPToolDefinition editScreenshotDefinition()
{
    auto input = Schemas::publishedActionInput({
        .actions = { "annotate", "remove_annotation", "mosaic", "remove_mosaic" },
        .actionDescription = "annotate needs kind plus that kind's geometry; remove_annotation needs id; mosaic needs "
                             "rect; remove_mosaic needs index.",
        .properties = {
            { "projectId", Schemas::projectID() },
            { "kind",
                stringEnum({ "rectangle", "roundedRectangle", "ellipse", "highlight", "arrow", "line", "text", "number" },
                    "annotate only: the shape to add. rectangle, roundedRectangle, ellipse, highlight use rect; arrow, "
                    "line use from and to; text uses at and text; number uses at (auto-numbered badge).") },
            { "rect", Schemas::normalizedRect() },
            { "from", Schemas::point(normalizedPointDescription) },
            { "to", Schemas::point(normalizedPointDescription) },
            { "at", Schemas::point(normalizedPointDescription) },
            { "text", Schemas::annotationText() },
            { "color", boundedString(1, 64, "annotate, every kind except highlight: #RRGGBB or #RRGGBBAA.") },
            { "width",
                described(strokeWidth(),
                    "annotate, every kind except highlight: stroke width as a fraction of the image height (about "
                    "0.007 is a normal line); for text it is the font size (about 0.05).") },
            { "id", Schemas::annotationID() },
            { "index",
                JSONSchema::integer({ .description = "remove_mosaic only: 0-based mosaic index from the project snapshot.", .minimum = 0 }) },
        },
        .required = { "projectId" },
        .description = "One screenshot edit with nested normalized geometry.",
    });
    return AutomationMCPToolDefinition::make(Tool::editScreenshot, "Edit Screenshot",
        "Apply one markup change to a screenshot project and return the fresh snapshot. annotate adds a shape chosen "
        "by kind: rectangle, roundedRectangle, ellipse, and highlight need rect; arrow and line need from and to; "
        "text needs at and text; number needs at. remove_annotation deletes one annotation by id. mosaic pixelates "
        "rect for privacy (each side at least 0.005). remove_mosaic deletes one mosaic by index. All geometry is "
        "normalized 0 to 1 image coordinates with the origin at the top-left corner.",
        input, screenshotActionSchema(), projectOutputSchema(), { false, true, false, false },
        { editAnnotate, editAnnotateRemove, editMosaic, editMosaicRemove });
}

AutomationMCPToolDefinition configureExportDefinition()
{
    auto input = [] {
        return Schemas::inputObject({
            .properties = { { "projectId", Schemas::projectID() }, { "settings", Schemas::exportSettings(true) } },
            .required = { "projectId", "settings" },
        });
    };
    return AutomationMCPToolDefinition::make(Tool::configureExport, "Configure Export",
        "Change the project's export settings in the editor without rendering anything. Send the settings object for "
        "the project's media kind only: video takes format (mp4, gif), resolution, quality, gifQuality, gifLoop; "
        "screenshot takes format (png, jpeg), scale or width (never both), quality. At least one setting must change. "
        "The response's project.export reports what landed, including the widthPx and heightPx the next export would "
        "write, so an output size can be checked before exporting.",
        input(), input(), configureExportOutputSchema(), { false, false, false, false }, { editExport });
}

AutomationMCPToolDefinition exportDefinition()
{
    auto input = Schemas::publishedActionInput({
        .actions = { "start", "status", "cancel" },
        .actionDescription = "start needs jobId and path (optional settings); status and cancel need the same "
                             "projectId and jobId as the start call.",
        .properties = {
            { "projectId", Schemas::projectID() },
            { "jobId",
                uuidString("start: a fresh UUID you generate and retain before calling. status and cancel: the same "
                           "jobId. Kestrovane echoes it exactly and never accepts a reused or previously failed jobId "
                           "for a new start.") },
            { "path", boundedString(1, 1024, "start only: absolute output file path with the matching extension.") },
            { "settings", Schemas::exportSettings(false) },
        },
        .required = { "projectId", "jobId" },
        .description = "One exact export job action.",
    });
    auto warning = Object {
        { "type", "object" },
        { "properties",
            Object {
                { "code", stringEnum({ "cleanup_incomplete" }) },
                { "message", typed("string") },
                { "recoveryPaths", JSONSchema::array(Schemas::filePath()) },
                { "journalPath", Schemas::filePath() },
            } },
        { "additionalProperties", false },
        { "required", stringArray({ "code", "message", "recoveryPaths", "journalPath" }) },
        { "description",
            "Only with state done: the output is verified saved, but recovery cleanup or bookkeeping needs review. "
            "Deliver outputPath with this warning; do not re-export or delete recovery files automatically." },
    };
    auto output = Schemas::output({
        .properties = {
            { "started", typed("boolean") },
            { "cancelled", typed("boolean") },
            { "projectId", Schemas::projectID() },
            { "jobId", Schemas::jobID() },
            { "path", Schemas::filePath() },
            { "outputPath", Schemas::filePath() },
            { "state", stringEnum({ "idle", "exporting", "done", "failed", "cancelled" }) },
            { "progress", range(0, 1) },
            { "message", typed("string") },
            { "warning", warning },
            { "recoveryPaths",
                JSONSchema::array(Schemas::filePath(),
                    "Canonical absolute paths preserved when an export finished with outcome_unknown. Inspect these "
                    "paths for the same projectId/jobId; do not start another export automatically.") },
        },
        .successRequired = { "projectId", "jobId" },
        .successAnyOf = {
            Schemas::successShape({ .required = { "operationId", "path" }, .trueFields = { "started" } }),
            Schemas::successShape({ .required = { "state" } }),
            Schemas::successShape({ .required = { "operationId", "cancelled" } }),
        },
    });
    return AutomationMCPToolDefinition::make(Tool::export_, "Export Media",
        "Render the project to a file. action start requires a fresh caller-generated jobId (UUID) and an absolute "
        "output path (.mp4 or .gif for video, .png or .jpg for screenshots); format, resolution and quality are not "
        "top-level fields but live inside settings (settings.format etc.; settings.mediaKind is optional), and "
        "settings may be omitted to render with the project's current export settings; it returns started true "
        "immediately while Kestrovane renders. Poll action status with the same projectId and jobId until state is "
        "done, failed, or cancelled, and report delivery only after done with outputPath (a job belongs to the "
        "project it was started on, which is why status and cancel take both ids; a finished job's status stays "
        "readable for the rest of this app run, even after that project is closed). If status returns ok false with "
        "code outcome_unknown, keep both ids, inspect recoveryPaths, and do not start another export. action cancel "
        "stops that exact job. export never saves the editable project.",
        input, exportActionSchema(), output, { false, true, false, false }, { exportStart, exportStatus, exportCancel });
}

}

const ToolList& editingAndExportTools()
{
    static const ToolList tools { editTimelineDefinition(), listStylesDefinition(), editStyleDefinition(),
        editScreenshotDefinition(), configureExportDefinition(), exportDefinition() };
    return tools;
}

}
