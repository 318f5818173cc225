#include "app/automation/router/AutomationCommandRouter.h"
#include "app/automation/router/wire/tests/RecordingCommandHandlers.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace kestrovane::automationCommandRouterScreenshotCommandsTests {
namespace {

using namespace AutomationCommandRouter;
using nlohmann::json;
using enum AutomationWireCommand;

const Uuid projectA = *Uuid::fromString("A0000000-0000-4000-8000-00000000000A");

// The screenshot handlers answer what the test sets and record what the router passed them.
class ScreenshotHandlers : public test::RecordingCommandHandlers {
public:
    std::optional<AutomationScreenshotTarget> shotTarget;
    AutomationScreenshotCaptureResult capture { projectA.string(), test::namedSnapshot(projectA, "Shot"), std::nullopt };
    std::exception_ptr shotError;
    AutomationRecognizedTextResult recognized { projectA, {} };
    std::optional<AutomationAnnotationRequest> annotation;
    std::optional<std::string> removedAnnotation;
    std::optional<AutomationRectInfo> mosaic;
    std::optional<double> removedMosaic;

    void automationCaptureScreenshot(const AutomationScreenshotTarget& target, SharedRecoveryProcessLease*,
        AutomationHandlerCompletion<AutomationScreenshotCaptureResult> completion) override
    {
        calls.push_back("automationCaptureScreenshot");
        shotTarget = target;
        if (shotError)
            return completion(AutomationHandlerResult<AutomationScreenshotCaptureResult>::failure(shotError));
        completion(AutomationHandlerResult<AutomationScreenshotCaptureResult>::success(capture));
    }
    void automationRecognizedText(AutomationHandlerCompletion<AutomationRecognizedTextResult> completion) override
    {
        calls.push_back("automationRecognizedText");
        completion(AutomationHandlerResult<AutomationRecognizedTextResult>::success(recognized));
    }
    void automationAddAnnotation(const AutomationAnnotationRequest& request, AutomationHandlerCompletion<AutomationProjectInfo> completion) override
    {
        annotation = request;
        edited("automationAddAnnotation", completion);
    }
    void automationRemoveAnnotation(const std::string& id, AutomationHandlerCompletion<AutomationProjectInfo> completion) override
    {
        removedAnnotation = id;
        edited("automationRemoveAnnotation", completion);
    }
    void automationAddMosaicRegion(const AutomationRectInfo& rect, AutomationHandlerCompletion<AutomationProjectInfo> completion) override
    {
        mosaic = rect;
        edited("automationAddMosaicRegion", completion);
    }
    void automationRemoveMosaicRegion(double index, AutomationHandlerCompletion<AutomationProjectInfo> completion) override
    {
        removedMosaic = index;
        edited("automationRemoveMosaicRegion", completion);
    }

private:
    void edited(std::string call, const AutomationHandlerCompletion<AutomationProjectInfo>& completion)
    {
        calls.push_back(std::move(call));
        completion(AutomationHandlerResult<AutomationProjectInfo>::success(test::namedSnapshot(projectA, "Edited")));
    }
};

struct ScreenshotCommandsTest : ::testing::Test, test::RecoveryStorageFixture {
    ScreenshotHandlers handlers;
    SharedRecoveryProcessLease lease { storageRoot(), SharedRecoveryProcessLease::sharedLockFilename };
    std::vector<LogRecord> lines;
    ScopedLogCapture capture { [this](const LogRecord& record) { lines.push_back(record); } };

