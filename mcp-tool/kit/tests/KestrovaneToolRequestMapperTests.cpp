#include "mcp-tool/kit/KestrovaneToolRequestMapper.h"

#include "contract/AutomationContractRegistry.h"

#include "mcp-tool/kit/KestrovaneBridgeError.h"
#include "mcp-tool/kit/KestrovaneJSON.h"
#include "mcp-tool/kit/tests/KestrovaneToolRequestMapperTesting.h"
#include "mcp-tool/kit/tests/ToolCallFixtures.h"

#include <gtest/gtest.h>

#include <set>
#include <variant>

namespace kestrovaneToolRequestMapperTests {

using namespace kestrovane;
using namespace kestrovane::mcp;
using kestrovane::mcp::test::validationSchema;
using kestrovane::mcp::test::withIDs;
using kestrovane::mcp::test::MapperFailure;

namespace {

using Value = AutomationJSONValue;
using Object = Value::Object;
using Tool = AutomationMCPToolName;
using Code = KestrovaneBridgeError::Code;
using enum AutomationWireCommand;

Object arguments(const std::string& text)
{
    return *Value::parse(withIDs(text)).object();
}

KestrovaneToolRequestMapper mapper()
{
    return KestrovaneToolRequestMapper("/home/ada/work", "/home/ada", test::countingOperationIDs());
}

std::variant<KestrovaneToolRequest, MapperFailure> mapped(const KestrovaneToolRequestMapper& mapper, std::string_view tool, const std::string& text)
{
    try {
        return mapper.map(tool, arguments(text));
    } catch (const KestrovaneBridgeError& error) {
        EXPECT_FALSE(error.details());
        EXPECT_TRUE(error.identity().empty());
        return MapperFailure { error.code(), error.message() };
    }
}

MapperFailure failure(std::string_view tool, const std::string& text)
{
    auto result = mapped(mapper(), tool, text);
    if (auto* refusal = std::get_if<MapperFailure>(&result))
        return *refusal;
    ADD_FAILURE() << "mapped to " << std::get<KestrovaneToolRequest>(result).payload.serialized();
    return {};
}

MapperFailure failurePastSchema(Tool tool, const std::string& text)
{
    try {
        KestrovaneToolRequestMapperTesting::mapPastSchema(mapper(), tool, arguments(text));
    } catch (const KestrovaneBridgeError& error) {
        return { error.code(), error.message() };
    }
    ADD_FAILURE() << "mapped";
    return {};
}

KestrovaneToolRequest request(std::string_view tool, const std::string& text)
{
    auto result = mapped(mapper(), tool, text);
    if (auto* refusal = std::get_if<MapperFailure>(&result)) {
        ADD_FAILURE() << refusal->message;
        return {};
    }
    return std::get<KestrovaneToolRequest>(result);
}

MapperFailure invalid(std::string message)
{
    return { Code::invalidArguments, std::move(message) };
}

}

TEST(KestrovaneToolRequestMapper, EveryActionOfEveryToolReachesItsCommandWithItsFields)
{
    struct Case {
        const char* tool;
        std::string arguments;
        AutomationWireCommand command;
        std::string fields; // the payload less "operationId"
        int seconds;
    };
    const Case cases[] = {
        { "status", "{}", status, R"({"cmd": "status"})", 20 },
        { "status", R"({"operationId": "$P"})", operationStatus, R"({"cmd": "operation.status", "operationId": "$P"})", 20 },
        { "list_capture_targets", R"({"app": "Term", "minSize": 0})", recordTargets, R"({"cmd": "record.targets", "app": "Term", "minSize": 0})", 60 },
        { "capture", R"({"action": "record", "keystrokes": true, "target": {"kind": "windowArea", "id": 7, "rect": {"x": 0, "y": 0, "width": 4, "height": 3}}})",
            recordStart, R"({"cmd": "record.start", "keystrokes": true, "windowId": 7, "windowArea": {"x": 0, "y": 0, "width": 4, "height": 3}})", 120 },
        { "capture", R"({"action": "screenshot", "target": {"kind": "main_display"}})", shot, R"({"cmd": "shot"})", 120 },
        { "capture", R"({"action": "screenshot", "target": {"kind": "display", "id": 2}})", shot, R"({"cmd": "shot", "displayId": 2})", 120 },
        { "capture", R"({"action": "record", "target": {"kind": "window", "id": 9}})", recordStart, R"({"cmd": "record.start", "windowId": 9})", 120 },
        { "capture", R"({"action": "record", "target": {"kind": "area", "rect": {"x": -1, "y": 2, "width": 3, "height": 4}}})", recordStart,
            R"({"cmd": "record.start", "area": {"x": -1, "y": 2, "width": 3, "height": 4}})", 120 },
        { "control_recording", R"({"action": "pause"})", recordPause, R"({"cmd": "record.pause"})", 1800 },
        { "control_recording", R"({"action": "resume"})", recordResume, R"({"cmd": "record.resume"})", 120 },
        { "control_recording", R"({"action": "stop"})", recordStop, R"({"cmd": "record.stop"})", 1800 },
        { "control_recording", R"({"action": "mark", "label": "intro"})", recordMark, R"({"cmd": "record.mark", "label": "intro"})", 20 },
        { "open_project", R"({"path": "Demo.kestrovane"})", projectOpen, R"({"cmd": "project.open", "path": "/home/ada/work/Demo.kestrovane"})", 120 },
        { "inspect_project", R"({"action": "info"})", projectInfo, R"({"cmd": "project.info"})", 20 },
        { "inspect_project", R"({"action": "text", "projectId": "$P"})", projectText, R"({"cmd": "project.text", "projectId": "$P"})", 120 },
        { "inspect_project", R"({"action": "captions", "projectId": "$P", "limit": 5})", projectCaptions,
            R"({"cmd": "project.captions", "projectId": "$P", "limit": 5})", 20 },
        { "inspect_project", R"({"action": "preview", "projectId": "$P"})", projectPreview, R"({"cmd": "project.preview", "projectId": "$P"})", 120 },
        { "save_project", R"({"projectId": "$P"})", projectSave, R"({"cmd": "project.save", "projectId": "$P"})", 120 },
        { "edit_timeline", R"({"action": "zoom_add", "projectId": "$P", "at": 1})", editZoomAdd, R"({"cmd": "edit.zoom.add", "projectId": "$P", "at": 1})", 20 },
        { "edit_timeline", R"({"action": "zoom_remove", "projectId": "$P", "id": "$J"})", editZoomRemove,
            R"({"cmd": "edit.zoom.remove", "projectId": "$P", "id": "$J"})", 20 },
        { "edit_timeline", R"({"action": "zoom_level", "projectId": "$P", "id": "$J", "level": 2})", editZoomLevel,
            R"({"cmd": "edit.zoom.level", "projectId": "$P", "id": "$J", "level": 2})", 20 },
        { "edit_timeline", R"({"action": "trim", "projectId": "$P", "id": "$J", "end": 3})", editTrim,
            R"({"cmd": "edit.trim", "projectId": "$P", "id": "$J", "end": 3})", 20 },
        { "edit_timeline", R"({"action": "split", "projectId": "$P", "at": 2})", editSplit, R"({"cmd": "edit.split", "projectId": "$P", "at": 2})", 20 },
        { "edit_timeline", R"({"action": "speed", "projectId": "$P", "id": "$J", "speed": 2})", editSpeed,
            R"({"cmd": "edit.speed", "projectId": "$P", "id": "$J", "speed": 2})", 20 },
        { "list_styles", "{}", styleOptions, R"({"cmd": "style.options"})", 20 },
        { "edit_style", R"({"action": "apply_preset", "projectId": "$P", "preset": "Clean"})", editStyle,
            R"({"cmd": "edit.style", "projectId": "$P", "preset": "Clean"})", 20 },
        { "edit_style", R"({"action": "background_color", "projectId": "$P", "color": "#112233"})", editBackground,
            R"({"cmd": "edit.background", "projectId": "$P", "color": "#112233"})", 20 },
        { "edit_style", R"({"action": "background_mesh", "projectId": "$P", "index": 2})", editBackground,
            R"({"cmd": "edit.background", "projectId": "$P", "mesh": 2})", 20 },
        { "edit_style", R"({"action": "background_gradient", "projectId": "$P", "index": 0})", editBackground,
            R"({"cmd": "edit.background", "projectId": "$P", "gradient": 0})", 20 },
        { "edit_style", R"({"action": "border", "projectId": "$P", "preset": "Fine"})", editBorder, R"({"cmd": "edit.border", "projectId": "$P", "preset": "Fine"})", 20 },
        { "edit_style", R"({"action": "look", "projectId": "$P", "shadow": true})", editLook, R"({"cmd": "edit.look", "projectId": "$P", "shadow": true})", 20 },
        { "edit_style", R"({"action": "cursor", "projectId": "$P", "visible": false})", editCursor,
            R"({"cmd": "edit.cursor", "projectId": "$P", "visible": false})", 20 },
        { "edit_style", R"({"action": "keystrokes", "projectId": "$P", "scale": 2})", editKeystrokes,
            R"({"cmd": "edit.keystrokes", "projectId": "$P", "scale": 2})", 20 },
        { "edit_style", R"({"action": "aspect", "projectId": "$P", "preset": "auto"})", editAspect, R"({"cmd": "edit.aspect", "projectId": "$P", "preset": "auto"})", 20 },
        { "edit_style", R"({"action": "crop", "projectId": "$P", "clear": true})", editCrop, R"({"cmd": "edit.crop", "projectId": "$P", "clear": true})", 20 },
        { "edit_screenshot", R"({"action": "annotate", "projectId": "$P", "kind": "number", "at": {"x": 0.5, "y": 0.5}})", editAnnotate,
            R"({"cmd": "edit.annotate", "projectId": "$P", "kind": "number", "at": {"x": 0.5, "y": 0.5}})", 20 },
        { "edit_screenshot", R"({"action": "remove_annotation", "projectId": "$P", "id": "$J"})", editAnnotateRemove,
            R"({"cmd": "edit.annotate.remove", "projectId": "$P", "id": "$J"})", 20 },
        { "edit_screenshot", R"({"action": "mosaic", "projectId": "$P", "rect": {"x": 0, "y": 0, "width": 1, "height": 1}})", editMosaic,
            R"({"cmd": "edit.mosaic", "projectId": "$P", "rect": {"x": 0, "y": 0, "width": 1, "height": 1}})", 20 },
        { "edit_screenshot", R"({"action": "remove_mosaic", "projectId": "$P", "index": 1})", editMosaicRemove,
            R"({"cmd": "edit.mosaic.remove", "projectId": "$P", "index": 1})", 20 },
        { "configure_export", R"({"projectId": "$P", "settings": {"format": "gif", "gifLoop": "once"}})", editExport,
            R"({"cmd": "edit.export", "projectId": "$P", "format": "gif", "gifLoop": "once"})", 20 },
        { "export", R"({"action": "start", "projectId": "$P", "jobId": "$J", "path": "out/../clip.mp4", "settings": {"mediaKind": "video", "quality": 50}})",
            exportStart, R"({"cmd": "export.start", "projectId": "$P", "jobId": "$J", "path": "/home/ada/work/clip.mp4", "mediaKind": "video", "quality": 50})", 120 },
        { "export", R"({"action": "start", "projectId": "$P", "jobId": "$J", "path": "~/clip.gif", "settings": {}})", exportStart,
            R"({"cmd": "export.start", "projectId": "$P", "jobId": "$J", "path": "/home/ada/clip.gif"})", 120 },
        { "export", R"({"action": "status", "projectId": "$P", "jobId": "$J"})", exportStatus, R"({"cmd": "export.status", "projectId": "$P", "jobId": "$J"})", 20 },
        { "export", R"({"action": "cancel", "projectId": "$P", "jobId": "$J"})", exportCancel, R"({"cmd": "export.cancel", "projectId": "$P", "jobId": "$J"})", 120 },
        { "close_project", R"({"projectId": "$P", "discardCapture": true})", projectClose,
            R"({"cmd": "project.close", "projectId": "$P", "discardCapture": true})", 120 },
        { "history", R"({"action": "undo", "projectId": "$P"})", editHistory, R"({"cmd": "edit.history", "action": "undo", "projectId": "$P"})", 20 },
        { "edit_video_annotations", R"({"action": "add", "projectId": "$P", "kind": "mosaic", "start": 0, "end": 2, "rect": {"x": 0, "y": 0, "width": 1, "height": 1}})",
            editVideoAnnotate, R"({"cmd": "edit.video.annotate", "projectId": "$P", "kind": "mosaic", "start": 0, "end": 2, "rect": {"x": 0, "y": 0, "width": 1, "height": 1}})", 20 },
        { "edit_video_annotations", R"({"action": "remove", "projectId": "$P", "id": "$J"})", editVideoAnnotateRemove,
            R"({"cmd": "edit.video.annotate.remove", "projectId": "$P", "id": "$J"})", 20 },
        { "edit_captions", R"({"action": "set_text", "projectId": "$P", "id": "$J", "text": "Hello"})", editCaptions,
            R"({"cmd": "edit.captions", "op": "set_text", "projectId": "$P", "id": "$J", "text": "Hello"})", 20 },
        { "edit_captions", R"({"action": "show", "projectId": "$P", "visible": true})", editCaptions,
            R"({"cmd": "edit.captions", "op": "show", "projectId": "$P", "visible": true})", 20 },
        { "edit_captions", R"({"action": "export_srt", "projectId": "$P", "path": "./subs/a.srt"})", captionsExport,
            R"({"cmd": "captions.export", "projectId": "$P", "path": "/home/ada/work/subs/a.srt"})", 120 },
        { "generate_captions", R"({"action": "start", "projectId": "$P", "jobId": "$J"})", captionsGenerate,
            R"({"cmd": "captions.generate", "projectId": "$P", "jobId": "$J"})", 120 },
        { "generate_captions", R"({"action": "status", "projectId": "$P", "jobId": "$J"})", captionsStatus,
            R"({"cmd": "captions.status", "projectId": "$P", "jobId": "$J"})", 20 },
        { "generate_captions", R"({"action": "cancel", "projectId": "$P", "jobId": "$J"})", captionsCancel,
            R"({"cmd": "captions.cancel", "projectId": "$P", "jobId": "$J"})", 20 },
    };
    std::set<AutomationWireCommand> reached;
    for (const auto& entry : cases) {
        SCOPED_TRACE(std::string(entry.tool) + " " + entry.arguments);
        KestrovaneToolRequest mapped = request(entry.tool, entry.arguments);
        EXPECT_EQ(rawValue(mapped.tool), entry.tool);
        EXPECT_EQ(mapped.command, entry.command);
        EXPECT_EQ(mapped.timeoutSeconds(), entry.seconds);
        EXPECT_FALSE(mapped.includeServerIdentity);
        Object fields = *mapped.payload.object();
        const bool mutates = metadata(entry.command).mutation != AutomationMutationKind::readOnly;
        if (mutates) {
            ASSERT_TRUE(fields.contains("operationId"));
            fields.erase("operationId");
        }
        EXPECT_EQ(Value(fields), Value::parse(withIDs(entry.fields))) << Value(fields).serialized();
        reached.insert(entry.command);
    }
    // Every command a tool can reach, which is every command but ping.
    EXPECT_EQ(reached.size(), AutomationContractRegistry::wireCommands().size() - 1);
}

TEST(KestrovaneToolRequestMapper, ToolNamesMatchExactly)
{
    for (const char* name : { "Status", "STATUS", "", "edit-style", "status ", "ping" }) {
        SCOPED_TRACE(name);
        EXPECT_EQ(failure(name, "{}"), (MapperFailure { Code::toolNotFound, std::string("Unknown Kestrovane tool: ") + name }));
    }
}

TEST(KestrovaneToolRequestMapper, AnActionOutsideItsToolsListGetsTheToolsMessage)
{
    struct Case {
        Tool tool;
        std::string message;
    };
    const Case cases[] = {
        { Tool::capture, "capture action must be record or screenshot." },
        { Tool::controlRecording, "control_recording action must be pause, resume, stop, or mark." },
        { Tool::inspectProject, "inspect_project action must be info, text, captions, or preview." },
        { Tool::editTimeline, "edit_timeline action is not supported." },
        { Tool::editStyle, "edit_style action is not supported." },
        { Tool::editScreenshot, "edit_screenshot action is not supported." },
        { Tool::export_, "export action must be start, status, or cancel." },
        { Tool::generateCaptions, "generate_captions action must be start, status, or cancel." },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(rawValue(entry.tool));
        EXPECT_EQ(failurePastSchema(entry.tool, R"({"action": "Start"})"), invalid(entry.message));
        EXPECT_EQ(failurePastSchema(entry.tool, "{}"), invalid("Missing required field: action."));
        EXPECT_EQ(failurePastSchema(entry.tool, R"({"action": ""})"), invalid("action must be a non-empty string."));
        EXPECT_EQ(failurePastSchema(entry.tool, R"({"action": 3})"), invalid("action must be a non-empty string."));
    }
    // Through the whole mapper the schema names the allowed words first.
    EXPECT_EQ(failure("capture", R"({"action": "film"})"), invalid("$.action must be one of: record, screenshot (got \"film\")."));
}

TEST(KestrovaneToolRequestMapper, VideoAnnotationsAndCaptionEditsCompareTheRawAction)
{
    auto command = [](Tool tool, const std::string& text) {
        return KestrovaneToolRequestMapperTesting::mapPastSchema(mapper(), tool, arguments(text));
    };
    const std::string project = R"("projectId": "$P")";
    EXPECT_EQ(command(Tool::editVideoAnnotations, "{" + project + R"(, "action": "add"})").command, editVideoAnnotate);
    EXPECT_EQ(command(Tool::editVideoAnnotations, "{" + project + R"(, "action": "ADD"})").command, editVideoAnnotateRemove);
    EXPECT_EQ(command(Tool::editVideoAnnotations, "{" + project + "}").command, editVideoAnnotateRemove);
    const auto noAction = command(Tool::editCaptions, "{" + project + "}");
    EXPECT_EQ(noAction.command, editCaptions);
    EXPECT_FALSE(noAction.payload.member("op"));
    const auto emptyAction = command(Tool::editCaptions, "{" + project + R"(, "action": ""})");
    EXPECT_EQ(*emptyAction.payload.member("op"), Value(""));
    EXPECT_FALSE(emptyAction.payload.member("action"));
}

TEST(KestrovaneToolRequestMapper, MutationsGetAFreshUpperCaseOperationIdentifierAndReadsNone)
{
    const KestrovaneToolRequestMapper randomIDs("/", "/root");
    const std::string call = withIDs(R"({"action": "split", "projectId": "$P", "at": 2})");
    auto first = std::get<KestrovaneToolRequest>(mapped(randomIDs, "edit_timeline", call));
    auto second = std::get<KestrovaneToolRequest>(mapped(randomIDs, "edit_timeline", call));
    const std::string firstID = *first.payload.member("operationId")->string();
    EXPECT_NE(firstID, *second.payload.member("operationId")->string());
    ASSERT_TRUE(Uuid::fromString(firstID));
    EXPECT_EQ(firstID, Uuid::fromString(firstID)->string());
    EXPECT_EQ(firstID.find_first_of("abcdef"), std::string::npos);

    // A caller's identifier on a mutation never reaches the wire: the schemas refuse it, and past
    // them the mapper replaces it.
    EXPECT_EQ(failure("control_recording", R"({"action": "stop", "operationId": "$P"})"), invalid("$ contains unsupported field(s): operationId."));
    const auto replaced = KestrovaneToolRequestMapperTesting::mapPastSchema(mapper(), Tool::controlRecording,
        arguments(R"({"action": "stop", "operationId": "$P", "cmd": "ping"})"));
    EXPECT_EQ(replaced.payload, Value::parse(R"({"cmd": "record.stop", "operationId": "00000000-0000-4000-8000-000000000001"})"));

    for (const auto& [tool, text] : { std::pair { "inspect_project", R"({"action": "info"})" }, { "list_styles", "{}" },
             { "export", R"({"action": "status", "projectId": "$P", "jobId": "$J"})" }, { "status", R"({"operationId": "$J"})" } }) {
        SCOPED_TRACE(tool);
        const auto read = request(tool, text);
        EXPECT_EQ(read.payload.member("operationId") != nullptr, read.command == operationStatus);
    }
}

TEST(KestrovaneToolRequestMapper, StatusLooksUpAnOperationOrCarriesTheIdentityFlagOffTheWire)
{
    struct Case {
        const char* name;
        std::string arguments;
        std::variant<std::pair<std::string, bool>, MapperFailure> expected;
    };
    const Case cases[] = {
        { "nothing", "{}", std::pair { std::string(R"({"cmd": "status"})"), false } },
        { "identity asked", R"({"includeServerIdentity": true})", std::pair { std::string(R"({"cmd": "status"})"), true } },
        { "identity declined", R"({"includeServerIdentity": false})", std::pair { std::string(R"({"cmd": "status"})"), false } },
        { "an operation, the flag dropped unchecked", R"({"operationId": "$J", "includeServerIdentity": "yes"})",
            std::pair { std::string(R"({"cmd": "operation.status", "operationId": "$J"})"), false } },
        { "an operation identifier of any kind is looked up as given", R"({"operationId": 5})", invalid("operationId must be a non-empty string.") },
        { "a flag that is not a Boolean", R"({"includeServerIdentity": "yes"})", invalid("includeServerIdentity must be a Boolean.") },
        { "a lower-case identifier kept unchanged", R"({"operationId": "e621e1f8-c36c-495a-93fc-0c247a3e6e5f"})",
            std::pair { std::string(R"({"cmd": "operation.status", "operationId": "e621e1f8-c36c-495a-93fc-0c247a3e6e5f"})"), false } },
        { "an identifier that is not a UUID", R"({"operationId": "op-1"})", invalid("operationId must be a UUID generated by the kestrovane-mcp command-line tool.") },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        try {
            const auto mappedRequest = KestrovaneToolRequestMapperTesting::mapPastSchema(mapper(), Tool::status, arguments(entry.arguments));
            using Mapped = std::pair<std::string, bool>;
            ASSERT_TRUE(std::holds_alternative<Mapped>(entry.expected)) << mappedRequest.payload.serialized();
            const auto& [payload, flag] = std::get<std::pair<std::string, bool>>(entry.expected);
            EXPECT_EQ(mappedRequest.payload, Value::parse(withIDs(payload)));
            EXPECT_EQ(mappedRequest.includeServerIdentity, flag);
        } catch (const KestrovaneBridgeError& error) {
            ASSERT_TRUE(std::holds_alternative<MapperFailure>(entry.expected)) << error.message();
            EXPECT_EQ((MapperFailure { error.code(), error.message() }), std::get<MapperFailure>(entry.expected));
        }
    }
}

TEST(KestrovaneToolRequestMapper, CaptureTargetsFlattenByKind)
{
    const std::pair<std::string, MapperFailure> cases[] = {
        { R"({"action": "record", "target": 3})", invalid("target must be an object.") },
        { R"({"action": "record", "target": {}})", invalid("Missing required field: kind.") },
        { R"({"action": "record", "target": {"kind": 1}})", invalid("kind must be a non-empty string.") },
        { R"({"action": "record", "target": {"kind": "tv"}})", invalid("target kind is not supported.") },
        { R"({"action": "record", "target": {"kind": "display"}})", invalid("Missing required field: id.") },
        { R"({"action": "record", "target": {"kind": "area"}})", invalid("Missing required field: rect.") },
        { R"({"action": "screenshot", "target": {"kind": "windowArea", "id": 1}})", invalid("Missing required field: rect.") },
        { R"({"action": "screenshot", "target": {"kind": "windowArea", "rect": {}}})", invalid("Missing required field: id.") },
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(failurePastSchema(Tool::capture, text), expected);
    }
    // Past the schema any value of id is copied as it is.
    const auto copied = KestrovaneToolRequestMapperTesting::mapPastSchema(mapper(), Tool::capture,
        arguments(R"({"action": "record", "target": {"kind": "window", "id": "seven", "rect": 1}})"));
    EXPECT_EQ(*copied.payload.member("windowId"), Value("seven"));
    EXPECT_FALSE(copied.payload.member("target"));
    EXPECT_FALSE(copied.payload.member("windowArea"));
}

TEST(KestrovaneToolRequestMapper, IndexMovesOnlyForMeshAndGradientBackgrounds)
{
    const auto color = KestrovaneToolRequestMapperTesting::mapPastSchema(mapper(), Tool::editStyle,
        arguments(R"({"action": "background_color", "projectId": "$P", "color": "#fff", "index": 2})"));
    EXPECT_EQ(*color.payload.member("index"), Value(2));
    EXPECT_FALSE(color.payload.member("mesh"));
    const auto mesh = request("edit_style", R"({"action": "background_mesh", "projectId": "$P", "index": 2})");
    EXPECT_EQ(*mesh.payload.member("mesh"), Value(2));
    EXPECT_FALSE(mesh.payload.member("index"));
}

TEST(KestrovaneToolRequestMapper, ExportSettingsMergeWithinTheMediaKindsKeys)
{
    struct Case {
        const char* name;
        Tool tool;
        std::string arguments;
        std::variant<std::string, MapperFailure> expected; // the payload less cmd, operationId and identifiers
    };
    const std::string configure = R"({"projectId": "$P", "settings": )";
    const std::string start = R"({"action": "start", "projectId": "$P", "jobId": "$J", "path": "/tmp/a.mp4", "settings": )";
    const Case cases[] = {
        { "only the media kind, a change required", Tool::configureExport, configure + R"({"mediaKind": "video"}})",
            invalid("settings must include at least one export setting to change.") },
        { "only the media kind, no change required", Tool::export_, start + R"({"mediaKind": "video"}})", R"({"mediaKind": "video", "path": "/tmp/a.mp4"})" },
        { "a screenshot key with a video kind", Tool::configureExport, configure + R"({"mediaKind": "video", "scale": "2x", "width": 10}})",
            invalid("settings contains unsupported field(s): scale, width.") },
        { "a video key with a screenshot kind", Tool::export_, start + R"({"mediaKind": "screenshot", "gifLoop": "once"}})",
            invalid("settings contains unsupported field(s): gifLoop.") },
        { "only a format, no kind", Tool::configureExport, configure + R"({"format": "png"}})", R"({"format": "png"})" },
        { "an empty settings object on an export start", Tool::export_, start + "{}}", R"({"path": "/tmp/a.mp4"})" },
        { "an empty settings object, a change required", Tool::configureExport, configure + "{}}",
            invalid("settings must include at least one export setting to change.") },
        { "settings that are no object", Tool::configureExport, configure + "[]}", invalid("settings must be an object.") },
        { "a media kind of another case", Tool::configureExport, configure + R"({"mediaKind": "Video", "format": "mp4"}})",
            invalid("settings.mediaKind must be video or screenshot.") },
        { "a media kind that is no text", Tool::export_, start + R"({"mediaKind": 1}})", invalid("mediaKind must be a string.") },
        { "unknown keys in code-point order", Tool::configureExport, configure + R"({"zoom": 1, "Alpha": 2, "format": "gif"}})",
            invalid("settings contains unsupported field(s): Alpha, zoom.") },
        { "no settings", Tool::configureExport, R"({"projectId": "$P"})", invalid("Missing required field: settings.") },
        { "no project", Tool::configureExport, R"({"settings": {"format": "gif"}})", invalid("Missing required field: projectId.") },
        { "other arguments are not sent", Tool::configureExport, R"({"projectId": "$P", "extra": 1, "settings": {"width": 64}})", R"({"width": 64})" },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        try {
            auto mappedRequest = KestrovaneToolRequestMapperTesting::mapPastSchema(mapper(), entry.tool, arguments(entry.arguments));
            ASSERT_TRUE(std::holds_alternative<std::string>(entry.expected)) << mappedRequest.payload.serialized();
            Object fields = *mappedRequest.payload.object();
            for (const char* key : { "cmd", "operationId", "projectId", "jobId" })
                fields.erase(key);
            EXPECT_EQ(Value(fields), Value::parse(std::get<std::string>(entry.expected))) << Value(fields).serialized();
        } catch (const KestrovaneBridgeError& error) {
            ASSERT_TRUE(std::holds_alternative<MapperFailure>(entry.expected)) << error.message();
            EXPECT_EQ((MapperFailure { error.code(), error.message() }), std::get<MapperFailure>(entry.expected));
        }
    }
}

TEST(KestrovaneToolRequestMapper, UnchangedToolsKeepTheirActionArgument)
{
    const auto history = request("history", R"({"action": "redo", "projectId": "$P", "steps": 2})");
    EXPECT_EQ(*history.payload.member("action"), Value("redo"));
    EXPECT_EQ(*history.payload.member("steps"), Value(2));
    for (Tool tool : { Tool::listCaptureTargets, Tool::listStyles, Tool::closeProject, Tool::openProject, Tool::saveProject }) {
        SCOPED_TRACE(rawValue(tool));
        const auto mappedRequest = KestrovaneToolRequestMapperTesting::mapPastSchema(mapper(), tool,
            arguments(R"({"action": "anything", "projectId": "$P", "path": "/tmp/x.kestrovane"})"));
        EXPECT_EQ(*mappedRequest.payload.member("action"), Value("anything"));
    }
}

TEST(KestrovaneToolRequestMapper, TheEncodedRequestFitsTheRequestLine)
{
    // export.start carries the longest free text: a path of up to 1024 scalars, here of four-byte ones.
    const std::string fourBytes = "\xF0\x9F\x8E\xAC";
    auto payloadBytes = [&](std::size_t wide, std::size_t narrow) -> std::variant<std::size_t, MapperFailure> {
        std::string path = "/";
        for (std::size_t index = 0; index < wide; ++index)
            path += fourBytes;
        path += std::string(narrow, 'a');
        auto result = mapped(mapper(), "export", withIDs(R"({"action": "start", "projectId": "$P", "jobId": "$J", "path": ")") + path + "\"}");
        if (auto* refusal = std::get_if<MapperFailure>(&result))
            return *refusal;
        return KestrovaneJSON::compactData(std::get<KestrovaneToolRequest>(result).payload).size();
    };
    const std::size_t overhead = std::get<std::size_t>(payloadBytes(0, 0)) - 1;
    const std::size_t pathBytes = AutomationWireLimits::maximumRequestBytes - overhead;
    const std::size_t wide = (pathBytes - 1) / 4;
    const std::size_t narrow = pathBytes - 1 - wide * 4;
    EXPECT_EQ(payloadBytes(wide, narrow), (std::variant<std::size_t, MapperFailure>(std::size_t { 4096 })));
    EXPECT_EQ(payloadBytes(wide, narrow + 1),
        (std::variant<std::size_t, MapperFailure>(invalid("The mapped Kestrovane request exceeds the 4096-byte local Automation limit. Shorten text or the file path."))));
}

}
