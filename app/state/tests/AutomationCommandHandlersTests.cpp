#include "app/state/AppState.h"
#include "app/state/AutomationCommandHandlers.h"
#include "app/state/tests/AppStateTestSupport.h"
#include "platform/exec/Clock.h"

#include <gtest/gtest.h>
#include <type_traits>

namespace kestrovane {
namespace {

static_assert(std::is_base_of_v<AutomationCommandHandlers, AppState>);

template<typename Call>
std::string refusalOf(Call call)
{
    try {
        call();
    } catch (const AutomationCommandError& error) {
        EXPECT_EQ(error.kind(), AutomationCommandError::Kind::editFailed);
        EXPECT_EQ(error.reasonCode(), AutomationFailureReasonCode::editFailed);
        return error.description();
    }
    return "answered";
}

template<typename Value>
std::string asyncRefusalOf(std::function<void(AutomationHandlerCompletion<Value>)> call)
{
    std::size_t completions = 0;
    std::string message = "never completed";
    call([&](AutomationHandlerResult<Value> result) {
        ++completions;
        message = refusalOf([&] { result.take(); });
    });
    EXPECT_EQ(completions, 1u);
    return message;
}

TEST(AutomationCommandHandlers, EveryOperationOfTheBaseRefusesByName)
{
    AutomationCommandHandlers handlers;
    const auto project = Uuid::random();
    struct Case {
        std::string operation;
        std::string message;
    };
    const Case cases[] = {
        { "automationRecordingStatus", refusalOf([&] { handlers.automationRecordingStatus(); }) },
        { "automationMarkRecording", refusalOf([&] { handlers.automationMarkRecording("intro", {}); }) },
        { "automationProjectPreconditionFailure", refusalOf([&] { handlers.automationProjectPreconditionFailure(std::nullopt, true); }) },
        { "automationExportStatus", refusalOf([&] { handlers.automationExportStatus(project, project); }) },
        { "automationCaptionJob", refusalOf([&] { handlers.automationCaptionJob(project, project); }) },
        { "automationEditorViewModel",
            asyncRefusalOf<EditorViewModel*>([&](auto completion) { handlers.automationEditorViewModel(std::move(completion)); }) },
        { "automationSaveProject",
            asyncRefusalOf<AutomationSavedProject>([&](auto completion) { handlers.automationSaveProject("/tmp/a", std::move(completion)); }) },
        { "automationSetLook", asyncRefusalOf<AutomationProjectInfo>([&](auto completion) {
             handlers.automationSetLook(1, true, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::move(completion));
         }) },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.operation);
        EXPECT_EQ(testCase.message, testCase.operation + " is not available in this build");
    }
}

TEST(AutomationCommandHandlers, TheRouterReadsTheStatesOwnClockPreferencesAndEditorWindows)
{
    AutomationCommandHandlers base;
    EXPECT_EQ(&base.automationClock(), &Clock::system());
    EXPECT_EQ(base.automationEditorWindows(), nullptr);

    test::AppStateFixture fixture;
    AutomationCommandHandlers& state = *fixture.state;
    EXPECT_EQ(&state.automationClock(), &fixture.clock);
    EXPECT_EQ(state.automationPreferences(), fixture.preferences.defaults);
    EXPECT_EQ(state.automationEditorWindows(), &fixture.editorWindows);
}

TEST(AutomationCommandHandlers, ErrorsDescribeThemselvesWithTheirReasonCodes)
{
    struct Case {
        AutomationCommandError error;
        const char* description;
        const char* reasonCode;
    };
    const Case cases[] = {
        { AutomationCommandError::editFailed(""), "", "edit_failed" },
        { AutomationCommandError::recorder("the display went away"), "the display went away", "recorder_failed" },
        { AutomationCommandError::notRecording(), "not recording", "not_recording" },
        { AutomationCommandError::noEditor(), "no editor is open", "no_editor" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.reasonCode);
        EXPECT_EQ(testCase.error.description(), testCase.description);
        EXPECT_EQ(rawValue(testCase.error.reasonCode()), testCase.reasonCode);
        EXPECT_FALSE(testCase.error.projectID());
    }
    const auto project = Uuid::random();
    const auto saved = AutomationCommandError::projectSaveOutcomeUnknown(project, Url::fileUrl("/home/u/Demo.kestrovane"), std::nullopt);
    EXPECT_EQ(rawValue(saved.reasonCode()), "project_save_outcome_unknown");
    EXPECT_EQ(saved.projectID(), project);
    EXPECT_NE(saved.description().find("/home/u/Demo.kestrovane"), std::string::npos);
}

}
}