    json reply(AutomationWireCommand command, const json& request)
    {
        std::optional<std::string> answered;
        screenshotCommandResponse(command, request, handlers, lease, [&](std::optional<std::string> line) { answered = std::move(line); });
        EXPECT_TRUE(answered);
        return json::parse(answered.value_or("null"));
    }
};

json window(std::uint32_t id, std::string app)
{
    return { { "number", id }, { "owner", std::move(app) }, { "title", "Notes" }, { "layer", 0 }, { "onScreen", true },
        { "bounds", { { "X", 0 }, { "Y", 0 }, { "Width", 400 }, { "Height", 300 } } } };
}

TEST_F(ScreenshotCommandsTest, ShotRepliesCarryTheCaptureContextOfTheirTarget)
{
    handlers.capturedWindowList = { window(3, "Editor") };
    handlers.onScreenWindowList = { window(3, "Editor") };
    struct Case {
        const char* name;
        json request;
        std::optional<Rect> capturedArea;
        AutomationScreenshotTarget target;
        std::function<void(const json&)> context;
    };
    const Case cases[] = {
        { "no target", json::object(), std::nullopt, { AutomationScreenshotTarget::MainDisplay {} },
            [](const json& reply) {
                EXPECT_FALSE(reply.contains("capturedWindow"));
                EXPECT_FALSE(reply.contains("coveringWindows"));
            } },
        { "a whole window", { { "windowId", 3 } }, std::nullopt, { AutomationScreenshotTarget::Window { 3 } },
            [](const json& reply) {
                EXPECT_EQ(reply["capturedWindow"], (json { { "id", 3 }, { "app", "Editor" }, { "title", "Notes" } }));
            } },
        { "a window area", { { "windowId", 3 }, { "windowArea", { { "x", 1 }, { "y", 2 }, { "w", 30 }, { "h", 40 } } } }, Rect { 1, 2, 30, 40 },
            { AutomationScreenshotTarget::Window { 3, WindowCaptureCrop::windowArea({ 1, 2, 30, 40 }) } },
            [](const json& reply) {
                EXPECT_EQ(reply["capturedWindow"]["windowArea"], (json { { "x", 1 }, { "y", 2 }, { "width", 30 }, { "height", 40 } }));
            } },
        { "an area", { { "area", { { "x", 10 }, { "y", 10 }, { "w", 50 }, { "h", 50 } } } }, std::nullopt,
            { AutomationScreenshotTarget::Area { { 10, 10, 50, 50 } } },
            [](const json& reply) {
                ASSERT_EQ(reply["coveringWindows"].size(), 1u);
                EXPECT_EQ(reply["coveringWindows"][0]["id"], 3);
            } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        handlers.capture.capturedWindowArea = testCase.capturedArea;
        const json answer = reply(shot, testCase.request);
        EXPECT_EQ(answer["ok"], true);
        EXPECT_EQ(answer["captured"], true);
        EXPECT_EQ(answer["projectId"], projectA.string());
        EXPECT_FALSE(answer.contains("projectPending"));
        EXPECT_EQ(handlers.shotTarget, testCase.target);
        testCase.context(answer);
    }
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().message.find("[auto] shot OK"), std::string::npos);
}

TEST_F(ScreenshotCommandsTest, APendingProjectIsASuccessThatStillCarriesTheContext)
{
    handlers.capturedWindowList = { window(3, "Editor") };
    handlers.capture.project.reset();
    const json answer = reply(shot, { { "windowId", 3 } });
    EXPECT_EQ(answer["ok"], true);
    EXPECT_EQ(answer["captured"], true);
    EXPECT_EQ(answer["projectPending"], true);
    EXPECT_EQ(answer["projectId"], projectA.string());
    EXPECT_EQ(answer["capturedWindow"]["id"], 3);
}

TEST_F(ScreenshotCommandsTest, ArgumentRefusalsCallNoHandler)
{
    struct Case {
        AutomationWireCommand command;
        json request;
        std::string error;
    };
    const Case cases[] = {
        { shot, { { "windowId", 3 }, { "excludeTitleBar", true }, { "windowArea", { { "x", 0 }, { "y", 0 }, { "w", 10 }, { "h", 10 } } } },
            "shot accepts either \"windowArea\" or \"excludeTitleBar\", not both" },
        { editAnnotate, { { "kind", "   " } }, "edit.annotate requires a non-empty \"kind\"" },
        { editAnnotateRemove, { { "id", "" } }, "edit.annotate.remove requires a non-empty \"id\"" },
        { editMosaic, { { "rect", { { "x", 0.1 } } } }, "edit.mosaic requires a \"rect\" {x, y, w, h} in 0-1 image fractions" },
        { editMosaicRemove, { { "index", true } }, "edit.mosaic.remove requires a numeric \"index\" from project.mosaic" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.error);
        EXPECT_EQ(reply(testCase.command, testCase.request), (json { { "ok", false }, { "code", "invalid_arguments" }, { "error", testCase.error } }));
    }
    EXPECT_TRUE(handlers.calls.empty());
}

TEST_F(ScreenshotCommandsTest, HandlerFailuresAreFailureRepliesWithTheirReasonCode)
{
    handlers.shotError = std::make_exception_ptr(AutomationCommandError::busy());
    EXPECT_EQ(reply(shot, json::object()),
        (json { { "ok", false }, { "code", "recording_lifecycle_busy" }, { "error", "recording lifecycle is busy" }, { "reasonCode", "recording_lifecycle_busy" } }));
    EXPECT_EQ(reply(editAnnotate, { { "kind", "text" }, { "text", 5 } }),
        (json { { "ok", false }, { "code", "edit_failed" }, { "error", "\"text\" must be a string" }, { "reasonCode", "edit_failed" } }));
    EXPECT_EQ(handlers.calls, std::vector<std::string> { "automationCaptureScreenshot" });
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().message.find("[auto] edit.annotate FAILED"), std::string::npos);
    EXPECT_EQ(lines.back().renderedText().find("must be a string"), std::string::npos) << "the error text is private";
}

