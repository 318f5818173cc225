#include "contract/AutomationContractRegistry.h"
#include "contract/tests/ContractSchemaValidator.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

namespace automationMCPToolsTests {

using namespace kestrovane;
using Tool = AutomationMCPToolName;
using Schema = ContractSchemaValidator::Schema;

namespace {

constexpr const char* project = "123e4567-e89b-42d3-a456-426614174000";
constexpr const char* other = "00000000-0000-4000-8000-00000000000a";

// Fills in the ids so the cases read as the calls an agent sends: $P is a project id, $J another id.
AutomationJSONValue call(std::string text)
{
    for (auto [token, id] : { std::pair { "$P", project }, std::pair { "$J", other } }) {
        for (auto at = text.find(token); at != std::string::npos; at = text.find(token))
            text.replace(at, 2, id);
    }
    return AutomationJSONValue::parse(text);
}

struct Case {
    const char* name;
    Tool tool;
    Schema schema;
    std::string json;
    bool passes;
};

void expectOutcomes(const std::vector<Case>& cases)
{
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto problem = ContractSchemaValidator::violation(testCase.tool, testCase.schema, call(testCase.json));
        EXPECT_EQ(!problem.has_value(), testCase.passes) << problem.value_or("passed");
    }
}

constexpr Schema input = Schema::input;
constexpr Schema validation = Schema::validation;
constexpr Schema output = Schema::output;

std::string repeated(const char* piece, std::size_t times)
{
    std::string text;
    while (times-- > 0)
        text += piece;
    return text;
}

}

TEST(AutomationMCPTools, RegistryIsCompleteInItsFixedOrder)
{
    EXPECT_TRUE(AutomationContractRegistry::isComplete());
    std::vector<std::string_view> names;
    for (const auto& tool : AutomationContractRegistry::tools())
        names.push_back(rawValue(tool.name));
    EXPECT_EQ(names,
        (std::vector<std::string_view> { "status", "list_capture_targets", "capture", "control_recording", "open_project",
            "inspect_project", "save_project", "close_project", "edit_timeline", "list_styles", "edit_style",
            "edit_screenshot", "configure_export", "export", "history", "edit_video_annotations", "edit_captions",
            "generate_captions" }));
    EXPECT_EQ(AutomationMCPTools::captureAndProjectTools().size(), 8u);
    EXPECT_EQ(AutomationMCPTools::editingAndExportTools().size(), 6u);
    for (auto name : allCases<AutomationMCPToolName>()) {
        SCOPED_TRACE(rawValue(name));
        auto found = AutomationContractRegistry::tool(name);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->name, name);
    }
}

TEST(AutomationMCPTools, TitlesHintsAndCommands)
{
    struct Row {
        Tool tool;
        const char* title;
        AutomationMCPToolAnnotations hints;
        std::vector<std::string_view> commands;
    };
    const Row rows[] = {
        { Tool::status, "Kestrovane Status", { true, false, true, false }, { "ping", "status", "operation.status" } },
        { Tool::capture, "Capture Screen", {}, { "record.start", "shot" } },
        { Tool::inspectProject, "Inspect Project", { true, false, true, false },
            { "project.info", "project.text", "project.captions", "project.preview" } },
        { Tool::closeProject, "Close Project", { false, true, false, false }, { "project.close" } },
        { Tool::editStyle, "Edit Style", { false, true, false, false },
            { "edit.style", "edit.background", "edit.border", "edit.look", "edit.cursor", "edit.keystrokes", "edit.aspect", "edit.crop" } },
        { Tool::configureExport, "Configure Export", {}, { "edit.export" } },
        { Tool::export_, "Export Media", { false, true, false, false }, { "export.start", "export.status", "export.cancel" } },
        { Tool::history, "Project History", { false, true, false, false }, { "edit.history" } },
        { Tool::generateCaptions, "Generate Captions", {}, { "captions.generate", "captions.status", "captions.cancel" } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.title);
        auto tool = AutomationContractRegistry::tool(row.tool);
        ASSERT_TRUE(tool);
        EXPECT_EQ(tool->title, row.title);
        EXPECT_EQ(tool->annotations, row.hints);
        std::vector<std::string_view> commands;
        for (auto command : tool->wireCommands)
            commands.push_back(rawValue(command));
        EXPECT_EQ(commands, row.commands);
    }
}

