#include "app/automation/ledgers/AutomationPreviewRenderer.h"
#include "app/automation/router/AutomationCommandRouter.h"
#include "app/automation/router/wire/tests/RecordingCommandHandlers.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>
#include <stdexcept>

namespace kestrovane::automationCommandRouterPreviewTests {
namespace {

using namespace AutomationCommandRouter;
using nlohmann::json;

const Uuid projectA = *Uuid::fromString("A0000000-0000-4000-8000-00000000000A");
constexpr const char* readOnly = "project.preview is read-only: nothing changed, so this call is safe to make again.";

// The preview handler answers what the test sets and notes what the router passed it.
class PreviewHandlers : public test::RecordingCommandHandlers {
public:
    std::optional<std::pair<std::optional<double>, std::optional<double>>> asked;
    std::exception_ptr previewError;
    AutomationPreviewResult preview;

    void automationRenderedPreview(std::optional<double> at, std::optional<double> maxWidth,
        AutomationHandlerCompletion<AutomationPreviewResult> completion) override
    {
        calls.push_back("automationRenderedPreview");
        asked = { at, maxWidth };
        if (previewError)
            return completion(AutomationHandlerResult<AutomationPreviewResult>::failure(previewError));
        completion(AutomationHandlerResult<AutomationPreviewResult>::success(preview));
    }
};

struct PreviewCommandTest : ::testing::Test {
    PreviewHandlers handlers;
    std::vector<LogRecord> lines;
    ScopedLogCapture capture { [this](const LogRecord& record) { lines.push_back(record); } };

    json reply(const json& request)
    {
        std::optional<std::string> answered;
        previewCommandResponse(request, handlers, [&](std::string line) { answered = std::move(line); });
        EXPECT_TRUE(answered);
        return json::parse(answered.value_or("null"));
    }
};

TEST_F(PreviewCommandTest, BadArgumentsAreRefusedBeforeAnyRender)
{
    struct Case {
        const char* name;
        json request;
        std::string error;
    };
    const Case cases[] = {
        { "negative time", { { "at", -0.5 } }, "\"at\" must be a number of timeline seconds, 0 or greater" },
        { "time not a number", { { "at", "x" } }, "\"at\" must be a number" },
        { "width not a number", { { "at", 1 }, { "maxWidth", true } }, "\"maxWidth\" must be a number" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(reply(testCase.request), (json { { "ok", false }, { "code", "preview_invalid_argument" }, { "error", testCase.error }, { "details", readOnly } }));
        EXPECT_TRUE(handlers.calls.empty());
    }
}

TEST_F(PreviewCommandTest, TimeAndWidthReachTheHandlerAsSent)
{
    struct Case {
        const char* name;
        json request;
        std::optional<double> at;
        std::optional<double> maxWidth;
    };
    const Case cases[] = {
        { "neither", json::object(), std::nullopt, std::nullopt },
        { "null time", { { "at", nullptr } }, std::nullopt, std::nullopt },
        { "zero and a fraction", { { "at", 0 }, { "maxWidth", 100.5 } }, 0.0, 100.5 },
        { "numeric text", { { "at", " 2.5 " }, { "maxWidth", 5000 } }, 2.5, 5000.0 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        reply(testCase.request);
        ASSERT_TRUE(handlers.asked);
        EXPECT_EQ(handlers.asked->first, testCase.at);
        EXPECT_EQ(handlers.asked->second, testCase.maxWidth);
    }
}

TEST_F(PreviewCommandTest, FailuresCarryTheirPreviewCode)
{
    struct Case {
        const char* name;
        std::exception_ptr error;
        std::string code;
        std::string message;
    };
    const Case cases[] = {
        { "no editor", std::make_exception_ptr(AutomationCommandError::noEditor()), "project_not_open", "no editor is open" },
        { "the renderer's own", std::make_exception_ptr(AutomationPreviewRenderer::Failure("preview_too_large", "too large")), "preview_too_large",
            "too large" },
        { "an argument", std::make_exception_ptr(AutomationCommandError::editFailed("bad width")), "preview_invalid_argument", "bad width" },
        { "anything else", std::make_exception_ptr(std::runtime_error("disk gone")), "preview_failed", "disk gone" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        lines.clear();
        handlers.previewError = testCase.error;
        EXPECT_EQ(reply(json::object()), (json { { "ok", false }, { "code", testCase.code }, { "error", testCase.message }, { "details", readOnly } }));
        EXPECT_EQ(previewFailureCode(testCase.error), testCase.code);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, LogLevel::error);
        EXPECT_EQ(lines[0].message, "[auto] project.preview FAILED");
    }
}

TEST_F(PreviewCommandTest, ASuccessCarriesTheFrameAndTheExportSettings)
{
    handlers.preview = { projectA, "/tmp/p.jpg", 320, 180, 1.25, "image/jpeg", "AAAA", {} };
    handlers.preview.exportInfo.format = "mp4";
    handlers.preview.exportInfo.resolution = "original";
    handlers.preview.exportInfo.gifLoop = "infinite";
    const json answer = reply({ { "at", 1.25 } });
    EXPECT_EQ(answer, (json { { "ok", true }, { "projectId", projectA.string() }, { "previewPath", "/tmp/p.jpg" }, { "width", 320 }, { "height", 180 },
                          { "at", 1.25 }, { "mimeType", "image/jpeg" }, { "imageBase64", "AAAA" },
                          { "export", AutomationProjectInfo::ExportInfo::encode(handlers.preview.exportInfo) } }));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LogLevel::info);
    EXPECT_EQ(lines[0].message, "[auto] project.preview OK — 320x180 at=1.250000");

    // Settings that cannot be written leave "export" out and keep the frame.
    handlers.preview.exportInfo.quality = std::numeric_limits<double>::infinity();
    const json without = reply(json::object());
    EXPECT_FALSE(without.contains("export"));
    EXPECT_EQ(without["imageBase64"], "AAAA");
}

TEST_F(PreviewCommandTest, TheDispatchRoutesPreviews)
{
    test::RecoveryStorageFixture storage;
    SharedRecoveryProcessLease lease { storage.storageRoot(), SharedRecoveryProcessLease::sharedLockFilename };
    lease.start([] {}).wait();
    std::optional<std::string> answered;
    route(AutomationWireCommand::projectPreview, { { "at", -1 } }, handlers, lease, [&](std::string line) { answered = std::move(line); });
    ASSERT_TRUE(answered);
    EXPECT_EQ(json::parse(*answered)["code"], "preview_invalid_argument");
}

}
}