TEST_F(ScreenshotCommandsTest, TheEditCommandsPassTheirArgumentsAndAnswerTheProject)
{
    const json annotated = reply(editAnnotate,
        { { "kind", " arrow " }, { "from", { { "x", 0.1 }, { "y", 0.2 } } }, { "to", { { "x", 0.3 }, { "y", 0.4 } } }, { "text", "  keep  " },
            { "color", "" }, { "width", 3 } });
    EXPECT_EQ(annotated["ok"], true);
    EXPECT_EQ(annotated["project"]["name"], "Edited");
    ASSERT_TRUE(handlers.annotation);
    EXPECT_EQ(handlers.annotation->kind, "arrow");
    EXPECT_EQ(handlers.annotation->from, (AutomationPointInfo { 0.1, 0.2 }));
    EXPECT_EQ(handlers.annotation->to, (AutomationPointInfo { 0.3, 0.4 }));
    EXPECT_EQ(handlers.annotation->text, "  keep  ");
    EXPECT_EQ(handlers.annotation->color, "");
    EXPECT_EQ(handlers.annotation->width, 3);

    EXPECT_EQ(reply(editAnnotateRemove, { { "id", " A1 " } })["ok"], true);
    EXPECT_EQ(handlers.removedAnnotation, "A1");
    EXPECT_EQ(reply(editMosaic, { { "rect", { { "x", 0.1 }, { "y", 0.2 }, { "width", 0.3 }, { "h", 0.4 } } } })["ok"], true);
    EXPECT_EQ(handlers.mosaic, (AutomationRectInfo { 0.1, 0.2, 0.3, 0.4 }));
    EXPECT_EQ(reply(editMosaicRemove, { { "index", "1" } })["ok"], true);
    EXPECT_EQ(handlers.removedMosaic, 1);
    EXPECT_EQ(reply(editMosaicRemove, { { "index", 2.5 } })["ok"], true);
    EXPECT_EQ(handlers.removedMosaic, 2.5);
}

TEST_F(ScreenshotCommandsTest, RecognizedTextIsAnsweredWithItsLines)
{
    EXPECT_EQ(reply(projectText, json::object()), (json { { "ok", true }, { "projectId", projectA.string() }, { "text", "" }, { "lines", json::array() } }));
    handlers.recognized.recognizedText = { "Hello\nWorld", { { "Hello", { 0.1, 0.1, 0.2, 0.05 } }, { "World", { 0.1, 0.2, 0.2, 0.05 } } } };
    const json answer = reply(projectText, json::object());
    EXPECT_EQ(answer["text"], "Hello\nWorld");
    EXPECT_EQ(answer["lines"][1], (json { { "text", "World" }, { "rect", { { "x", 0.1 }, { "y", 0.2 }, { "width", 0.2 }, { "height", 0.05 } } } }));
    EXPECT_EQ(json::parse(recognizedTextResponse({ "\xff", {} }, projectA)), (json { { "ok", false }, { "code", "encoding_failed" }, { "error", "could not encode the recognized text" } }));
}

TEST_F(ScreenshotCommandsTest, OtherCommandsAreNotTheScreenshotBuilders)
{
    bool called = false;
    screenshotCommandResponse(ping, json::object(), handlers, lease, [&](std::optional<std::string> line) {
        called = true;
        EXPECT_FALSE(line);
    });
    EXPECT_TRUE(called);
}

}
}