TEST(AutomationMCPTools, EveryDefinitionReadsBackEqualAndEverySchemaLoads)
{
    for (const auto& tool : AutomationContractRegistry::tools()) {
        SCOPED_TRACE(rawValue(tool.name));
        auto text = tool.toJson().dump();
        EXPECT_EQ(AutomationMCPToolDefinition::fromJson(nlohmann::json::parse(text)), tool);
        EXPECT_TRUE(ContractSchemaValidator::loads(tool.inputSchema));
        EXPECT_TRUE(ContractSchemaValidator::loads(tool.validationSchema));
        EXPECT_TRUE(ContractSchemaValidator::loads(tool.outputSchema));
        EXPECT_EQ(text.find("pattern"), std::string::npos);
    }
}

TEST(AutomationMCPTools, ConcurrentFirstReadsOfTheToolListAreEqual)
{
    std::vector<AutomationMCPTools::ToolList> copies(6);
    std::vector<std::thread> threads;
    for (std::size_t index = 0; index < copies.size(); ++index)
        threads.emplace_back([&, index] { copies[index] = AutomationMCPTools::all(); });
    for (auto& thread : threads)
        thread.join();
    for (const auto& copy : copies)
        EXPECT_EQ(copy, copies.front());
    EXPECT_EQ(copies.front().size(), 18u);
}

TEST(AutomationMCPTools, TextsReadForThisDesktop)
{
    std::string all;
    for (const auto& tool : AutomationContractRegistry::tools())
        all += tool.toJson().dump();
    for (const char* foreign : { "Finder", "macOS", "a Mac", "Mac screen", "Space ", "Spaces", "Google Chrome", "Safari", "System Settings" }) {
        SCOPED_TRACE(foreign);
        EXPECT_EQ(all.find(foreign), std::string::npos);
    }
    for (const char* local : { "file-manager duplicate", "A busy desktop", "Autofill (Example Browser)", "other workspaces",
             "default (the standard arrow)", "grants it in Settings", "the standard 28-point title bar from the top" }) {
        SCOPED_TRACE(local);
        EXPECT_NE(all.find(local), std::string::npos);
    }
    // The dashes and escaped quotes survive every round trip.
    EXPECT_NE(all.find("pauses excluded — the source time"), std::string::npos);
    EXPECT_NE(all.find("1–512 Unicode scalars"), std::string::npos);
    EXPECT_NE(all.find("normalized 0–1 source-image"), std::string::npos);
}

TEST(AutomationMCPTools, StatusAndCaptureSchemas)
{
    expectOutcomes({
        { "status with nothing", Tool::status, validation, "{}", true },
        { "status with identity", Tool::status, validation, R"({"includeServerIdentity":true})", true },
        { "status with an operation", Tool::status, validation, R"({"operationId":"$P"})", true },
        { "status with both", Tool::status, validation, R"({"includeServerIdentity":true,"operationId":"$P"})", false },
        { "status with a short operation id", Tool::status, validation, R"({"operationId":"123e4567-e89b-42d3-a456-42661417400"})", false },
        { "status with a non-hex operation id", Tool::status, validation, R"({"operationId":"zzzzzzzz-e89b-42d3-a456-426614174000"})", false },
        { "status reply with only ok", Tool::status, output, R"({"ok":true})", false },
        { "status live reply", Tool::status, output, R"({"ok":true,"recording":false,"paused":false,"editorOpen":true})", true },
        { "status lookup reply", Tool::status, output, R"({"ok":true,"operationId":"$P","state":"done"})", true },
        { "status lookup with a foreign state", Tool::status, output, R"({"ok":true,"operationId":"$P","state":"finished"})", false },
        { "failure reply", Tool::status, output, R"({"ok":false,"error":"No editor","code":"no_editor"})", true },
        { "failure reply with an empty error", Tool::status, output, R"({"ok":false,"error":""})", false },
        { "targets with minSize 0", Tool::listCaptureTargets, validation, R"({"minSize":0})", true },
        { "targets with a foreign member", Tool::listCaptureTargets, validation, R"({"title":"x"})", false },
        { "targets reply without windowsOmitted", Tool::listCaptureTargets, output, R"({"ok":true,"displays":[],"windows":[]})", false },
        { "capture without action", Tool::capture, input, "{}", false },
        { "capture with another action", Tool::capture, validation, R"({"action":"video"})", false },
        { "screenshot with keystrokes, published", Tool::capture, input, R"({"action":"screenshot","keystrokes":true})", true },
        { "screenshot with keystrokes, validated", Tool::capture, validation, R"({"action":"screenshot","keystrokes":true})", false },
        { "record without keystrokes", Tool::capture, validation, R"({"action":"record","keystrokes":false})", true },
        { "record without keystrokes, published", Tool::capture, input, R"({"action":"record","keystrokes":false})", true },
        { "record a window area", Tool::capture, validation,
            R"({"action":"record","target":{"kind":"windowArea","id":7,"rect":{"x":0,"y":28,"width":800,"height":600}}})", true },
        { "window area at a negative x", Tool::capture, validation,
            R"({"action":"record","target":{"kind":"windowArea","id":7,"rect":{"x":-1,"y":0,"width":8,"height":6}}})", false },
        { "area at a negative x", Tool::capture, validation,
            R"({"action":"record","target":{"kind":"area","rect":{"x":-1,"y":0,"width":8,"height":6}}})", true },
        { "window id beyond 32 bits", Tool::capture, validation, R"({"action":"record","target":{"kind":"window","id":4294967296}})", false },
        { "screenshot reply without project", Tool::capture, output, R"({"ok":true,"operationId":"$P","projectId":"$P","captured":true})", false },
        { "screenshot reply pending", Tool::capture, output,
            R"({"ok":true,"operationId":"$P","projectId":"$P","captured":true,"projectPending":true})", true },
        { "recording reply with recording false", Tool::capture, output,
            R"({"ok":true,"operationId":"$P","recording":false,"keystrokes":true,"startedAt":"2025-01-31T09:05:07.250Z"})", false },
        { "recording reply", Tool::capture, output,
            R"({"ok":true,"operationId":"$P","recording":true,"keystrokes":true,"startedAt":"2025-01-31T09:05:07.250Z"})", true },
    });
}

