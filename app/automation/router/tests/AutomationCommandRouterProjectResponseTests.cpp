#include "app/automation/AppStateAutomation.h"
#include "app/automation/router/AutomationCommandRouter.h"
#include "app/editor/EditorViewModel.h"
#include "app/editor/export/EditorExports.h"
#include "app/editor/tests/EditorTestSupport.h"
#include "app/state/tests/AppStateTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace automationCommandRouterProjectResponseTests {

using namespace kestrovane;
using namespace kestrovane::test;
using AutomationCommandRouter::editCommandResponse;
using AutomationCommandRouter::maximumProjectResponseBytes;
using AutomationCommandRouter::projectResponse;
using AutomationCommandRouter::statusCommandResponse;
using nlohmann::json;

namespace {

// The router over the automation state with one real video editor in front: the replies of
// project.info and edit.export as an agent reads them.
struct ProjectReplyFixture {
    EditorSurroundings editors;
    AppStateFixture surroundings;
    std::shared_ptr<AppStateAutomation> state = AppStateAutomation::make(surroundings.environment());
    std::shared_ptr<EditorViewModel> editor;

    explicit ProjectReplyFixture(Project project)
    {
        editor = editors.open(std::move(project));
        surroundings.editorWindows.frontmost = editor;
        surroundings.editorWindows.registeredEditors[editor->editorSessionID] = editor;
    }

    static Project project(const DefaultsReading& defaults, double zoomLevel = 2)
    {
        Project made = makeProject(defaults);
        ZoomSpan span;
        span.id = Uuid::random();
        span.startTime = 1;
        span.endTime = 2;
        span.zoomLevel = zoomLevel;
        made.zoomSpans = { span };
        return made;
    }

    json reply(AutomationWireCommand command, const json& object)
    {
        std::optional<std::string> text;
        const auto completion = [&text](std::string reply) { text = std::move(reply); };
        if (command == AutomationWireCommand::projectInfo)
            statusCommandResponse(command, object, *state, completion);
        else
            editCommandResponse(command, object, *state, completion);
        surroundings.executor.runUntilIdle();
        EXPECT_TRUE(text);
        return text ? json::parse(*text) : json();
    }

    std::string session() const { return editor->editorSessionID.string(); }
};

}

TEST(AutomationCommandRouterProjectResponse, ASnapshotThatCannotBeEncodedFailsPlainlyForAReadAndAsUnknownAfterAnEdit)
{
    TemporaryPreferences preferences;
    ProjectReplyFixture fixture(ProjectReplyFixture::project(*preferences.defaults, std::nan("")));
    EXPECT_EQ(fixture.reply(AutomationWireCommand::projectInfo, json::object()),
        (json { { "ok", false }, { "code", "encoding_failed" }, { "error", "could not encode the project snapshot" } }));

    const auto edited = fixture.reply(AutomationWireCommand::editExport, { { "format", "gif" } });
    EXPECT_EQ(edited,
        (json { { "ok", false }, { "code", "outcome_unknown" },
            { "error", "the operation completed, but Kestrovane could not encode the updated project snapshot" },
            { "details", "Do not retry this operation. Inspect this exact project before making another change." },
            { "projectId", fixture.session() } }));
    // The change the agent is told about did happen.
    EXPECT_EQ(*fixture.editor->exports().exportFormat(), ExportFormat::gif);
}

TEST(AutomationCommandRouterProjectResponse, AnEditAnswersTheSnapshotAfterTheChange)
{
    TemporaryPreferences preferences;
    ProjectReplyFixture fixture(ProjectReplyFixture::project(*preferences.defaults));
    const auto reply = fixture.reply(AutomationWireCommand::editExport, { { "format", " GIF " }, { "gifLoop", "once" }, { "quality", "42.5" } });
    EXPECT_EQ(reply["ok"], true);
    EXPECT_EQ(reply["projectId"], fixture.session());
    EXPECT_EQ(reply["project"]["projectID"], fixture.session());
    EXPECT_EQ(reply["project"]["export"]["format"], "gif");
    EXPECT_EQ(reply["project"]["export"]["gifLoop"], "once");
    EXPECT_EQ(reply["project"]["export"]["quality"], 42.5);
    EXPECT_EQ(fixture.reply(AutomationWireCommand::projectInfo, json::object())["project"], reply["project"]);
}

