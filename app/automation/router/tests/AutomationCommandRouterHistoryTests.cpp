#include "app/automation/router/AutomationCommandRouter.h"
#include "app/automation/router/wire/tests/RecordingCommandHandlers.h"

#include <gtest/gtest.h>

namespace kestrovane::automationCommandRouterHistoryTests {
namespace {

using namespace AutomationCommandRouter;
using nlohmann::json;
using test::editFailed;
using test::RecordingCommandHandlers;
using test::replyOf;
using StopReason = AutomationHistoryResult::StopReason;

const std::string stepsMessage = "history steps must be an integer from 1 through 10";
const std::string projectText = "7C3C8F9A-1B2D-4E5F-8A9B-0C1D2E3F4A5B";

struct HistoryTest : ::testing::Test {
    RecordingCommandHandlers handlers;

    json history(const json& request)
    {
        return json::parse(replyOf([&](Completion completion) { historyCommandResponse(request, handlers, std::move(completion)); }));
    }
    json keystrokes(const json& request)
    {
        return json::parse(replyOf([&](Completion completion) { keystrokeCommandResponse(request, handlers, std::move(completion)); }));
    }
};

json snapshotReply(json members)
{
    json reply { { "ok", true }, { "projectId", projectText }, { "project", AutomationProjectInfo::encode(test::namedSnapshot(*Uuid::fromString(projectText), "Demo")) } };
    reply.update(members);
    return reply;
}

TEST_F(HistoryTest, ArgumentsAreCheckedActionFirst)
{
    struct Case {
        const char* name;
        json request;
        std::optional<int> steps;
        std::optional<std::string> error;
    };
    const Case cases[] = {
        { "no steps", { { "action", "undo" } }, 1, std::nullopt },
        { "three as a float", { { "action", "redo" }, { "steps", 3.0 } }, 3, std::nullopt },
        { "ten", { { "action", "undo" }, { "steps", 10 } }, 10, std::nullopt },
        { "text", { { "action", "undo" }, { "steps", "3" } }, std::nullopt, stepsMessage },
        { "true", { { "action", "undo" }, { "steps", true } }, std::nullopt, stepsMessage },
        { "null", { { "action", "undo" }, { "steps", nullptr } }, std::nullopt, stepsMessage },
        { "fraction", { { "action", "undo" }, { "steps", 2.5 } }, std::nullopt, stepsMessage },
        { "zero", { { "action", "undo" }, { "steps", 0 } }, std::nullopt, stepsMessage },
        { "eleven", { { "action", "undo" }, { "steps", 11 } }, std::nullopt, stepsMessage },
        { "capitalised action", { { "action", "Undo" } }, std::nullopt, "history action must be undo or redo" },
        { "no action", json::object(), std::nullopt, "history action must be undo or redo" },
        { "both wrong", { { "action", " undo" }, { "steps", 0 } }, std::nullopt, "history action must be undo or redo" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        handlers.historyRequests.clear();
        const auto reply = history(testCase.request);
        if (testCase.error) {
            EXPECT_EQ(reply, editFailed(*testCase.error));
            EXPECT_TRUE(handlers.historyRequests.empty());
        } else {
            ASSERT_EQ(handlers.historyRequests.size(), 1u);
            EXPECT_EQ(handlers.historyRequests[0].second, *testCase.steps);
        }
    }
}

TEST_F(HistoryTest, RepliesReportTheStepsPerformed)
{
    struct Case {
        const char* name;
        std::vector<std::string> undo;
        std::vector<std::string> redo;
        std::optional<std::size_t> blocksAfter;
        json request;
        json members;
    };
    const Case cases[] = {
        { "an empty history", {}, {}, std::nullopt, { { "action", "undo" } },
            { { "action", "undo" }, { "requestedSteps", 1 }, { "completedSteps", 0 }, { "actionNames", json::array() }, { "stopReason", "empty" } } },
        { "all steps", { "Trim", "Zoom" }, {}, std::nullopt, { { "action", "undo" }, { "steps", 2 } },
            { { "action", "undo" }, { "requestedSteps", 2 }, { "completedSteps", 2 }, { "actionNames", { "Zoom", "Trim" } }, { "stopReason", "completed" } } },
        { "redo runs out", {}, { "Split", "Speed" }, std::nullopt, { { "action", "redo" }, { "steps", 5 } },
            { { "action", "redo" }, { "requestedSteps", 5 }, { "completedSteps", 2 }, { "actionNames", { "Speed", "Split" } }, { "stopReason", "empty" } } },
        { "blocked at once", { "Trim" }, {}, 0, { { "action", "undo" } },
            { { "ok", false }, { "code", "history_blocked" }, { "error", "Finish the current edit before continuing history." },
                { "details", "Completed steps and committed input are retained. Inspect the returned project before deciding what to do next." },
                { "action", "undo" }, { "requestedSteps", 1 }, { "completedSteps", 0 }, { "actionNames", json::array() }, { "stopReason", "blocked" } } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        handlers.undoNames = testCase.undo;
        handlers.redoNames = testCase.redo;
        handlers.historyBlocksAfter = testCase.blocksAfter;
        EXPECT_EQ(history(testCase.request), snapshotReply(testCase.members));
    }
}

TEST_F(HistoryTest, FailuresComeFromTheFailureBuilder)
{
    handlers.hasEditor = false;
    EXPECT_EQ(history({ { "action", "undo" } }), (json { { "ok", false }, { "code", "no_editor" }, { "error", "no editor is open" }, { "reasonCode", "no_editor" } }));
    EXPECT_EQ(keystrokes({ { "visible", true } }), (json { { "ok", false }, { "code", "no_editor" }, { "error", "no editor is open" }, { "reasonCode", "no_editor" } }));
    AutomationCommandHandlers base;
    EXPECT_EQ(json::parse(replyOf([&](Completion completion) { historyCommandResponse({ { "action", "redo" } }, base, std::move(completion)); })),
        editFailed("automationEditorViewModel is not available in this build"));
}

AutomationHistoryResult historyResult(StopReason reason, std::vector<std::string> names)
{
    // A snapshot that cannot be encoded: the edit happened, the reply cannot show it.
    AutomationProjectInfo broken = test::namedSnapshot(*Uuid::fromString(projectText), "Demo");
    broken.encodingFailure = "a span lost its clip";
    return { AutomationHistoryAction::undo, 3, std::move(names), reason, broken };
}

TEST_F(HistoryTest, AnUndeliverableSnapshotFallsBackToTheHistoryMembers)
{
    const json unknown { { "ok", false }, { "code", "outcome_unknown" },
        { "error", "the operation completed, but Kestrovane could not encode the updated project snapshot" },
        { "details", "Do not retry this operation. Inspect this exact project before making another change." }, { "projectId", projectText },
        { "action", "undo" }, { "requestedSteps", 3 }, { "completedSteps", 1 }, { "actionNames", { "Trim" } }, { "stopReason", "completed" },
        { "snapshotUnavailable", true } };
    EXPECT_EQ(json::parse(historyResponse(historyResult(StopReason::completed, { "Trim" }), maximumProjectResponseBytes)), unknown);

    auto blocked = unknown;
    blocked.update({ { "code", "history_blocked" }, { "error", "Finish the current edit before continuing history." },
        { "details", "Completed steps and committed input are retained. Inspect the returned project before deciding what to do next." },
        { "stopReason", "blocked" } });
    EXPECT_EQ(json::parse(historyResponse(historyResult(StopReason::blocked, { "Trim" }), maximumProjectResponseBytes)), blocked);
}

TEST_F(HistoryTest, NamesAreBoundedOnlyWhenTheFallbackIsTooLarge)
{
    const std::string longName(3000, 'a');
    const auto result = historyResult(StopReason::completed, { longName, "Trim" });
    const auto whole = historyResponse(result, maximumProjectResponseBytes);
    EXPECT_EQ(json::parse(whole)["actionNames"][0], longName);
    EXPECT_FALSE(json::parse(whole).contains("actionNamesTruncated"));
    EXPECT_EQ(historyResponse(result, whole.size()), whole);

    const auto bounded = json::parse(historyResponse(result, whole.size() - 1));
    EXPECT_EQ(bounded["actionNames"], (json { std::string(1013, 'a'), "Trim" }));
    EXPECT_EQ(bounded["actionNamesTruncated"], true);
    EXPECT_EQ(bounded["completedSteps"], 2);
}

TEST_F(HistoryTest, ABoundedNameNeverExceedsItsEncodingAndNeverCutsAScalar)
{
    const std::string euro = "\u20ac"; // three bytes, written as they are
    const std::string quote = "\""; // two bytes once escaped
    struct Case {
        const char* name;
        std::string input;
        std::string expected;
    };
    const Case cases[] = {
        { "empty", "", "" },
        { "short", "Trim", "Trim" },
        { "exactly 1024 bytes", std::string(1013, 'a'), std::string(1013, 'a') },
        { "1025 bytes", std::string(1014, 'a'), std::string(1013, 'a') },
        { "a scalar that would straddle the limit", std::string(1011, 'a') + euro, std::string(1011, 'a') },
        { "a scalar that ends on the limit", std::string(1010, 'a') + euro + "b", std::string(1010, 'a') + euro },
        { "escapes count", std::string(1012, 'a') + quote, std::string(1012, 'a') },
        { "control characters count as escapes", std::string(1007, 'a') + "\x01", std::string(1007, 'a') + "\x01" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto bounded = historyBoundedActionName(testCase.input);
        EXPECT_EQ(bounded, testCase.expected);
        EXPECT_LE(json({ { "name", bounded } }).size(), 1024u);
    }
}

TEST_F(HistoryTest, KeystrokeArgumentsAreCheckedInOrder)
{
    const std::string scaleMessage = "keystroke scale must be a finite JSON number from 0.5 through 2";
    struct Case {
        const char* name;
        json request;
        std::optional<bool> visible;
        std::optional<double> scale;
        std::optional<std::string> error;
    };
    const Case cases[] = {
        { "visible only", { { "visible", true } }, true, std::nullopt, std::nullopt },
        { "smallest scale", { { "scale", 0.5 } }, std::nullopt, 0.5, std::nullopt },
        { "largest scale", { { "scale", 2 } }, std::nullopt, 2, std::nullopt },
        { "both", { { "visible", false }, { "scale", 1.25 } }, false, 1.25, std::nullopt },
        { "too small", { { "scale", 0.49 } }, std::nullopt, std::nullopt, scaleMessage },
        { "too large", { { "scale", 2.01 } }, std::nullopt, std::nullopt, scaleMessage },
        { "text scale", { { "scale", "1" } }, std::nullopt, std::nullopt, scaleMessage },
        { "null scale", { { "visible", true }, { "scale", nullptr } }, std::nullopt, std::nullopt, scaleMessage },
        { "nothing", json::object(), std::nullopt, std::nullopt, "edit.keystrokes needs visible and/or scale" },
        { "visible first", { { "visible", "yes" }, { "scale", 5 } }, std::nullopt, std::nullopt, "visible must be a JSON boolean" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        handlers.keystrokeRequests.clear();
        const auto reply = keystrokes(testCase.request);
        if (testCase.error) {
            EXPECT_EQ(reply, editFailed(*testCase.error));
            EXPECT_TRUE(handlers.keystrokeRequests.empty());
            continue;
        }
        EXPECT_EQ(reply, snapshotReply(json::object()));
        ASSERT_EQ(handlers.keystrokeRequests.size(), 1u);
        EXPECT_EQ(handlers.keystrokeRequests[0].visible, testCase.visible);
        EXPECT_EQ(handlers.keystrokeRequests[0].scale, testCase.scale);
    }
}

TEST_F(HistoryTest, AKeystrokeHandlerErrorIsTheReply)
{
    handlers.keystrokeError = std::make_exception_ptr(AutomationCommandError::editFailed("this recording has no recorded keystrokes to show, hide or resize"));
    EXPECT_EQ(keystrokes({ { "visible", true } }), editFailed("this recording has no recorded keystrokes to show, hide or resize"));
}

}
}
