#include "app/automation/router/tests/CommandCaseTable.h"
#include "app/storage/bundle/BundleInfoDictionary.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace kestrovane::automationCommandRouterStatusCommandsTests {
namespace {

using namespace AutomationCommandRouter;
using enum AutomationWireCommand;
using nlohmann::json;
using namespace test;

const std::string projectIDText = RecordingCommandHandlers::projectID.string();

json idleStatus(bool paused = false)
{
    return { { "ok", true }, { "recording", false }, { "paused", paused }, { "editorOpen", false }, { "openProjectIds", json::array() } };
}

json withMembers(json reply, const json& members)
{
    reply.update(members);
    return reply;
}

std::exception_ptr refused(const std::string& message)
{
    return std::make_exception_ptr(AutomationCommandError::editFailed(message));
}

TEST(AutomationCommandRouterStatusCommands, PingAnswersTheBundlesVersionAndIdentifierOrUnknown)
{
    EXPECT_EQ(json::parse(pingResponse(BundleInfoDictionary())),
        (json { { "ok", true }, { "pong", true }, { "pid", getpid() }, { "version", "unknown" }, { "bundleIdentifier", "unknown" } }));
    const BundleInfoDictionary bundle({ { "CFBundleShortVersionString", "3.4.1" }, { "CFBundleIdentifier", "com.kestrovane.app" } });
    EXPECT_EQ(json::parse(pingResponse(bundle)),
        (json { { "ok", true }, { "pong", true }, { "pid", getpid() }, { "version", "3.4.1" }, { "bundleIdentifier", "com.kestrovane.app" } }));
}

TEST(AutomationCommandRouterStatusCommands, EachCommandReadsCallsLogsAndRepliesInItsOrder)
{
    const json stopped { { "ok", true }, { "stopping", true }, { "recording", false }, { "editorOpen", true }, { "projectId", projectIDText },
        { "duration", 12.5 }, { "markers", json::array({ { { "at", 2.5 }, { "label", "intro" } } }) } };
    const json marked = withMembers(idleStatus(),
        { { "marker", { { "at", 2.5 }, { "label", "intro" } } }, { "markers", json::array({ { { "at", 2.5 }, { "label", "intro" } } }) } });
    const json opened { { "ok", true }, { "opened", true }, { "path", "/home/user/Demo.kestrovane" }, { "recording", false }, { "paused", false },
        { "editorOpen", false } };
    const json targets { { "ok", true },
        { "displays",
            json::array({ { { "id", 1 }, { "name", "Main Screen" }, { "isMain", true }, { "frame", { { "x", 0 }, { "y", 0 }, { "width", 1440 }, { "height", 900 } } } },
                { { "id", 2 }, { "name", "Screen 2" }, { "isMain", false }, { "frame", { { "x", 1440 }, { "y", 0 }, { "width", 1920 }, { "height", 1080 } } } } }) },
        { "windows",
            json::array({ { { "windowID", 7 }, { "app", "Mail" }, { "frame", { { "x", 10 }, { "y", 20 }, { "width", 300 }, { "height", 200 } } }, { "displayID", 1 },
                { "onScreen", true } } }) },
        { "windowsOmitted", 3 }, { "windowsOmittedBy", { { "minSize", 3 }, { "onScreenOnly", 0 }, { "app", 0 } } } };
    const json details { { "version", "2.1" }, { "permissions", { { "screenRecording", "granted" }, { "accessibility", true }, { "microphone", "unknown" } } } };
    const std::string targetsLine = okLine("record.targets", "displays=2 windows=1 omitted=3");
    const std::string markCall = "automationMarkRecording label=[  intro  ] now=2023-11-14T22:13:20Z";
    const std::string minSizeMessage = "\"minSize\" must be a size in points, 0 or greater";
    const std::vector<CommandCase> cases = {
        { "ping touches no handler", ping, json::object(), {}, json::parse(pingResponse(BundleInfoDictionary::main())), {} },
        { "status", status, json::object(), { "automationRecordingStatus", "automationStatusDetails" }, withMembers(idleStatus(), details),
            {} },
        { "status that cannot be read logs nothing", status, json::object(), { "automationRecordingStatus" }, editFailedReply("no status"), {},
            [](auto& h) { h.failures["automationRecordingStatus"] = refused("no status"); } },
        { "targets with the default filter", recordTargets, json::object(),
            { "automationDisplayTargets", "automationWindowTargets onScreenOnly=false app=none minSize=80" }, targets, { targetsLine } },
        { "targets with yes, an app and a text size", recordTargets, { { "onScreenOnly", "yes" }, { "app", " Mail " }, { "minSize", "0" } },
            { "automationDisplayTargets", "automationWindowTargets onScreenOnly=true app=[Mail] minSize=0" }, targets, { targetsLine } },
        { "targets with a negative minimum", recordTargets, { { "minSize", -1 } }, {}, editFailedReply(minSizeMessage), { failedLine("record.targets") } },
        { "targets whose displays fail", recordTargets, json::object(), { "automationDisplayTargets" }, editFailedReply("no displays"),
            { failedLine("record.targets") }, [](auto& h) { h.failures["automationDisplayTargets"] = refused("no displays"); } },
        { "pause answers the status read afterwards", recordPause, json::object(), { "automationSetPaused paused=true", "automationRecordingStatus" },
            idleStatus(true), { okLine("record.pause") } },
        { "resume", recordResume, json::object(), { "automationSetPaused paused=false", "automationRecordingStatus" }, idleStatus(false),
            { okLine("record.resume") }, [](auto& h) { h.status.isPaused = true; } },
        { "pause that fails", recordPause, json::object(), { "automationSetPaused paused=true" }, editFailedReply("not recording"),
            { failedLine("record.pause") }, [](auto& h) { h.failures["automationSetPaused"] = refused("not recording"); } },
        { "stop", recordStop, json::object(), { "automationStopRecording" }, stopped, { okLine("record.stop", "recording=false markers=1") },
            [](auto& h) {
                h.stopResult = { { .isEditorOpen = true, .projectID = projectIDText }, 12.5, { { 2.5, "intro", std::nullopt } } };
            } },
        { "mark passes the label as sent, with the clock's now", recordMark, { { "label", "  intro  " } }, { markCall, "automationRecordingStatus" },
            marked, { okLine("record.mark", "at=2.5 total=1") } },
        { "mark with a null label passes none", recordMark, { { "label", nullptr } },
            { "automationMarkRecording label=none now=2023-11-14T22:13:20Z", "automationRecordingStatus" }, marked,
            { okLine("record.mark", "at=2.5 total=1") } },
        { "mark with a numeric label", recordMark, { { "label", 5 } }, {}, editFailedReply("\"label\" must be a string"), { failedLine("record.mark") } },
        { "mark outside a recording", recordMark, json::object(), { "automationMarkRecording label=none now=2023-11-14T22:13:20Z" },
            editFailedReply("not recording"), { failedLine("record.mark") }, [](auto& h) { h.failures["automationMarkRecording"] = refused("not recording"); } },
        { "open with a blank path opens nothing", projectOpen, { { "path", " \n " } }, {},
            test::refusalReply("project.open requires a non-empty \"path\""), {} },
        { "open without a path", projectOpen, { { "path", 4 } }, {}, test::refusalReply("project.open requires a non-empty \"path\""), {} },
        { "open while no project is pending", projectOpen, { { "path", " ~/Demo.kestrovane " } }, { "automationOpenFile path=[~/Demo.kestrovane]" }, opened,
            { okLine("project.open", "path=<private>") } },
        { "open while a project is pending", projectOpen, { { "path", "/a" } }, { "automationOpenFile path=[/a]" },
            withMembers(opened, { { "projectId", projectIDText }, { "projectPending", true } }), { okLine("project.open", "path=<private>") },
            [](auto& h) {
                h.status.projectID = projectIDText;
                h.status.isProjectPending = true;
            } },
        { "open that fails", projectOpen, { { "path", "/a" } }, { "automationOpenFile path=[/a]" }, editFailedReply("unreadable"),
            { failedLine("project.open") }, [](auto& h) { h.failures["automationOpenFile"] = refused("unreadable"); } },
        { "info logs nothing on success", projectInfo, json::object(), { "automationEditorViewModel", "automationProjectInfo" },
            { { "ok", true }, { "projectId", projectIDText }, { "project", AutomationProjectInfo::encode(RecordingCommandHandlers::projectSnapshot()) } }, {} },
        { "info without an editor", projectInfo, json::object(), { "automationEditorViewModel" },
            { { "ok", false }, { "code", "no_editor" }, { "error", AutomationCommandError::noEditor().description() }, { "reasonCode", "no_editor" } }, { failedLine("project.info") },
            [](auto& h) { h.hasEditor = false; } },
        { "save with an empty path saves to the project's own file", projectSave, { { "path", "" } }, { "automationSaveProject path=none" },
            { { "ok", true }, { "savedPath", "/home/user/Saved.kestrovane" }, { "projectId", projectIDText } }, { okLine("project.save", "path=<private>") } },
        { "save to a trimmed path", projectSave, { { "path", " /tmp/Out " } }, { "automationSaveProject path=[/tmp/Out]" },
            { { "ok", true }, { "savedPath", "/home/user/Saved.kestrovane" }, { "projectId", projectIDText } }, { okLine("project.save", "path=<private>") } },
        { "save with a numeric path", projectSave, { { "path", 42 } }, {}, editFailedReply("\"path\" must be a string"), { failedLine("project.save") } },
        { "save that fails", projectSave, json::object(), { "automationSaveProject path=none" }, editFailedReply("never saved"),
            { failedLine("project.save") }, [](auto& h) { h.failures["automationSaveProject"] = refused("never saved"); } },
    };
    test::expectCommandCases(cases);
}

TEST(AutomationCommandRouterStatusCommands, OperationStatusAnswersInTheDirectClientsScope)
{
    test::TestLeases leases;
    RecordingCommandHandlers handlers;
    const auto operationID = Uuid::random();
    const auto reply = json::parse(test::replyOf([&](Completion completion) {
        route(operationStatus, { { "operationId", operationID.string() } }, handlers, leases.ready, std::move(completion));
    }));
    EXPECT_EQ(reply["ok"], true);
    EXPECT_EQ(reply["operationId"], operationID.string());
    EXPECT_EQ(reply["state"], "unknown");
    EXPECT_EQ(reply["reason"], "unseen");
    EXPECT_EQ(json::parse(test::replyOf([&](Completion completion) { route(operationStatus, json::object(), handlers, leases.ready, std::move(completion)); })),
        test::refusalReply("operation.status requires an operationId UUID"));
    EXPECT_TRUE(handlers.calls.empty());
}

}
}