TEST(AutomationCommandRouterProjectResponse, ArgumentsAreReadBeforeTheHandlerJudgesThem)
{
    struct Case {
        const char* name;
        json request;
        json expected;
    };
    const Case cases[] = {
        { "a quality that is no number, with an invalid format", { { "format", "webm" }, { "quality", "high" } },
            { { "ok", false }, { "code", "edit_failed" }, { "error", "\"quality\" must be a number" }, { "reasonCode", "edit_failed" } } },
        { "a format that is a number, before the quality", { { "format", 4 }, { "quality", "high" } },
            { { "ok", false }, { "code", "edit_failed" }, { "error", "\"format\" must be a string" }, { "reasonCode", "edit_failed" } } },
        { "the handler's refusal", { { "format", "webm" }, { "quality", 50 } },
            { { "ok", false }, { "code", "edit_failed" }, { "error", "unknown export format: webm (expected one of: mp4, gif)" }, { "reasonCode", "edit_failed" } } },
        { "a spelled-out infinity is no number", { { "quality", "inf" } },
            { { "ok", false }, { "code", "edit_failed" }, { "error", "\"quality\" must be a number" }, { "reasonCode", "edit_failed" } } },
    };
    TemporaryPreferences preferences;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ProjectReplyFixture fixture(ProjectReplyFixture::project(*preferences.defaults));
        EXPECT_EQ(fixture.reply(AutomationWireCommand::editExport, testCase.request), testCase.expected);
        EXPECT_EQ(*fixture.editor->exports().exportFormat(), ExportFormat::mp4);
        EXPECT_EQ(*fixture.editor->exports().exportVideoQualityPercent(), 70);
    }
}

TEST(AutomationCommandRouterProjectResponse, ARunningExportIsNamedInTheReply)
{
    TemporaryPreferences preferences;
    ProjectReplyFixture fixture(ProjectReplyFixture::project(*preferences.defaults));
    fixture.editor->exports().videoExportOwnership().begin(VideoExportOwner::exportSheet(fixture.editor->exports().exportSheetSessionID()));
    EXPECT_EQ(fixture.reply(AutomationWireCommand::editExport, { { "format", "png" } }),
        (json { { "ok", false }, { "code", "command_failed" }, { "error", "an export is already in progress" } }));
}

TEST(AutomationCommandRouterProjectResponse, ARealSnapshotIsSentUpToTheByteCapAndKeepsItsOwnKeys)
{
    TemporaryPreferences preferences;
    ProjectReplyFixture fixture(ProjectReplyFixture::project(*preferences.defaults));
    auto snapshot = AppStateAutomation::automationProjectInfo(*fixture.editor, std::nullopt);
    const json extra { { "ok", false }, { "projectId", "other" }, { "project", nullptr }, { "spanId", "S" } };

    const auto kept = json::parse(projectResponse(snapshot, extra, true));
    EXPECT_EQ(kept["ok"], true);
    EXPECT_EQ(kept["projectId"], fixture.session());
    EXPECT_EQ(kept["project"], AutomationProjectInfo::encode(snapshot));
    EXPECT_EQ(kept["spanId"], "S");

    // The name grows the text byte for byte, so the padding that reaches the cap can be counted.
    snapshot.name.clear();
    const auto padding = maximumProjectResponseBytes - projectResponse(snapshot, extra, true).size();
    snapshot.name = std::string(padding, 'n');
    const auto atCap = projectResponse(snapshot, extra, true);
    EXPECT_EQ(atCap.size(), maximumProjectResponseBytes);
    // Keys are written in order, so the reply's own "ok" opens it.
    EXPECT_TRUE(atCap.starts_with(R"({"ok":true,)"));
    snapshot.name += 'n';
    EXPECT_EQ(json::parse(projectResponse(snapshot, extra, false)), (json { { "ok", false }, { "code", "encoding_failed" }, { "error", "could not encode the project response" } }));
    const auto edited = json::parse(projectResponse(snapshot, extra, true));
    EXPECT_EQ(edited["code"], "outcome_unknown");
    EXPECT_EQ(edited["error"], "the operation completed, but Kestrovane could not encode the updated project response");
    EXPECT_EQ(edited["projectId"], fixture.session());
}

}