TEST(AutomationMCPTools, RecordingControlAndProjectSchemas)
{
    expectOutcomes({
        { "pause with a label", Tool::controlRecording, validation, R"({"action":"pause","label":"x"})", false },
        { "mark with a label", Tool::controlRecording, validation, R"({"action":"mark","label":"demo starts"})", true },
        { "mark without a label", Tool::controlRecording, validation, R"({"action":"mark"})", true },
        { "mark with an empty label", Tool::controlRecording, validation, R"({"action":"mark","label":""})", false },
        { "mark with a label of 121 scalars", Tool::controlRecording, validation, "{\"action\":\"mark\",\"label\":\"" + repeated("\xC3\xA9", 121) + "\"}", false },
        { "mark with a label of 120 scalars", Tool::controlRecording, validation, "{\"action\":\"mark\",\"label\":\"" + repeated("\xC3\xA9", 120) + "\"}", true },
        { "stop reply without project", Tool::controlRecording, output, R"({"ok":true,"operationId":"$P","recording":false,"editorOpen":true,"stopping":true})", false },
        { "stop reply pending", Tool::controlRecording, output,
            R"({"ok":true,"operationId":"$P","recording":false,"editorOpen":true,"stopping":true,"projectPending":true})", true },
        { "pause reply without paused", Tool::controlRecording, output, R"({"ok":true,"operationId":"$P","recording":true,"editorOpen":false})", false },
        { "open without path", Tool::openProject, validation, "{}", false },
        { "open with an empty path", Tool::openProject, validation, R"({"path":""})", false },
        { "open with 1025 scalars", Tool::openProject, validation, "{\"path\":\"/" + repeated("a", 1024) + "\"}", false },
        { "open with 1024 two-byte scalars", Tool::openProject, validation, "{\"path\":\"" + repeated("\xC3\xA9", 1024) + "\"}", true },
        { "open with a NUL inside", Tool::openProject, validation, R"({"path":"a\u0000bcde"})", false },
        { "open reply with opened false", Tool::openProject, output,
            R"({"ok":true,"operationId":"$P","recording":false,"paused":false,"editorOpen":true,"projectId":"$P","path":"/a.kestrovane","opened":false})", false },
        { "text without project, published", Tool::inspectProject, input, R"({"action":"text"})", true },
        { "text without project", Tool::inspectProject, validation, R"({"action":"text"})", false },
        { "captions without project", Tool::inspectProject, validation, R"({"action":"captions"})", false },
        { "preview without project", Tool::inspectProject, validation, R"({"action":"preview"})", false },
        { "info without project", Tool::inspectProject, validation, R"({"action":"info"})", true },
        { "preview maxWidth 63", Tool::inspectProject, validation, R"({"action":"preview","projectId":"$P","maxWidth":63})", false },
        { "preview maxWidth 1025", Tool::inspectProject, validation, R"({"action":"preview","projectId":"$P","maxWidth":1025})", false },
        { "preview maxWidth 64", Tool::inspectProject, validation, R"({"action":"preview","projectId":"$P","maxWidth":64})", true },
        { "preview maxWidth 1024", Tool::inspectProject, validation, R"({"action":"preview","projectId":"$P","maxWidth":1024})", true },
        { "preview maxWidth 512.0", Tool::inspectProject, validation, R"({"action":"preview","projectId":"$P","maxWidth":512.0})", true },
        { "preview at below zero", Tool::inspectProject, validation, R"({"action":"preview","projectId":"$P","at":-0.5})", false },
        { "preview with offset", Tool::inspectProject, validation, R"({"action":"preview","projectId":"$P","offset":0})", false },
        { "captions with at", Tool::inspectProject, validation, R"({"action":"captions","projectId":"$P","at":1})", false },
        { "inspect reply with only the project id", Tool::inspectProject, output, R"({"ok":true,"projectId":"$P"})", false },
        { "inspect preview reply", Tool::inspectProject, output, R"({"ok":true,"projectId":"$P","previewPath":"/tmp/p.jpg","width":512,"height":288})", true },
        { "captions reply without nextOffset", Tool::inspectProject, output,
            R"({"ok":true,"projectId":"$P","recognitionId":null,"pendingRecognition":false,"pendingRecognitionId":null,"offset":0,"limit":200,"total":0,"captions":[]})", false },
        { "captions reply", Tool::inspectProject, output,
            R"({"ok":true,"projectId":"$P","recognitionId":"$J","pendingRecognition":false,"pendingRecognitionId":null,"offset":0,"limit":200,"total":1,"nextOffset":null,
                "captions":[{"id":"$J","text":"hi","audioStart":0,"audioEnd":1,"occurrences":[]}]})", true },
        { "save without project", Tool::saveProject, validation, R"({"path":"/a.kestrovane"})", false },
        { "save with an empty path", Tool::saveProject, input, R"({"projectId":"$P","path":""})", false },
        { "save reply without savedPath", Tool::saveProject, output, R"({"ok":true,"operationId":"$P","projectId":"$P"})", false },
        { "close with discard as a string", Tool::closeProject, validation, R"({"projectId":"$P","discardCapture":"true"})", false },
        { "close reply already closed", Tool::closeProject, output,
            R"({"ok":true,"operationId":"$P","projectId":"$P","closed":false,"alreadyClosed":true,"discarded":false})", true },
        { "close reply without discarded", Tool::closeProject, output, R"({"ok":true,"operationId":"$P","projectId":"$P","closed":true})", false },
    });
}

