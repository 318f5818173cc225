#include "app/automation/router/tests/CommandCaseTable.h"

#include <gtest/gtest.h>

namespace kestrovane::automationCommandRouterFramingCommandsTests {
namespace {

using namespace AutomationCommandRouter;
using enum AutomationWireCommand;
using nlohmann::json;
using namespace test;

const json framed { { "ok", true }, { "projectId", RecordingCommandHandlers::projectID.string() }, { "project", AutomationProjectInfo::encode(RecordingCommandHandlers::projectSnapshot()) } };
const std::string booleanMessage = " must be a boolean (true/false, on/off, yes/no, or 1/0)";
const std::string rectMessage = "\"rect\" must be an object with numeric x, y, w and h";
const std::string awaitCall = "automationAwaitSourceAspectRatio attempts=20 interval=0.1";

TEST(AutomationCommandRouterFramingCommands, CursorAspectAndCropReadCallAndAnswerInTheirOrder)
{
    const std::vector<std::string> lookup { "automationEditorViewModel" };
    auto after = [&](const std::vector<std::string>& first, const std::string& call) {
        auto calls = first;
        calls.push_back(call);
        return calls;
    };
    const auto noEditor = json { { "ok", false }, { "code", "no_editor" }, { "error", AutomationCommandError::noEditor().description() }, { "reasonCode", "no_editor" } };
    const std::vector<CommandCase> cases = {
        { "cursor with all three", editCursor, { { "visible", "on" }, { "style", " arrow " }, { "scale", "1.5" } },
            after(lookup, "automationSetCursor visible=true style=[arrow] scale=1.5"), framed, { okLine("edit.cursor") } },
        { "cursor with maybe reads no further", editCursor, { { "visible", "maybe" }, { "style", 4 }, { "scale", true } }, {},
            editFailedReply("\"visible\"" + booleanMessage), { failedLine("edit.cursor") } },
        { "cursor style that is no text", editCursor, { { "style", 4 }, { "scale", true } }, {}, editFailedReply("\"style\" must be a string"),
            { failedLine("edit.cursor") } },
        { "cursor scale true", editCursor, { { "scale", true } }, {}, editFailedReply("\"scale\" must be a number"), { failedLine("edit.cursor") } },
        { "cursor with an empty style lets the handler decide", editCursor, { { "style", "" } },
            after(lookup, "automationSetCursor visible=none style=[] scale=none"), framed, { okLine("edit.cursor") } },
        { "cursor without an editor", editCursor, { { "visible", false } }, lookup, noEditor, { failedLine("edit.cursor") },
            [](auto& h) { h.hasEditor = false; } },
        { "aspect", editAspect, { { "preset", " 16:9 " }, { "fit", "" } }, { "automationSetAspect preset=[16:9] fit=[]" }, framed,
            { okLine("edit.aspect", "preset=16:9") } },
        { "aspect without a preset", editAspect, json::object(), {}, refusalReply("edit.aspect requires a non-empty \"preset\" (" + aspectPresetList() + ")"), {} },
        { "aspect with a blank preset", editAspect, { { "preset", "  " } }, {}, refusalReply("edit.aspect requires a non-empty \"preset\" (" + aspectPresetList() + ")"), {} },
        { "aspect with a numeric fit", editAspect, { { "preset", "square" }, { "fit", 1 } }, {}, editFailedReply("\"fit\" must be a string"),
            { failedLine("edit.aspect") } },
        { "aspect the handler refuses", editAspect, { { "preset", "wide" } }, { "automationSetAspect preset=[wide] fit=none" },
            editFailedReply("unknown aspect preset"), { failedLine("edit.aspect") },
            [](auto& h) { h.failures["automationSetAspect"] = std::make_exception_ptr(AutomationCommandError::editFailed("unknown aspect preset")); } },
        { "crop by a spelled-out rectangle", editCrop, { { "rect", { { "x", 0.1 }, { "y", 0.1 }, { "width", 0.5 }, { "height", 0.5 } } } },
            after(lookup, "automationSetCrop rect=[0.1,0.1,0.5,0.5] ratio=none clear=none"), framed, { okLine("edit.crop") } },
        { "crop by half a rectangle", editCrop, { { "rect", { { "x", 0.1 } } }, { "clear", "maybe" } }, {}, editFailedReply(rectMessage),
            { failedLine("edit.crop") } },
        { "clearing alone waits for nothing", editCrop, { { "clear", true } }, after(lookup, "automationSetCrop rect=none ratio=none clear=true"), framed,
            { okLine("edit.crop") } },
        { "a ratio waits for the source's shape first", editCrop, { { "ratio", " 4:3 " } },
            after(after(lookup, awaitCall), "automationSetCrop rect=none ratio=[4:3] clear=none"), framed, { okLine("edit.crop") } },
        { "a wait that gives up still crops", editCrop, { { "ratio", "4:3" } },
            after(after(lookup, awaitCall), "automationSetCrop rect=none ratio=[4:3] clear=none"), framed, { okLine("edit.crop") },
            [](auto& h) { h.failures["automationAwaitSourceAspectRatio"] = std::make_exception_ptr(AutomationCommandError::editFailed("timed out")); } },
        { "a wait whose editor closed crops nothing", editCrop, { { "ratio", "4:3" } }, after(lookup, awaitCall), noEditor,
            { failedLine("edit.crop") },
            [](auto& h) { h.failures["automationAwaitSourceAspectRatio"] = std::make_exception_ptr(AutomationCommandError::noEditor()); } },
        { "crop with clear false lets the handler refuse", editCrop, { { "clear", false } },
            after(lookup, "automationSetCrop rect=none ratio=none clear=false"), framed, { okLine("edit.crop") } },
        { "crop with a clear flag of 2", editCrop, { { "clear", 2 } }, {}, editFailedReply("\"clear\"" + booleanMessage), { failedLine("edit.crop") } },
        { "crop without an editor", editCrop, { { "ratio", "4:3" } }, lookup, noEditor, { failedLine("edit.crop") }, [](auto& h) { h.hasEditor = false; } },
        { "crop the handler refuses", editCrop, { { "clear", "yes" } }, after(lookup, "automationSetCrop rect=none ratio=none clear=true"),
            editFailedReply("no crop to clear"), { failedLine("edit.crop") },
            [](auto& h) { h.failures["automationSetCrop"] = std::make_exception_ptr(AutomationCommandError::editFailed("no crop to clear")); } },
    };
    test::expectCommandCases(cases);
}

TEST(AutomationCommandRouterFramingCommands, TheFramingBuilderAnswersOnlyAspectAndCrop)
{
    RecordingCommandHandlers handlers;
    for (const auto command : { editCursor, editTrim, ping }) {
        SCOPED_TRACE(std::string(rawValue(command)));
        EXPECT_EQ(json::parse(test::replyOf([&](Completion completion) { framingCommandResponse(command, json::object(), handlers, std::move(completion)); })),
            refusalReply("internal routing error", "internal_error"));
    }
    EXPECT_TRUE(handlers.calls.empty());
}

}
}
