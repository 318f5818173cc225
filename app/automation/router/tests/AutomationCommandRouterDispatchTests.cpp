#include "app/automation/router/tests/CommandCaseTable.h"

#include <gtest/gtest.h>
#include <set>

namespace kestrovane::automationCommandRouterDispatchTests {
namespace {

using namespace AutomationCommandRouter;
using nlohmann::json;
using test::RecordingCommandHandlers;
using test::replyOf;
using test::RouterLog;

struct DispatchTest : ::testing::Test {
    test::TestLeases leases;
    RecordingCommandHandlers handlers;
    RouterLog log;

    std::string routed(AutomationWireCommand command, const json& object, SharedRecoveryProcessLease& lease)
    {
        return replyOf([&](Completion completion) { route(command, object, handlers, lease, std::move(completion)); });
    }
};

TEST_F(DispatchTest, GatedCommandsAnswerTheLeasesRefusalWithoutLogOrHandler)
{
    using enum AutomationWireCommand;
    struct Case {
        AutomationWireCommand command;
        json expected;
    };
    const json leaseRefusal { { "ok", false }, { "code", "command_failed" }, { "error", "Kestrovane is still starting up. Try again in a moment." } };
    const Case cases[] = {
        { recordStart, leaseRefusal },
        { recordResume, leaseRefusal },
        { shot, leaseRefusal },
        { projectSave, leaseRefusal },
        { exportStart, leaseRefusal },
        { projectClose, leaseRefusal },
        { captionsExport, leaseRefusal },
        { operationStatus, { { "ok", false }, { "code", "invalid_arguments" }, { "error", "operation.status requires an operationId UUID" } } },
        { editAspect, { { "ok", false }, { "code", "invalid_arguments" }, { "error", "edit.aspect requires a non-empty \"preset\" (" + test::aspectPresetList() + ")" } } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::string(rawValue(testCase.command)));
        EXPECT_EQ(json::parse(routed(testCase.command, { { "path", "/tmp/a.srt" } }, leases.unstarted)), testCase.expected);
    }
    EXPECT_TRUE(handlers.calls.empty());
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(DispatchTest, CommandsWhoseHandlingIsNotBuiltSayExactlyThat)
{
    using enum AutomationWireCommand;
    const std::set<AutomationWireCommand> built { editCaptions, captionsExport, ping, status, operationStatus, recordTargets, recordStart, recordPause, recordResume,
        recordStop, recordMark, projectOpen, projectInfo, projectSave, projectPreview, editZoomAdd, editZoomRemove, editZoomLevel, editTrim, editSplit, editSpeed,
        styleOptions, editStyle, editBackground, editBorder, editLook, editExport, editCursor, editAspect, editCrop, projectCaptions, exportStart,
        exportStatus, exportCancel, editHistory, editKeystrokes, editVideoAnnotate, editVideoAnnotateRemove, captionsGenerate, captionsStatus,
        captionsCancel, shot, projectText, editAnnotate, editAnnotateRemove, editMosaic, editMosaicRemove,
        projectClose };
    for (const auto& entry : EnumRawValues<AutomationWireCommand>::cases) {
        if (built.contains(entry.value))
            continue;
        SCOPED_TRACE(std::string(entry.rawValue));
        EXPECT_EQ(json::parse(routed(entry.value, json::object(), leases.ready)),
            (json { { "ok", false }, { "error", std::string(entry.rawValue) + " is not available in this build" } }));
    }
    EXPECT_TRUE(handlers.calls.empty());
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(DispatchTest, CaptionCommandsReachTheirBuildersPastAReadyLease)
{
    EXPECT_EQ(json::parse(routed(AutomationWireCommand::captionsExport, { { "path", "/tmp/a.srt" } }, leases.ready)),
        (json { { "ok", false }, { "code", "edit_failed" }, { "error", "automationExportCaptions is not available in this build" }, { "reasonCode", "edit_failed" } }));
    EXPECT_EQ(json::parse(routed(AutomationWireCommand::editCaptions, { { "op", "merge" }, { "id", Uuid::random().string() } }, leases.unstarted)),
        (json { { "ok", false }, { "code", "edit_failed" }, { "error", "automationEditCaptions is not available in this build" }, { "reasonCode", "edit_failed" } }));
    EXPECT_EQ(handlers.calls, (std::vector<std::string> { "automationEditorViewModel", "automationExportCaptions", "automationEditorViewModel",
                                  "automationEditCaptions" }));
}

TEST_F(DispatchTest, ExportHistoryAndCaptionPageCommandsReachTheirBuilders)
{
    using enum AutomationWireCommand;
    const json identity { { "projectId", Uuid::random().string() }, { "jobId", Uuid::random().string() } };
    struct Case {
        AutomationWireCommand command;
        json request;
        json expected;
    };
    const Case cases[] = {
        { exportStart, json::object(), { { "ok", false }, { "code", "invalid_arguments" }, { "error", "export.start requires projectId and a caller-generated jobId UUID" } } },
        { exportStatus, json::object(), { { "ok", false }, { "code", "invalid_arguments" }, { "error", "export.status requires projectId and a caller-generated jobId UUID" } } },
        { exportCancel, json::object(), { { "ok", false }, { "code", "invalid_arguments" }, { "error", "export.cancel requires projectId and a caller-generated jobId UUID" } } },
        { editHistory, json::object(), { { "ok", false }, { "code", "edit_failed" }, { "error", "history action must be undo or redo" }, { "reasonCode", "edit_failed" } } },
        { editKeystrokes, json::object(),
            { { "ok", false }, { "code", "edit_failed" }, { "error", "edit.keystrokes needs visible and/or scale" }, { "reasonCode", "edit_failed" } } },
        { projectCaptions, { { "limit", 0 } },
            { { "ok", false }, { "code", "edit_failed" }, { "error", "limit must be an integer from 1 through 500" }, { "reasonCode", "edit_failed" } } },
        { captionsGenerate, json::object(), { { "ok", false }, { "code", "caption_job_unknown" }, { "error", "projectId and jobId must be UUIDs." } } },
        { captionsStatus, json::object(), { { "ok", false }, { "code", "caption_job_unknown" }, { "error", "projectId and jobId must be UUIDs." } } },
        { captionsCancel, json::object(), { { "ok", false }, { "code", "caption_job_unknown" }, { "error", "projectId and jobId must be UUIDs." } } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::string(rawValue(testCase.command)));
        EXPECT_EQ(json::parse(routed(testCase.command, testCase.request, leases.ready)), testCase.expected);
    }
    EXPECT_TRUE(handlers.calls.empty());
    // export.start with an identity reaches the claim.
    EXPECT_EQ(json::parse(routed(exportStart, identity, leases.ready))["error"], "export.start requires a non-empty \"path\"");
    EXPECT_EQ(handlers.calls, (std::vector<std::string> { "automationClaimExportJob", "automationRecordExportStartFailure" }));
}

TEST_F(DispatchTest, TheScreenshotFamilyReachesItsBuilderByName)
{
    using enum AutomationWireCommand;
    const auto handlerRefusal = [](const char* operation) {
        return json { { "ok", false }, { "code", "edit_failed" }, { "error", std::string(operation) + " is not available in this build" }, { "reasonCode", "edit_failed" } };
    };
    struct Case {
        AutomationWireCommand command;
        json expected;
    };
    const Case cases[] = {
        { shot, handlerRefusal("automationCaptureScreenshot") },
        { projectText, handlerRefusal("automationRecognizedText") },
        { editAnnotate, { { "ok", false }, { "code", "invalid_arguments" }, { "error", "edit.annotate requires a non-empty \"kind\"" } } },
        { editAnnotateRemove, { { "ok", false }, { "code", "invalid_arguments" }, { "error", "edit.annotate.remove requires a non-empty \"id\"" } } },
        { editMosaic, { { "ok", false }, { "code", "invalid_arguments" }, { "error", "edit.mosaic requires a \"rect\" {x, y, w, h} in 0-1 image fractions" } } },
        { editMosaicRemove, { { "ok", false }, { "code", "invalid_arguments" }, { "error", "edit.mosaic.remove requires a numeric \"index\" from project.mosaic" } } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::string(rawValue(testCase.command)));
        EXPECT_EQ(json::parse(routed(testCase.command, json::object(), leases.ready)), testCase.expected);
    }
    EXPECT_EQ(json::parse(replyOf([&](Completion completion) { screenshotFamilyReply(ping, json::object(), handlers, leases.ready, std::move(completion)); })),
        (json { { "ok", false }, { "code", "internal_error" }, { "error", "internal routing error" } }));
}

TEST_F(DispatchTest, InlineReplyShapesAndTheirLogLines)
{
    using enum AutomationWireCommand;
    EXPECT_EQ(json::parse(refusal("edit.trim needs \"id\"")), (json { { "ok", false }, { "code", "invalid_arguments" }, { "error", "edit.trim needs \"id\"" } }));
    EXPECT_TRUE(log.lines.empty());

    const auto failed = failedCommandReply(editTrim, std::make_exception_ptr(AutomationCommandError::editFailed("trim out of range")));
    EXPECT_EQ(json::parse(failed), (json { { "ok", false }, { "code", "edit_failed" }, { "error", "trim out of range" }, { "reasonCode", "edit_failed" } }));
    EXPECT_EQ(log.lines, (std::vector<std::string> { "error: [auto] edit.trim FAILED error=<private>" }));

    log.lines.clear();
    EXPECT_EQ(succeededCommandReply(recordPause, R"({"ok":true})"), R"({"ok":true})");
    EXPECT_EQ(succeededCommandReply(editZoomAdd, R"({"ok":true,"spanId":"S"})", "S"), R"({"ok":true,"spanId":"S"})");
    EXPECT_EQ(log.lines, (std::vector<std::string> { "info: [auto] record.pause OK", "info: [auto] edit.zoom.add OK - S" }));
}

}
}