TEST(AutomationMCPTools, TimelineAndStyleSchemas)
{
    expectOutcomes({
        { "zoom_add at 0", Tool::editTimeline, validation, R"({"action":"zoom_add","projectId":"$P","at":0})", true },
        { "zoom_add without at", Tool::editTimeline, validation, R"({"action":"zoom_add","projectId":"$P"})", false },
        { "level 0.99", Tool::editTimeline, validation, R"({"action":"zoom_add","projectId":"$P","at":1,"level":0.99})", false },
        { "level 1", Tool::editTimeline, validation, R"({"action":"zoom_add","projectId":"$P","at":1,"level":1})", true },
        { "level 4", Tool::editTimeline, validation, R"({"action":"zoom_level","projectId":"$P","id":"$J","level":4})", true },
        { "duration 0", Tool::editTimeline, validation, R"({"action":"zoom_add","projectId":"$P","at":1,"duration":0})", false },
        { "focus outside the frame", Tool::editTimeline, validation, R"({"action":"zoom_add","projectId":"$P","at":1,"focus":{"x":1.2,"y":0}})", false },
        { "trim with only id", Tool::editTimeline, validation, R"({"action":"trim","projectId":"$P","id":"$J"})", false },
        { "trim with id and end", Tool::editTimeline, validation, R"({"action":"trim","projectId":"$P","id":"$J","end":4.5})", true },
        { "speed 8", Tool::editTimeline, validation, R"({"action":"speed","projectId":"$P","id":"$J","speed":8})", true },
        { "speed 8.5", Tool::editTimeline, validation, R"({"action":"speed","projectId":"$P","id":"$J","speed":8.5})", false },
        { "zoom_level with clipId", Tool::editTimeline, validation, R"({"action":"zoom_level","projectId":"$P","id":"$J","level":2,"clipId":"$J"})", false },
        { "id of 37 characters", Tool::editTimeline, input, R"({"action":"trim","projectId":"$P","id":"$J0","end":1})", false },
        { "timeline reply without project", Tool::editTimeline, output, R"({"ok":true,"operationId":"$P","projectId":"$P"})", false },
        { "timeline reply without spanId", Tool::editTimeline, output, R"({"ok":true,"operationId":"$P","projectId":"$P","project":{}})", true },
        { "styles with nothing", Tool::listStyles, validation, "{}", true },
        { "styles with a foreign member", Tool::listStyles, validation, R"({"projectId":"$P","all":true})", false },
        { "look without fields", Tool::editStyle, validation, R"({"action":"look","projectId":"$P"})", false },
        { "look with only shadow", Tool::editStyle, validation, R"({"action":"look","projectId":"$P","shadow":true})", true },
        { "keystrokes scale 3, published", Tool::editStyle, input, R"({"action":"keystrokes","projectId":"$P","scale":3})", true },
        { "keystrokes scale 3", Tool::editStyle, validation, R"({"action":"keystrokes","projectId":"$P","scale":3})", false },
        { "cursor scale 4", Tool::editStyle, validation, R"({"action":"cursor","projectId":"$P","scale":4})", true },
        { "cursor scale 4, published", Tool::editStyle, input, R"({"action":"cursor","projectId":"$P","scale":4})", true },
        { "border Bold", Tool::editStyle, validation, R"({"action":"border","projectId":"$P","preset":"Bold"})", true },
        { "border bold", Tool::editStyle, validation, R"({"action":"border","projectId":"$P","preset":"bold"})", false },
        { "crop clear false", Tool::editStyle, validation, R"({"action":"crop","projectId":"$P","clear":false})", true },
        { "aspect fit without preset", Tool::editStyle, validation, R"({"action":"aspect","projectId":"$P","fit":"cover"})", false },
        { "aspect with fit", Tool::editStyle, validation, R"({"action":"aspect","projectId":"$P","preset":"vertical9x16","fit":"cover"})", true },
        { "shadowOffsetY -40", Tool::editStyle, validation, R"({"action":"look","projectId":"$P","shadowOffsetY":-40})", true },
        { "shadowOffsetY -40.5", Tool::editStyle, validation, R"({"action":"look","projectId":"$P","shadowOffsetY":-40.5})", false },
        { "padding 0.51", Tool::editStyle, validation, R"({"action":"look","projectId":"$P","padding":0.51})", false },
        { "preset of 129 scalars", Tool::editStyle, input, "{\"action\":\"apply_preset\",\"projectId\":\"" + std::string(project) + "\",\"preset\":\"" + repeated("p", 129) + "\"}", false },
    });
}

TEST(AutomationMCPTools, ScreenshotAndExportSchemas)
{
    expectOutcomes({
        { "rectangle with rect", Tool::editScreenshot, validation,
            R"({"action":"annotate","projectId":"$P","kind":"rectangle","rect":{"x":0.1,"y":0.1,"width":0.5,"height":0.5}})", true },
        { "rectangle with from and to", Tool::editScreenshot, validation,
            R"({"action":"annotate","projectId":"$P","kind":"rectangle","from":{"x":0,"y":0},"to":{"x":1,"y":1}})", false },
        { "highlight with color, published", Tool::editScreenshot, input,
            R"({"action":"annotate","projectId":"$P","kind":"highlight","rect":{"x":0,"y":0,"width":1,"height":1},"color":"#FF0000"})", true },
        { "highlight with color", Tool::editScreenshot, validation,
            R"({"action":"annotate","projectId":"$P","kind":"highlight","rect":{"x":0,"y":0,"width":1,"height":1},"color":"#FF0000"})", false },
        { "text without text", Tool::editScreenshot, validation, R"({"action":"annotate","projectId":"$P","kind":"text","at":{"x":0.5,"y":0.5}})", false },
        { "number with only at", Tool::editScreenshot, validation, R"({"action":"annotate","projectId":"$P","kind":"number","at":{"x":0.5,"y":0.5}})", true },
        { "width 1", Tool::editScreenshot, validation, R"({"action":"annotate","projectId":"$P","kind":"number","at":{"x":0,"y":0},"width":1})", true },
        { "width 0", Tool::editScreenshot, validation, R"({"action":"annotate","projectId":"$P","kind":"number","at":{"x":0,"y":0},"width":0})", false },
        { "width 1.01", Tool::editScreenshot, validation, R"({"action":"annotate","projectId":"$P","kind":"number","at":{"x":0,"y":0},"width":1.01})", false },
        { "remove_mosaic index 0", Tool::editScreenshot, validation, R"({"action":"remove_mosaic","projectId":"$P","index":0})", true },
        { "remove_mosaic index -1", Tool::editScreenshot, validation, R"({"action":"remove_mosaic","projectId":"$P","index":-1})", false },
        { "remove_annotation without id", Tool::editScreenshot, validation, R"({"action":"remove_annotation","projectId":"$P"})", false },
        { "configure without settings", Tool::configureExport, validation, R"({"projectId":"$P"})", false },
        { "configure without settings, published", Tool::configureExport, input, R"({"projectId":"$P"})", false },
        { "configure with only mediaKind", Tool::configureExport, validation, R"({"projectId":"$P","settings":{"mediaKind":"video"}})", false },
        { "configure scale and width", Tool::configureExport, validation, R"({"projectId":"$P","settings":{"scale":"2x","width":800}})", false },
        { "configure width", Tool::configureExport, validation, R"({"projectId":"$P","settings":{"width":800}})", true },
        { "export status", Tool::export_, validation, R"({"action":"status","projectId":"$P","jobId":"$J"})", true },
        { "export start without path", Tool::export_, validation, R"({"action":"start","projectId":"$P","jobId":"$J"})", false },
        { "export start", Tool::export_, validation, R"({"action":"start","projectId":"$P","jobId":"$J","path":"/out/x.mp4","settings":{"format":"gif"}})", true },
        { "export start with scale and width", Tool::export_, validation,
            R"({"action":"start","projectId":"$P","jobId":"$J","path":"/out/x.png","settings":{"scale":"2x","width":8}})", false },
        { "export path of 1025", Tool::export_, input, "{\"action\":\"start\",\"projectId\":\"" + std::string(project) + "\",\"jobId\":\"" + other + "\",\"path\":\"/" + repeated("a", 1024) + "\"}", false },
        { "export job id too short", Tool::export_, validation, R"({"action":"cancel","projectId":"$P","jobId":"123"})", false },
        { "start reply with started false", Tool::export_, output, R"({"ok":true,"operationId":"$P","projectId":"$P","jobId":"$J","path":"/x.mp4","started":false})", false },
        { "start reply", Tool::export_, output, R"({"ok":true,"operationId":"$P","projectId":"$P","jobId":"$J","path":"/x.mp4","started":true})", true },
        { "cancel reply with cancelled false", Tool::export_, output, R"({"ok":true,"operationId":"$P","projectId":"$P","jobId":"$J","cancelled":false})", true },
        { "status reply without jobId", Tool::export_, output, R"({"ok":true,"projectId":"$P","state":"done"})", false },
        { "state outside the five", Tool::export_, output, R"({"ok":true,"projectId":"$P","jobId":"$J","state":"queued"})", false },
        { "progress 1", Tool::export_, output, R"({"ok":true,"projectId":"$P","jobId":"$J","state":"exporting","progress":1})", true },
        { "progress 1.5", Tool::export_, output, R"({"ok":true,"projectId":"$P","jobId":"$J","state":"exporting","progress":1.5})", false },
        { "foreign warning code", Tool::export_, output,
            R"({"ok":true,"projectId":"$P","jobId":"$J","state":"done","warning":{"code":"other","message":"m","recoveryPaths":[],"journalPath":"/j"}})", false },
    });
}

TEST(AutomationMCPTools, CaptionSchemas)
{
    expectOutcomes({
        { "set_text without text", Tool::editCaptions, validation, R"({"action":"set_text","projectId":"$P","id":"$J"})", false },
        { "set_text with an extra path", Tool::editCaptions, validation, R"({"action":"set_text","projectId":"$P","id":"$J","text":"hi","path":"/a.srt"})", false },
        { "set_text", Tool::editCaptions, validation, R"({"action":"set_text","projectId":"$P","id":"$J","text":"hi"})", true },
        { "accept_pending", Tool::editCaptions, validation, R"({"action":"accept_pending","projectId":"$P","pendingRecognitionId":"$J"})", true },
        { "accept_pending replacing", Tool::editCaptions, validation, R"({"action":"accept_pending","projectId":"$P","pendingRecognitionId":"$J","replaceManualEdits":true})", true },
        { "discard_pending replacing", Tool::editCaptions, validation, R"({"action":"discard_pending","projectId":"$P","pendingRecognitionId":"$J","replaceManualEdits":true})", false },
        { "split at offset 0", Tool::editCaptions, validation, R"({"action":"split","projectId":"$P","id":"$J","offset":0})", false },
        { "timing ending at 0", Tool::editCaptions, validation, R"({"action":"set_timing","projectId":"$P","id":"$J","audioStart":0,"audioEnd":0})", false },
        { "timing from 0", Tool::editCaptions, validation, R"({"action":"set_timing","projectId":"$P","id":"$J","audioStart":0,"audioEnd":0.5})", true },
        { "empty text", Tool::editCaptions, validation, R"({"action":"set_text","projectId":"$P","id":"$J","text":""})", false },
        { "text of 512 scalars", Tool::editCaptions, validation, "{\"action\":\"set_text\",\"projectId\":\"" + std::string(project) + "\",\"id\":\"" + other + "\",\"text\":\"" + repeated("\xE2\x82\xAC", 512) + "\"}", true },
        { "text of 513 scalars", Tool::editCaptions, validation, "{\"action\":\"set_text\",\"projectId\":\"" + std::string(project) + "\",\"id\":\"" + other + "\",\"text\":\"" + repeated("\xE2\x82\xAC", 513) + "\"}", false },
        { "recognition id too long", Tool::editCaptions, validation, R"({"action":"add","projectId":"$P","recognitionId":"$J0","text":"a","audioStart":0,"audioEnd":1})", false },
        { "export_srt reply", Tool::editCaptions, output, R"({"ok":true,"operationId":"$P","projectId":"$P","path":"/a.srt","cueCount":0,"estimatedCueCount":0})", true },
        { "export_srt reply with op export_srt", Tool::editCaptions, output,
            R"({"ok":true,"operationId":"$P","projectId":"$P","path":"/a.srt","cueCount":0,"estimatedCueCount":0,"op":"export_srt"})", false },
        { "edit reply with no pending", Tool::editCaptions, output,
            R"({"ok":true,"operationId":"$P","projectId":"$P","project":{},"op":"merge","changed":true,"recognitionId":"$J","resolvedPendingRecognitionId":null,"affectedCaptionIds":["$J"],"createdCaptionIds":[]})", true },
        { "generate status without job", Tool::generateCaptions, validation, R"({"action":"status","projectId":"$P"})", false },
        { "generate start without project", Tool::generateCaptions, validation, R"({"action":"start","jobId":"$J"})", false },
        { "generate status", Tool::generateCaptions, validation, R"({"action":"status","projectId":"$P","jobId":"$J"})", true },
        { "job reply all null", Tool::generateCaptions, output,
            R"({"ok":true,"projectId":"$P","jobId":"$J","state":"preparing","runId":null,"progress":null,"disposition":null,"captionsEnabled":null})", true },
        { "job reply without runId", Tool::generateCaptions, output,
            R"({"ok":true,"projectId":"$P","jobId":"$J","state":"preparing","progress":null,"disposition":null,"captionsEnabled":null})", false },
        { "job progress 1", Tool::generateCaptions, output,
            R"({"ok":true,"projectId":"$P","jobId":"$J","state":"generating","runId":"$J","progress":1,"disposition":null,"captionsEnabled":null})", true },
        { "job progress 1.5", Tool::generateCaptions, output,
            R"({"ok":true,"projectId":"$P","jobId":"$J","state":"generating","runId":"$J","progress":1.5,"disposition":null,"captionsEnabled":null})", false },
    });
}

TEST(AutomationMCPTools, HistoryAndVideoAnnotationSchemas)
{
    expectOutcomes({
        { "history without steps", Tool::history, validation, R"({"action":"undo","projectId":"$P"})", true },
        { "history steps 0", Tool::history, validation, R"({"action":"undo","projectId":"$P","steps":0})", false },
        { "history steps 11", Tool::history, validation, R"({"action":"redo","projectId":"$P","steps":11})", false },
        { "history steps 10", Tool::history, validation, R"({"action":"redo","projectId":"$P","steps":10})", true },
        { "history with another member", Tool::history, validation, R"({"action":"undo","projectId":"$P","all":true})", false },
        { "history reply empty", Tool::history, output,
            R"({"ok":true,"operationId":"$P","projectId":"$P","project":{},"action":"undo","requestedSteps":1,"completedSteps":0,"actionNames":[],"stopReason":"empty"})", true },
        { "history reply requesting 0", Tool::history, output,
            R"({"ok":true,"operationId":"$P","projectId":"$P","project":{},"action":"undo","requestedSteps":0,"completedSteps":0,"actionNames":[],"stopReason":"empty"})", false },
        { "highlight with color", Tool::editVideoAnnotations, validation,
            R"({"action":"add","projectId":"$P","kind":"highlight","start":0,"end":1,"rect":{"x":0,"y":0,"width":1,"height":1},"color":"#FFF"})", false },
        { "highlight without color", Tool::editVideoAnnotations, validation,
            R"({"action":"add","projectId":"$P","kind":"highlight","start":0,"end":1,"rect":{"x":0,"y":0,"width":1,"height":1}})", true },
        { "mosaic fading in", Tool::editVideoAnnotations, validation,
            R"({"action":"add","projectId":"$P","kind":"mosaic","start":0,"end":1,"rect":{"x":0,"y":0,"width":1,"height":1},"entrance":"fade"})", false },
        { "mosaic with entrance none", Tool::editVideoAnnotations, validation,
            R"({"action":"add","projectId":"$P","kind":"mosaic","start":0,"end":1,"rect":{"x":0,"y":0,"width":1,"height":1},"entrance":"none"})", true },
        { "mosaic without entrance", Tool::editVideoAnnotations, validation,
            R"({"action":"add","projectId":"$P","kind":"mosaic","start":0,"end":1,"rect":{"x":0,"y":0,"width":1,"height":1}})", true },
        { "text without text", Tool::editVideoAnnotations, validation, R"({"action":"add","projectId":"$P","kind":"text","start":0,"end":1,"at":{"x":0,"y":0}})", false },
        { "number with text", Tool::editVideoAnnotations, validation, R"({"action":"add","projectId":"$P","kind":"number","start":0,"end":1,"at":{"x":0,"y":0},"text":"1"})", false },
        { "arrow with rect", Tool::editVideoAnnotations, validation,
            R"({"action":"add","projectId":"$P","kind":"arrow","start":0,"end":1,"rect":{"x":0,"y":0,"width":1,"height":1}})", false },
        { "arrow", Tool::editVideoAnnotations, validation,
            R"({"action":"add","projectId":"$P","kind":"arrow","start":0,"end":1,"from":{"x":0,"y":0},"to":{"x":1,"y":1},"width":1})", true },
        { "end 0", Tool::editVideoAnnotations, validation, R"({"action":"add","projectId":"$P","kind":"number","start":0,"end":0,"at":{"x":0,"y":0}})", false },
        { "width 0", Tool::editVideoAnnotations, validation, R"({"action":"add","projectId":"$P","kind":"number","start":0,"end":1,"at":{"x":0,"y":0},"width":0})", false },
        { "remove with kind", Tool::editVideoAnnotations, validation, R"({"action":"remove","projectId":"$P","id":"$J","kind":"text"})", false },
        { "remove", Tool::editVideoAnnotations, validation, R"({"action":"remove","projectId":"$P","id":"$J"})", true },
    });
}

TEST(ContractSchemaValidator, NamesTheToolAndTheFailingPath)
{
    auto problem = ContractSchemaValidator::violation(Tool::editTimeline, validation, call(R"({"action":"speed","projectId":"$P","id":"$J","speed":9})"));
    ASSERT_TRUE(problem);
    EXPECT_NE(problem->find("edit_timeline"), std::string::npos) << *problem;
    EXPECT_NE(problem->find("<root>[speed]"), std::string::npos) << *problem;

    auto nul = ContractSchemaValidator::violation(Tool::openProject, validation, call(R"({"path":"/a\u0000b"})"));
    ASSERT_TRUE(nul);
    EXPECT_NE(nul->find("$.path"), std::string::npos) << *nul;
}

}
